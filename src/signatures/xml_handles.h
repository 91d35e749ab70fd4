// Owning handles of the libxml2 and xmlsec objects that XML signatures make:
// each frees its object with the matching function when it goes out of scope.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>

#include <memory>

#include "signatures/openssl_handles.h"

namespace signatures {

using XmlDocument = std::unique_ptr<xmlDoc, FreeWith<xmlFreeDoc>>;
using XmlParser = std::unique_ptr<xmlParserCtxt, FreeWith<xmlFreeParserCtxt>>;
using XmlSecKeysManager = std::unique_ptr<xmlSecKeysMngr, FreeWith<xmlSecKeysMngrDestroy>>;
using XmlSecSignatureContext = std::unique_ptr<xmlSecDSigCtx, FreeWith<xmlSecDSigCtxDestroy>>;
using XmlSecKey = std::unique_ptr<xmlSecKey, FreeWith<xmlSecKeyDestroy>>;

}  // namespace signatures
