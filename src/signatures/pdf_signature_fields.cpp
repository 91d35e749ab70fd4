/*
 * Collects the signature dictionaries of a PDF by walking its form's field tree with qpdf.
 * findSignatureFields opens the file and turns exceptions into an error, walkFields visits fields
 * from an explicit stack instead of by recursion, and signatureField copies the wanted entries out
 * of each dictionary. The results own their data and need neither the QPDF object nor the file
 * afterwards.
 */
#include "signatures/pdf_signature_fields.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>
#include <set>
#include <utility>

namespace signatures {
namespace {

/// How deep fields may nest, and how many are read at most: a malformed or
/// hostile form cannot make the walk run away.
constexpr int kDeepest = 64;
constexpr std::size_t kMostFields = 100000;

// A field still to be visited, with what its ancestors hand down: a kid may leave out /FT, and its
// full name needs the parents' partial names.
struct PendingField {
  QPDFObjectHandle field;
  std::string inheritedType;
  std::string parentName;
  int depth = 0;
};

// Copies what is there and judges nothing: entries that are missing or of the wrong type leave
// empty strings or a cleared `byteRangeIsIntegers`, which verifyField then reports.
PdfSignatureField signatureField(QPDFObjectHandle value, std::string name) {
  PdfSignatureField found;
  found.name = std::move(name);
  QPDFObjectHandle subFilter = value.getKey("/SubFilter");
  if (subFilter.isName()) found.subFilter = subFilter.getName().substr(1);
  QPDFObjectHandle byteRange = value.getKey("/ByteRange");
  if (byteRange.isArray()) {
    for (QPDFObjectHandle number : byteRange.aitems()) {
      if (!number.isInteger()) {
        // Numbers read before the wrong element stay in `byteRange`, so the flag has to be tested
        // before they are used.
        found.byteRangeIsIntegers = false;
        break;
      }
      found.byteRange.push_back(number.getIntValue());
    }
  } else {
    found.byteRangeIsIntegers = false;
  }
  QPDFObjectHandle contents = value.getKey("/Contents");
  if (contents.isString()) found.contents = contents.getStringValue();
  return found;
}

std::vector<PdfSignatureField> walkFields(QPDFObjectHandle fields) {
  std::vector<PdfSignatureField> found;
  std::vector<PendingField> pending;
  for (QPDFObjectHandle field : fields.aitems()) pending.push_back({field, "", "", 0});
  std::set<QPDFObjGen> seenFields;
  std::set<QPDFObjGen> seenValues;
  std::size_t read = 0;
  // The limit counts entries taken off the stack, skipped ones included. Taking from the back
  // visits the last field first, so the results are not in file order; verifyPdf sorts them.
  while (!pending.empty() && read++ < kMostFields) {
    PendingField next = std::move(pending.back());
    pending.pop_back();
    QPDFObjectHandle field = next.field;
    if (!field.isDictionary() || next.depth > kDeepest) continue;
    // Ends loops through /Kids. Direct objects have no object number of their own and would be
    // taken for one another, so the depth limit alone bounds them.
    if (field.isIndirect() && !seenFields.insert(field.getObjGen()).second) continue;
    QPDFObjectHandle type = field.getKey("/FT");
    const std::string fieldType = type.isName() ? type.getName() : next.inheritedType;
    QPDFObjectHandle partial = field.getKey("/T");
    std::string name = next.parentName;
    // The parent "form" and the partial name "sig" give "form.sig"; a kid without /T keeps its
    // parent's name.
    if (partial.isString()) name += (name.empty() ? "" : ".") + partial.getUTF8Value();
    QPDFObjectHandle value = field.getKey("/V");
    // The type is tested first, so a dictionary is marked as seen only when a signature field
    // refers to it.
    if (fieldType == "/Sig" && value.isDictionary() &&
        (!value.isIndirect() || seenValues.insert(value.getObjGen()).second)) {
      found.push_back(signatureField(value, name));
    }
    QPDFObjectHandle kids = field.getKey("/Kids");
    if (kids.isArray()) {
      for (QPDFObjectHandle kid : kids.aitems()) pending.push_back({kid, fieldType, name, next.depth + 1});
    }
  }
  return found;
}

}  // namespace

common::Result<std::vector<PdfSignatureField>> findSignatureFields(std::string_view file) {
  try {
    QPDF pdf;
    // Keeps qpdf from printing its warnings; errors still arrive as exceptions.
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("the PDF", file.data(), file.size());
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) return std::vector<PdfSignatureField>{};
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (!fields.isArray()) return std::vector<PdfSignatureField>{};
    return walkFields(fields);
  } catch (const std::exception& failure) {
    return common::Error{failure.what()};
  }
}

}  // namespace signatures
