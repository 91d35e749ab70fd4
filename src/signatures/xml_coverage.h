// What an XML-DSig signature says it covers, read from its SignedInfo before
// anything is computed: a signature passes this check only when one of its
// references is the whole document that holds it.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>

namespace signatures {

/// The references of one Signature element, as coverage.
struct XmlCoverage {
  /// "the whole document (enveloped, URI=\"\")", or what the references
  /// name ("the element #part").
  std::string covers;
  /// Why the signature does not cover the whole document; nothing when it does.
  std::optional<std::string> partial;
  /// The DigestMethod of the whole-document reference (or of the first one).
  std::string digestMethod;
  /// SignedInfo's SignatureMethod.
  std::string signatureMethod;
};

/// Reads `signature` (a ds:Signature element). It covers the whole document
/// when SignedInfo is canonicalised by a C14N method and a reference has
/// URI="" (or "#xpointer(/)") with the transforms enveloped-signature, then
/// at most canonicalisations. A transform other than those two kinds, in
/// any reference, may leave part of the document out (XPath, XSLT): that
/// fails too.
XmlCoverage readCoverage(const xmlNode* signature);

}  // namespace signatures
