// Real signatures in the stand-in signer's answers, when it is started with
// --signing-dir DIR (the folder scripts/make-test-certs writes): "sign"
// answers a signed PDF, an enveloped XML-DSig or a CMS signature, and
// "signxml"/"signxmldsig" a list of signed XML documents, each signed by the
// test CA's document signer at the time of the answer. Without it the
// stand-in answers as it always did. The signing itself is in signing/.
//
// A request's "standin" object may spoil the signature: "break": KIND with a
// KIND of signing/breakage.h ("content", "revision", "key", "authority",
// "expired", "range", "partial", "base64").
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "json/value.h"

namespace standin {

/// Loads the signing keys and certificates of `dir`; from then on
/// signsForReal() is true. Call once, before any connection is served.
common::Status signForRealWith(const std::string& dir);

/// Whether answers carry real signatures.
bool signsForReal();

/// The "signature" member of a real answer to "sign" of `type`.
struct RealSignature {
  std::string bytes;        ///< The signed document or CMS signature, to send in base64.
  bool spoilBase64 = false; ///< Send it as text that is not base64 ("break": "base64").
};

/// Signs the request's "document" (base64) for `type`: "pdf" a PDF (or,
/// when the document is none, a one-page PDF noting `fields`, the request as
/// the stand-in describes it), "xml" an XML document (or `defaultXml`),
/// other types a CMS signature of the document's bytes (or of `fields`),
/// attached unless the request says "detached": true. Fails with the text
/// of the error to answer.
common::Result<RealSignature> realSignature(const json::Object& request, const std::string& type,
                                            const std::string& fields, const std::string& defaultXml);

/// Signs each XML text of the request's "documents" (a base64 text is
/// decoded first), or `defaultDocuments` when there are none, as XML-DSig.
common::Result<std::vector<std::string>> realXmlSignatures(const json::Object& request,
                                                           const std::vector<std::string>& defaultDocuments);

}  // namespace standin
