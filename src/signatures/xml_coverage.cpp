/*
 * Decides from the markup alone whether a signature claims the whole document, without computing a
 * digest. Each Reference is read into a small struct, then one pass looks for a whole-document
 * reference, collects a description of all references and notes the first suspicious transform.
 * Two conditions must hold together: such a reference exists, and nothing set `partial`.
 */
#include "signatures/xml_coverage.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "signatures/xml_algorithms.h"
#include "signatures/xml_nodes.h"

namespace signatures {
namespace {

// A missing element or attribute gives "", which no known algorithm equals, so absence is treated
// like an unknown algorithm.
std::string algorithm(const xmlNode* node) { return plainAttribute(node, "Algorithm").value_or(""); }

struct Reference {
  std::optional<std::string> uri;
  std::vector<std::string> transforms;
  std::string digestMethod;
};

// Needs no checks for missing Transforms or DigestMethod, as the node helpers accept null: the
// list is then empty and the method "".
Reference readReference(const xmlNode* node) {
  Reference reference;
  reference.uri = plainAttribute(node, "URI");
  for (const xmlNode* transform : dsigChildren(firstDsigChild(node, "Transforms"), "Transform")) {
    reference.transforms.push_back(algorithm(transform));
  }
  reference.digestMethod = algorithm(firstDsigChild(node, "DigestMethod"));
  return reference;
}

// An absent URI is not the same as an empty one: URI="" names the whole document, no URI names
// nothing.
bool namesWholeDocument(const Reference& reference) {
  return reference.uri && (reference.uri->empty() || *reference.uri == "#xpointer(/)");
}

// The order counts: enveloped-signature followed by C14N passes, while C14N followed by
// enveloped-signature, or no transforms, does not.
bool isEnvelopedWhole(const Reference& reference) {
  if (!namesWholeDocument(reference) || reference.transforms.empty()) return false;
  if (reference.transforms.front() != kEnvelopedSignature) return false;
  for (std::size_t i = 1; i < reference.transforms.size(); ++i) {
    if (!isCanonicalisation(reference.transforms[i])) return false;
  }
  return true;
}

// Tests for the whole document before the "#" prefix, so "#xpointer(/)" is not called an element;
// "#part" becomes "the element #part".
std::string described(const Reference& reference) {
  if (!reference.uri) return "a reference without URI";
  if (namesWholeDocument(reference)) return "URI=\"" + *reference.uri + "\"";
  if (!reference.uri->empty() && reference.uri->front() == '#') return "the element " + *reference.uri;
  return "URI=\"" + *reference.uri + "\"";
}

}  // namespace

XmlCoverage readCoverage(const xmlNode* signature) {
  XmlCoverage coverage;
  const xmlNode* signedInfo = firstDsigChild(signature, "SignedInfo");
  if (signedInfo == nullptr) {
    coverage.partial = "the Signature element has no SignedInfo";
    return coverage;
  }
  coverage.signatureMethod = algorithm(firstDsigChild(signedInfo, "SignatureMethod"));
  std::vector<Reference> references;
  for (const xmlNode* node : dsigChildren(signedInfo, "Reference")) references.push_back(readReference(node));

  // Points into `references`, which must not grow from here on.
  const Reference* whole = nullptr;
  std::string named;
  for (const Reference& reference : references) {
    if (whole == nullptr && isEnvelopedWhole(reference)) whole = &reference;
    named += (named.empty() ? "" : ", ") + described(reference);
    for (const std::string& transform : reference.transforms) {
      // Checked in every reference, even when another covers the whole document. The test on
      // `partial` keeps the first reason found.
      if (transform != kEnvelopedSignature && !isCanonicalisation(transform) && !coverage.partial) {
        coverage.partial = "the reference " + described(reference) + " has the transform " + transform +
                           ", which may leave part of the document out";
      }
    }
  }
  // Without a whole-document reference the first one supplies the digest, so a failed summary can
  // still name an algorithm.
  if (!references.empty()) coverage.digestMethod = (whole != nullptr ? *whole : references.front()).digestMethod;
  const std::string canonicalisation = algorithm(firstDsigChild(signedInfo, "CanonicalizationMethod"));
  if (!isCanonicalisation(canonicalisation) && !coverage.partial) {
    coverage.partial = "SignedInfo is canonicalised by " + canonicalisation + ", not by a C14N method";
  }
  // `partial` may already be set here: `covers` then names the whole document although the check
  // fails, so callers must judge by `partial`.
  if (whole != nullptr) {
    coverage.covers = "the whole document (enveloped, URI=\"" + *whole->uri + "\")";
    return coverage;
  }
  coverage.covers = named.empty() ? "nothing" : named;
  if (!coverage.partial) {
    // Tells apart two failures: a reference that names the whole document but, for example, lists
    // no transforms, and references that name only parts, such as "#part".
    const bool envelopedMissing = std::any_of(references.begin(), references.end(), namesWholeDocument);
    coverage.partial = envelopedMissing
                           ? "the whole-document reference has no enveloped-signature transform first"
                           : "the signature covers only " + coverage.covers + ", not the whole document";
  }
  return coverage;
}

}  // namespace signatures
