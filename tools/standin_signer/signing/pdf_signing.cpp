#include "signing/pdf_signing.h"

#include <openssl/crypto.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdio>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "signing/cms_signing.h"

namespace standin::signing {
namespace {

/// Room for the CMS signature in /Contents, in bytes (twice as many hex digits).
constexpr std::size_t kContentsBytes = 8192;
/// The width of each of the three /ByteRange numbers that are filled in.
constexpr std::size_t kOffsetWidth = 10;

/// What the update needs of the document it signs.
struct Original {
  QPDFObjGen root;
  std::string rootWithoutForm;  ///< The catalogue, unparsed, without /AcroForm.
  std::string formWithoutFields;  ///< Its /AcroForm without /Fields and /SigFlags ("<< >>" when none).
  std::string fields;             ///< The references in its /Fields, unparsed, each followed by a space.
  int fieldCount = 0;
  QPDFObjGen page;
  std::string pageWithoutAnnots;
  std::string annots;  ///< The first page's /Annots items, each followed by a space.
  int size = 0;        ///< The trailer's /Size: the number of the first new object.
  std::string trailerExtras;  ///< " /Info ... /ID [...]" of the trailer, when it has them.
  std::size_t lastXref = 0;   ///< Where the last cross-reference section starts.
};

/// `dictionary` unparsed without `keys`.
std::string without(QPDFObjectHandle dictionary, std::initializer_list<const char*> keys) {
  QPDFObjectHandle copy = dictionary.shallowCopy();
  for (const char* key : keys) copy.removeKey(key);
  return copy.unparse();
}

/// The items of `array` unparsed, each followed by a space.
std::string items(QPDFObjectHandle array, int* count = nullptr) {
  std::string text;
  if (!array.isArray()) return text;
  for (QPDFObjectHandle item : array.aitems()) {
    text += item.unparse() + " ";
    if (count != nullptr) ++*count;
  }
  return text;
}

/// `dictionary` (unparsed, "<< ... >>") with `entries` added before its end.
std::string adding(std::string dictionary, const std::string& entries) {
  const std::size_t end = dictionary.rfind(">>");
  if (end == std::string::npos) return dictionary;
  dictionary.insert(end, entries + " ");
  return dictionary;
}

/// The offset after "startxref" near the end of `document`.
std::optional<std::size_t> lastCrossReference(std::string_view document) {
  const std::size_t at = document.rfind("startxref");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t offset = 0;
  bool digits = false;
  for (std::size_t i = at + 9; i < document.size(); ++i) {
    const char c = document[i];
    if (c >= '0' && c <= '9') {
      offset = offset * 10 + static_cast<std::size_t>(c - '0');
      digits = true;
    } else if (digits || (c != ' ' && c != '\r' && c != '\n')) {
      break;
    }
  }
  if (!digits) return std::nullopt;
  return offset;
}

common::Result<Original> readOriginal(std::string_view document) {
  std::optional<std::size_t> lastXref = lastCrossReference(document);
  if (!lastXref) return common::Error{"the document has no startxref"};
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("the document", document.data(), document.size());
    QPDFObjectHandle trailer = pdf.getTrailer();
    if (trailer.hasKey("/Encrypt")) return common::Error{"the document is encrypted"};
    Original original;
    original.lastXref = *lastXref;
    QPDFObjectHandle root = pdf.getRoot();
    original.root = root.getObjGen();
    original.rootWithoutForm = without(root, {"/AcroForm"});
    QPDFObjectHandle form = root.getKey("/AcroForm");
    if (form.isDictionary()) {
      original.formWithoutFields = without(form, {"/Fields", "/SigFlags"});
      original.fields = items(form.getKey("/Fields"), &original.fieldCount);
    } else {
      original.formWithoutFields = "<< >>";
    }
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    if (pages.empty()) return common::Error{"the document has no page"};
    QPDFObjectHandle page = pages.front();
    original.page = page.getObjGen();
    original.pageWithoutAnnots = without(page, {"/Annots"});
    original.annots = items(page.getKey("/Annots"));
    QPDFObjectHandle size = trailer.getKey("/Size");
    if (!size.isInteger()) return common::Error{"the document's trailer has no /Size"};
    original.size = size.getIntValueAsInt();
    for (const char* key : {"/Info", "/ID"}) {
      if (trailer.hasKey(key)) original.trailerExtras += std::string(" ") + key + " " + trailer.getKey(key).unparse();
    }
    return original;
  } catch (const std::exception& failure) {
    return common::Error{std::string("the document is not a PDF that can be read: ") + failure.what()};
  }
}

/// "D:20270104120000Z" for `time`.
std::string pdfDate(std::time_t time) {
  std::tm parts{};
  if (OPENSSL_gmtime(&time, &parts) == nullptr) return "D:19700101000000Z";
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

/// Appends objects and one cross-reference section for them to a PDF.
class Update {
 public:
  explicit Update(std::string& pdf) : pdf_(pdf) {}

  /// Appends object `id` holding `body`; where `body` starts.
  std::size_t object(QPDFObjGen id, const std::string& body) {
    offsets_[id.getObj()] = {id.getGen(), pdf_.size()};
    pdf_ += std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " obj\n";
    const std::size_t bodyAt = pdf_.size();
    pdf_ += body + "\nendobj\n";
    return bodyAt;
  }

  /// The cross-reference section, trailer and end of file; `trailer` holds
  /// the trailer's entries.
  void finish(const std::string& trailer) {
    const std::size_t xref = pdf_.size();
    pdf_ += "xref\n";
    for (auto at = offsets_.begin(); at != offsets_.end();) {
      auto end = at;
      int count = 0;
      while (end != offsets_.end() && end->first == at->first + count) ++end, ++count;
      pdf_ += std::to_string(at->first) + " " + std::to_string(count) + "\n";
      for (; at != end; ++at) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu %05d n \n", at->second.second, at->second.first);
        pdf_ += entry;
      }
    }
    pdf_ += "trailer\n<<" + trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    xref_ = xref;
  }

  std::size_t xref() const { return xref_; }

 private:
  std::string& pdf_;
  std::map<int, std::pair<int, std::size_t>> offsets_;
  std::size_t xref_ = 0;
};

std::string reference(QPDFObjGen id) { return std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " R"; }

/// `number` right-aligned in kOffsetWidth characters.
std::string padded(std::size_t number) {
  std::string text = std::to_string(number);
  return std::string(kOffsetWidth > text.size() ? kOffsetWidth - text.size() : 0, ' ') + text;
}

}  // namespace

common::Result<std::string> signPdf(std::string_view document, const SigningIdentities& identities,
                                    const PdfOptions& options) {
  common::Result<Original> read = readOriginal(document);
  if (!read.ok()) return read.error();
  const Original& original = read.value();

  std::string pdf(document);
  pdf.reserve(document.size() + 2 * kContentsBytes + 4096);
  if (!pdf.empty() && pdf.back() != '\n' && pdf.back() != '\r') pdf += '\n';
  const QPDFObjGen signatureId(original.size, 0);
  const QPDFObjGen fieldId(original.size + 1, 0);
  Update update(pdf);

  const std::string rangePlaceholder = "0 " + std::string(3 * (kOffsetWidth + 1) - 1, ' ');
  const std::string signatureHead = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [";
  const std::string rangeAndContents = rangePlaceholder + "] /Contents <";
  const std::size_t signatureAt =
      update.object(signatureId, signatureHead + rangeAndContents + std::string(2 * kContentsBytes, '0') + "> /M (" +
                                     pdfDate(options.signingTime) + ") >>");
  const std::size_t rangeAt = signatureAt + signatureHead.size();
  const std::size_t contentsStart = rangeAt + rangeAndContents.size() - 1;
  const std::size_t contentsEnd = contentsStart + 2 * kContentsBytes + 2;

  update.object(fieldId, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature" +
                             std::to_string(original.fieldCount + 1) + ") /V " + reference(signatureId) + " /P " +
                             reference(original.page) + " /Rect [0 0 0 0] /F 132 >>");
  const std::string form = adding(original.formWithoutFields,
                                  "/Fields [" + original.fields + reference(fieldId) + "] /SigFlags 3");
  update.object(original.root, adding(original.rootWithoutForm, "/AcroForm " + form));
  update.object(original.page, adding(original.pageWithoutAnnots, "/Annots [" + original.annots + reference(fieldId) + "]"));
  update.finish(" /Size " + std::to_string(original.size + 2) + " /Root " + reference(original.root) + " /Prev " +
                std::to_string(original.lastXref) + original.trailerExtras);

  if (pdf.compare(contentsStart, 1, "<") != 0 || pdf.compare(contentsEnd - 1, 1, ">") != 0) {
    return common::Error{"the signature dictionary is not where it was written"};
  }
  // The part left out: /Contents, or on request 16 bytes before it too.
  const std::size_t leftOutFrom = options.breakage == Breakage::kRange ? contentsStart - 16 : contentsStart;
  const std::string ranges = "0 " + padded(leftOutFrom) + " " + padded(contentsEnd) + " " +
                             padded(pdf.size() - contentsEnd);
  pdf.replace(rangeAt, ranges.size(), ranges);

  std::string signedBytes = pdf.substr(0, leftOutFrom);
  signedBytes.append(pdf, contentsEnd, std::string::npos);
  CmsOptions cmsOptions;
  cmsOptions.detached = true;
  cmsOptions.signingTime = options.signingTime;
  if (options.breakage == Breakage::kKey || options.breakage == Breakage::kAuthority ||
      options.breakage == Breakage::kExpired) {
    cmsOptions.breakage = options.breakage;
  }
  common::Result<std::string> cms = signCms(signedBytes, identities, cmsOptions);
  if (!cms.ok()) return cms.error();
  if (cms.value().size() > kContentsBytes) return common::Error{"the CMS signature does not fit in /Contents"};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < cms.value().size(); ++i) {
    const auto byte = static_cast<unsigned char>(cms.value()[i]);
    pdf[contentsStart + 1 + 2 * i] = kDigits[byte >> 4];
    pdf[contentsStart + 2 + 2 * i] = kDigits[byte & 15];
  }

  if (options.breakage == Breakage::kContent && pdf.size() > 7) pdf[7] = static_cast<char>(pdf[7] ^ 1);
  if (options.breakage == Breakage::kRevision) {
    const QPDFObjGen infoId(original.size + 2, 0);
    Update later(pdf);
    later.object(infoId, "<< /Producer (changed after signing) >>");
    later.finish(" /Size " + std::to_string(original.size + 3) + " /Root " + reference(original.root) + " /Info " +
                 reference(infoId) + " /Prev " + std::to_string(update.xref()));
  }
  return pdf;
}

}  // namespace standin::signing
