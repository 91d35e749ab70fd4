#include "report/xml_text.h"

#include "report/markup_escape.h"

namespace report {
namespace {

enum class Place { kText, kAttribute };

/// What XML 1.0 needs of each byte and character in `place`.
struct XmlPolicy {
  Place place;

  void ascii(std::string& out, unsigned char byte) const {
    const bool attribute = place == Place::kAttribute;
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\'': out += attribute ? "&apos;" : "'"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\r': out += "&#13;"; break;
      case 0x7F: out += '\x7F'; break;  // XML 1.0 allows DEL
      default: out += text::kReplacement;  // a control character
    }
  }

  /// U+FFFE and U+FFFF are well-formed UTF-8 that XML 1.0 still forbids.
  void sequence(std::string& out, std::string_view s) const {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.size() == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
      out += text::kReplacement;
    } else {
      out.append(s);
    }
  }
};

}  // namespace

void appendXmlText(std::string& out, std::string_view text) {
  detail::appendEscaped(out, text, XmlPolicy{Place::kText});
}

void appendXmlAttribute(std::string& out, std::string_view text) {
  detail::appendEscaped(out, text, XmlPolicy{Place::kAttribute});
}

}  // namespace report
