/*
 * Turns what OpenSSL reports or holds (queued errors, X.509 names, object identifiers) and raw
 * bytes into strings. Each result is a copy, so it outlives the OpenSSL object it came from. The
 * code keeps no state of its own, but takeOpenSslError drains the thread's error queue, so callers
 * also use it to drop errors they have already put into their own words.
 */
#include "signatures/openssl_text.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "signatures/openssl_handles.h"

namespace signatures {

std::string takeOpenSslError(std::string_view fallback) {
  unsigned long last = 0;
  // ERR_get_error removes the oldest entry first, so the code left in `last` is the newest one.
  for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) last = code;
  if (last == 0) return std::string(fallback);
  const char* reason = ERR_reason_error_string(last);
  if (reason != nullptr) return reason;
  char text[256];
  ERR_error_string_n(last, text, sizeof text);
  return text;
}

std::string rfc2253(const X509_NAME* name) {
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || name == nullptr) return "";
  // RFC 2253 without the escaping of multi-byte characters: names stay UTF-8.
  const unsigned long flags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
  if (X509_NAME_print_ex(out.get(), name, 0, flags) < 0) return "";
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the text is copied by length before `out` frees
  // it.
  const long size = BIO_get_mem_data(out.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string objectName(const ASN1_OBJECT* object) {
  if (object == nullptr) return "";
  const int nid = OBJ_obj2nid(object);
  if (nid != NID_undef) {
    const char* name = OBJ_nid2ln(nid);
    if (name == nullptr) name = OBJ_nid2sn(nid);
    if (name != nullptr) return name;
  }
  char dotted[128];
  const int size = OBJ_obj2txt(dotted, sizeof dotted, object, 1);
  return size > 0 ? std::string(dotted) : std::string();
}

std::string lowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // The byte 0xAF gives "af": 10 from the high four bits, 15 from the low. Unsigned bytes keep
    // the index within 0 to 15.
    out[2 * i] = kDigits[byte >> 4];
    out[2 * i + 1] = kDigits[byte & 15];
  }
  return out;
}

}  // namespace signatures
