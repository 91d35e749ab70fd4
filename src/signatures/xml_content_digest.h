// The digest of what an XML signature signed without the signature: the
// document with its Signature elements taken out, canonicalised.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "common/result.h"

namespace signatures {

/// Takes `signatures` (elements of `document`) out of it, then digests the
/// document's C14N 1.0 form without comments, streamed into SHA-256 (no
/// copy of the canonical text is held). The lower-case hex digest; fails
/// when libxml2 cannot canonicalise the document.
common::Result<std::string> digestWithoutSignatures(xmlDoc* document, const std::vector<xmlNode*>& signatures);

}  // namespace signatures
