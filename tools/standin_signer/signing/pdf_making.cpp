#include "signing/pdf_making.h"

#include <cstdio>
#include <vector>

namespace standin::signing {
namespace {

/// A cross-reference table entry for an object at `offset`.
std::string xrefEntry(std::size_t offset) {
  char entry[24];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
  return entry;
}

}  // namespace

std::string onePagePdf(std::string_view note, std::string_view attachment) {
  std::string comment(note);
  for (char& c : comment) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::string text = "BT /F1 12 Tf 72 770 Td (Signed by the stand-in signer) Tj ET\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream",
  };
  if (!attachment.empty()) {
    std::string stream = "<< /Length " + std::to_string(attachment.size()) + " >>\nstream\n";
    stream.reserve(stream.size() + attachment.size() + 16);
    stream += attachment;
    stream += "\nendstream";
    objects.push_back(std::move(stream));
  }
  std::string pdf = "%PDF-1.7\n% " + comment + "\n";
  pdf.reserve(pdf.size() + attachment.size() + 2048);
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n";
    pdf += objects[i];
    pdf += "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) pdf += xrefEntry(offset);
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace standin::signing
