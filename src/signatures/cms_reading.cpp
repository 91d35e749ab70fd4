/*
 * Turns signature bytes into an OpenSSL CMS handle, whichever of three forms they come in. readCms
 * tests for DER by the first byte, then for a PEM start line, and takes what is left as base64
 * text of DER. Successful parses pass through signedData, so callers get either CMS signed data or
 * an error that says what was wrong.
 */
#include "signatures/cms_reading.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <climits>
#include <string>

#include "signatures/openssl_text.h"

namespace signatures {
namespace {

constexpr std::string_view kPemStart = "-----BEGIN ";

/// The bytes of base64 `text`, blanks skipped; nothing when it is not base64.
std::optional<std::string> decodedBase64(std::string_view text) {
  // Four characters give at most three bytes, and the extra 3 cover the division's remainder: 10
  // characters reserve 2 * 3 + 3 = 9 bytes. The final resize cuts off what was not written.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  EVP_ENCODE_CTX* context = EVP_ENCODE_CTX_new();
  if (context == nullptr) return std::nullopt;
  EVP_DecodeInit(context);
  std::size_t written = 0;
  bool good = true;
  // The decoder takes an int's worth at a time.
  constexpr std::size_t kPiece = std::size_t{1} << 28;
  for (std::size_t at = 0; good && at < text.size(); at += kPiece) {
    const std::string_view piece = text.substr(at, kPiece);
    int out = 0;
    // The result is 0 once the end of the data was seen, as after padding, so only a negative one
    // is an error. The context carries an unfinished group of four into the next piece.
    good = EVP_DecodeUpdate(context, reinterpret_cast<unsigned char*>(bytes.data() + written), &out,
                            reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size())) >= 0;
    written += static_cast<std::size_t>(out);
  }
  int last = 0;
  // Fails when an incomplete group is left over, as with 6 characters.
  good = good && EVP_DecodeFinal(context, reinterpret_cast<unsigned char*>(bytes.data() + written), &last) == 1;
  EVP_ENCODE_CTX_free(context);
  if (!good) return std::nullopt;
  bytes.resize(written + static_cast<std::size_t>(last));
  return bytes;
}

common::Result<Cms> signedData(Cms cms) {
  if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
    return common::Error{"the CMS is not signed data but " + objectName(CMS_get0_type(cms.get()))};
  }
  return cms;
}

}  // namespace

common::Result<Cms> readCmsDer(std::string_view bytes) {
  if (bytes.size() > LONG_MAX) return common::Error{"the signature is too large"};
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  // d2i moves the pointer it is given, hence the separate variable `at`.
  Cms cms(d2i_CMS_ContentInfo(nullptr, &at, static_cast<long>(bytes.size())));
  if (!cms) return common::Error{"not a CMS signature in DER: " + takeOpenSslError("unreadable")};
  return signedData(std::move(cms));
}

common::Result<Cms> readCms(std::string_view bytes) {
  // 0x30 is the ASN.1 SEQUENCE tag that opens the DER. It is also the character "0", but base64 of
  // such DER starts with "M", so the two forms are not confused.
  if (!bytes.empty() && bytes.front() == 0x30) return readCmsDer(bytes);
  if (bytes.find(kPemStart) != std::string_view::npos) {
    if (bytes.size() > INT_MAX) return common::Error{"the signature is too large"};
    Bio in(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    Cms cms(in ? PEM_read_bio_CMS(in.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cms) return common::Error{"not a CMS signature in PEM: " + takeOpenSslError("unreadable")};
    return signedData(std::move(cms));
  }
  std::optional<std::string> der = decodedBase64(bytes);
  if (!der) return common::Error{"not a CMS signature: neither DER, PEM nor base64 text"};
  // Empty input decodes to zero bytes without an error and is turned away here, before front() is
  // called on it.
  if (der->empty() || der->front() != 0x30) return common::Error{"not a CMS signature: its base64 text is not DER"};
  return readCmsDer(*der);
}

}  // namespace signatures
