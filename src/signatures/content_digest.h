// One pass of digests over what a signature signed, read from the caller's
// buffer in place: no copy of the content, whatever its size.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "signatures/openssl_handles.h"

namespace signatures {

/// The bytes a signature signed: pieces of one buffer (a PDF's byte ranges),
/// read in order as one content.
struct SignedContent {
  std::vector<std::string_view> pieces;
  /// How many of the first bytes the summary's content digest covers (a
  /// PDF's revision before the signature's; the whole content for CMS).
  std::size_t summaryBytes = 0;
};

/// The digests of one pass over a content.
struct ContentDigests {
  /// A digest BIO (of the signer's algorithm) that has read the whole
  /// content, in the form CMS_SignerInfo_verify_content takes.
  Bio chain;
  /// SHA-256, lower-case hex, of the content's first `summaryBytes` bytes.
  std::string summarySha256;
};

/// Digests `content` with `signerDigest` and, in the same pass when that is
/// SHA-256 itself, the summary's SHA-256; another algorithm costs a second
/// pass over the summary's bytes. Fails only when OpenSSL fails (memory).
common::Result<ContentDigests> digestContent(const SignedContent& content, const EVP_MD* signerDigest);

}  // namespace signatures
