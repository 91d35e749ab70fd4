/*
 * Removes the given elements from the tree, then lets libxml2 write the canonical form into an
 * output buffer whose write callback feeds a SHA-256 context. The hash can be finished only after
 * that buffer is closed.
 */
#include "signatures/xml_content_digest.h"

#include <libxml/c14n.h>
#include <libxml/xmlIO.h>
#include <openssl/evp.h>

#include "signatures/openssl_handles.h"
#include "signatures/openssl_text.h"

namespace signatures {
namespace {

// Follows libxml2's write callback contract: the number of bytes taken, or -1 to report failure.
int digestWrite(void* context, const char* buffer, int size) {
  if (size < 0) return -1;
  auto* digest = static_cast<EVP_MD_CTX*>(context);
  return EVP_DigestUpdate(digest, buffer, static_cast<std::size_t>(size)) == 1 ? size : -1;
}

// Nothing to release here: the digest context belongs to the caller's handle and is still needed
// after the close.
int digestClose(void* /*context*/) { return 0; }

}  // namespace

common::Result<std::string> digestWithoutSignatures(xmlDoc* document, const std::vector<xmlNode*>& signatures) {
  // Changes the caller's tree for good and leaves the pointers in `signatures` dangling, so
  // whatever reads those elements must run earlier. Unlinking comes first because xmlFreeNode does
  // not detach a node from its parent.
  for (xmlNode* signature : signatures) {
    xmlUnlinkNode(signature);
    xmlFreeNode(signature);
  }
  DigestContext digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    return common::Error{"digest: " + takeOpenSslError("out of memory")};
  }
  xmlOutputBuffer* out = xmlOutputBufferCreateIO(digestWrite, digestClose, digest.get(), nullptr);
  if (out == nullptr) return common::Error{"digest: out of memory"};
  // A null node set selects the whole document, and the 0 leaves comments out.
  const int written = xmlC14NDocSaveTo(document, nullptr, XML_C14N_1_0, nullptr, 0, out);
  // Closing flushes the last buffered bytes into the digest and frees `out`, so it happens even
  // when canonicalising failed.
  const int closed = xmlOutputBufferClose(out);
  if (written < 0 || closed < 0) return common::Error{"the document cannot be canonicalised"};
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(digest.get(), value, &size) != 1) return common::Error{"digest: failed"};
  return lowerHex(std::string_view(reinterpret_cast<const char*>(value), size));
}

}  // namespace signatures
