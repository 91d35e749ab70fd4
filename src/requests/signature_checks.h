// Verifying a test's signed outputs (-verify, an entry's "verify"), each by
// what its request asked for, and what the logs and the judge take of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "requests/detached_content.h"
#include "requests/signed_files.h"
#include "requests/verdict.h"
#include "signatures/summary.h"
#include "signatures/trust_anchors.h"

namespace requests {

/// One signed output, verified.
struct VerifiedOutput {
  SignedOutput::Source source = SignedOutput::Source::kList;
  std::size_t index = 0;  ///< kList: its index in `listOfSignatures`.
  std::string path;       ///< Its signed output file.
  std::vector<signatures::SignatureSummary> summaries;  ///< One per signature it holds; never empty.

  /// Every signature it holds verified.
  bool verified() const;
};

/// Verifies each of `outputs` against `anchors`: a list signature of
/// "signxml" or "signxmldsig" as an XML-DSig document, any other list
/// signature as CMS; a "sign" signature of type "pdf" or "xml",
/// base64-decoded, as a PDF or an XML-DSig document, of any other type as
/// CMS. A detached CMS signature is verified over `detached` (its problem,
/// when it has one, is the reason the content is missing). An output that is
/// not base64 where it should be fails the decoding check.
std::vector<VerifiedOutput> verifySignedOutputs(const std::vector<SignedOutput>& outputs, const std::string& command,
                                                const std::string& reqType, const DetachedContent& detached,
                                                const signatures::TrustAnchors& anchors);

/// The detailed log's line of `output`:
///   "Signature verified for message ID ID: PATH: SUMMARY" or
///   "Signature verification failed for message ID ID: PATH: SUMMARY",
/// SUMMARY the summary line of each signature (signatures/summary_text.h),
/// separated by " | " when it holds several.
std::string verificationLine(const VerifiedOutput& output, std::string_view messageID);

/// The outputs that failed, each by its first failed signature, for the judge.
std::vector<SignatureFailure> signatureFailures(const std::vector<VerifiedOutput>& outputs);

}  // namespace requests
