/*
 * Hashes signed content with the signer's algorithm and also yields a SHA-256 of its first
 * summaryBytes bytes. The pieces run through a digest BIO into a null sink, which discards them,
 * and the BIO is returned with its state for checking the signature. If the signer uses SHA-256,
 * the prefix digest is a snapshot of that running state; otherwise sha256Prefix reads the prefix a
 * second time.
 */
#include "signatures/content_digest.h"

#include <algorithm>

#include "signatures/openssl_text.h"

namespace signatures {
namespace {

/// The largest write a BIO takes at once.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

/// The hex text of the digest that `context` holds, taken from a copy so
/// that `context` can go on.
common::Result<std::string> finishedCopy(const EVP_MD_CTX* context) {
  // Finalising ends a digest context, so the copy is finalised and the original can take more
  // bytes.
  DigestContext copy(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context) != 1 || EVP_DigestFinal_ex(copy.get(), digest, &size) != 1) {
    return common::Error{"digest: " + takeOpenSslError("out of memory")};
  }
  return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

/// Writes all of `bytes` to `bio`, in writes it takes.
bool writeAll(BIO* bio, std::string_view bytes) {
  while (!bytes.empty()) {
    // BIO_write takes its length as an int, so 2.5 GiB go out as writes of 1, 1 and 0.5 GiB.
    const std::size_t size = std::min(bytes.size(), kLargestWrite);
    if (BIO_write(bio, bytes.data(), static_cast<int>(size)) != static_cast<int>(size)) return false;
    bytes.remove_prefix(size);
  }
  return true;
}

/// SHA-256 (hex) of the first `size` bytes of `pieces`.
common::Result<std::string> sha256Prefix(const std::vector<std::string_view>& pieces, std::size_t size) {
  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return common::Error{"digest: " + takeOpenSslError("out of memory")};
  }
  for (std::string_view piece : pieces) {
    if (size == 0) break;
    // substr stops at the piece's end, so the subtraction below cannot wrap: for pieces of 10 and
    // 20 bytes and a size of 15 it takes 10, then 5.
    piece = piece.substr(0, size);
    if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1) {
      return common::Error{"digest: " + takeOpenSslError("failed")};
    }
    size -= piece.size();
  }
  return finishedCopy(context.get());
}

}  // namespace

common::Result<ContentDigests> digestContent(const SignedContent& content, const EVP_MD* signerDigest) {
  ContentDigests digests;
  digests.chain.reset(BIO_new(BIO_f_md()));
  BIO* sink = BIO_new(BIO_s_null());
  if (!digests.chain || sink == nullptr || BIO_set_md(digests.chain.get(), signerDigest) != 1) {
    // The sink is not yet part of the chain and has to be freed separately; BIO_free accepts null.
    BIO_free(sink);
    return common::Error{"digest: " + takeOpenSslError("out of memory")};
  }
  BIO_push(digests.chain.get(), sink);
  EVP_MD_CTX* context = nullptr;
  // The context still belongs to the BIO: it is only borrowed for the snapshot and must not be
  // freed here.
  BIO_get_md_ctx(digests.chain.get(), &context);
  const bool oneDigest = EVP_MD_get_type(signerDigest) == NID_sha256;

  // With one digest, its state after `summaryBytes` bytes is the summary's digest.
  auto takeSummary = [&]() -> common::Status {
    common::Result<std::string> summary = finishedCopy(context);
    if (!summary.ok()) return summary.error();
    digests.summarySha256 = std::move(summary).value();
    return common::Status::Ok();
  };
  const common::Error writeFailed{"digest: failed"};
  // Starts as true for other algorithms, so the loop then writes each piece whole.
  bool summaryTaken = !oneDigest;
  std::size_t offset = 0;
  for (std::string_view piece : content.pieces) {
    // Splits the piece in which the prefix ends. With pieces of 100 and 50 bytes and summaryBytes
    // 120, the second is written as 20 bytes, the snapshot is taken, and 30 bytes follow. An
    // untaken summary means summaryBytes is not below offset, so head cannot wrap.
    if (!summaryTaken && content.summaryBytes <= offset + piece.size()) {
      const std::size_t head = content.summaryBytes - offset;
      if (!writeAll(digests.chain.get(), piece.substr(0, head))) return writeFailed;
      if (common::Status taken = takeSummary(); !taken.ok()) return taken.error();
      summaryTaken = true;
      if (!writeAll(digests.chain.get(), piece.substr(head))) return writeFailed;
    } else if (!writeAll(digests.chain.get(), piece)) {
      return writeFailed;
    }
    offset += piece.size();
  }
  // Reached when there are no pieces or summaryBytes exceeds the content; the digest then covers
  // all the bytes there are, as sha256Prefix would.
  if (!summaryTaken) {
    if (common::Status taken = takeSummary(); !taken.ok()) return taken.error();
  }
  if (!oneDigest) {
    common::Result<std::string> summary = sha256Prefix(content.pieces, content.summaryBytes);
    if (!summary.ok()) return summary.error();
    digests.summarySha256 = std::move(summary).value();
  }
  return digests;
}

}  // namespace signatures
