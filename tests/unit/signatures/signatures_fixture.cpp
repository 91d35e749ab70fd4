#include "signatures_fixture.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

#include "signatures/openssl_handles.h"
#include "signatures/openssl_text.h"
#include "signatures/summary_text.h"
#include "support/signer_fixture.h"

namespace signatures_test {

const standin::signing::SigningIdentities& identities() {
  static const standin::signing::SigningIdentities loaded = [] {
    auto read = standin::signing::loadSigningIdentities(testsupport::certificateFolder());
    if (!read.ok()) {
      ADD_FAILURE() << read.message();
      return standin::signing::SigningIdentities{};
    }
    return std::move(read).value();
  }();
  return loaded;
}

std::string certificateFile(const std::string& name) { return testsupport::certificateFolder() + "/" + name; }

namespace {

signatures::TrustAnchors anchorsOf(const std::string& name) {
  auto anchors = signatures::TrustAnchors::fromPemFile(certificateFile(name));
  if (!anchors.ok()) {
    ADD_FAILURE() << anchors.message();
    return signatures::TrustAnchors::fromStore(X509_STORE_new());
  }
  return std::move(anchors).value();
}

}  // namespace

signatures::TrustAnchors testAnchors() { return anchorsOf("ca.pem"); }
signatures::TrustAnchors otherAnchors() { return anchorsOf("other-ca.pem"); }

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return signatures::lowerHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

std::string base64Lines(std::string_view bytes) {
  signatures::Bio chain(BIO_new(BIO_f_base64()));
  BIO* sink = BIO_new(BIO_s_mem());
  BIO_push(chain.get(), sink);
  BIO_write(chain.get(), bytes.data(), static_cast<int>(bytes.size()));
  (void)BIO_flush(chain.get());
  char* text = nullptr;
  const long size = BIO_get_mem_data(sink, &text);
  return std::string(text, static_cast<std::size_t>(size));
}

signatures::SignatureSummary only(const std::vector<signatures::SignatureSummary>& summaries) {
  EXPECT_EQ(summaries.size(), 1u);
  return summaries.empty() ? signatures::SignatureSummary{} : summaries.front();
}

}  // namespace signatures_test

namespace signatures {
void PrintTo(const SignatureSummary& summary, std::ostream* out) { *out << summaryLine(summary); }
}  // namespace signatures
