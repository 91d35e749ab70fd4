// A small PDF made from nothing, for sign requests that bring no PDF.
#pragma once

#include <string>
#include <string_view>

namespace standin::signing {

/// A one-page PDF (A4, one line of Helvetica: "Signed by the stand-in
/// signer") whose second line is the comment "% " + `note` (line breaks in
/// it made spaces), and, when `attachment` is not empty, a stream object that
/// holds it (no page uses it: it makes large documents). The same arguments
/// give the same bytes.
std::string onePagePdf(std::string_view note, std::string_view attachment = {});

}  // namespace standin::signing
