// The signature dictionaries of a PDF file, found through its structure
// (qpdf): the signature fields of its interactive form.
//
// qpdf reads the cross-reference sections and the trailer, then only the
// objects asked for (the catalogue, the form's fields, their values): the
// rest of the file, page content and images, is never parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace signatures {

/// One signature field's value, a signature dictionary.
struct PdfSignatureField {
  std::string name;       ///< The field's full name ("Signature1", "form.sig"); may be empty.
  std::string subFilter;  ///< Its /SubFilter without the slash ("adbe.pkcs7.detached"); "" when missing.
  /// Its /ByteRange numbers; not four integers when the array is not.
  std::vector<std::int64_t> byteRange;
  bool byteRangeIsIntegers = true;
  std::string contents;  ///< The bytes of its /Contents string (the DER, then zero padding).
};

/// Every field of /AcroForm /Fields (and their /Kids) whose type (/FT,
/// inherited from a parent) is /Sig and whose /V is a dictionary, each
/// dictionary once. Fails when `file` cannot be read as a PDF; a file
/// without a form gives none. `file` is read in place and must outlive the
/// call only.
common::Result<std::vector<PdfSignatureField>> findSignatureFields(std::string_view file);

}  // namespace signatures
