/*
 * Escapes text for HTML in two ways: appendHtmlText() hands the shared appendEscaped() a policy
 * that says what replaces a byte or a sequence, while appendHrefValue() percent-encodes a link's
 * target byte by byte.
 */
#include "report/html_text.h"

#include "report/markup_escape.h"

namespace report {
namespace {

struct HtmlPolicy {
  void ascii(std::string& out, unsigned char byte) const {
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += '\t'; break;
      case '\n': out += '\n'; break;
      case 0x7F: out += "\u2421"; break;
      default:  // C0 controls: U+2400 + the code, three bytes E2 90 80+code
        // Relies on a byte below 0x20: a carriage return, 0x0D, becomes E2 90 8D.
        out += '\xE2';
        out += static_cast<char>(0x90);
        out += static_cast<char>(0x80 + byte);
    }
  }

  /// C1 controls (U+0080 to U+009F, C2 80 to C2 9F) would show as nothing.
  void sequence(std::string& out, std::string_view s) const {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.size() == 2 && p[0] == 0xC2 && p[1] < 0xA0) {
      out += text::kReplacement;
    } else {
      out.append(s);
    }
  }
};

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) { detail::appendEscaped(out, text, HtmlPolicy{}); }

void appendHrefValue(std::string& out, std::string_view reference) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Without this start a colon is encoded too: "javascript:x" becomes "javascript%3Ax", which a
  // browser takes as a relative path.
  const bool fileUrl = reference.substr(0, 8) == "file:///";
  for (const char ch : reference) {
    // Unsigned, so that the shift below gives 0 to 15 for bytes above 0x7F as well; a space, 0x20,
    // becomes %20.
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c) || c == '/' || (c == ':' && fileUrl)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

}  // namespace report
