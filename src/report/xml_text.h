// Text in XML 1.0 documents: character data and attribute values that every
// conforming parser reads back as they were written, whatever bytes they are
// made from.
//
// Both writers take any bytes. What XML 1.0 cannot carry becomes U+FFFD: the
// control characters other than tab, line feed and carriage return, U+FFFE
// and U+FFFF, and each byte that is not part of a well-formed UTF-8
// sequence. Both run in one pass, copying runs of plain bytes whole.
#pragma once

#include <string>
#include <string_view>

namespace report {

/// Appends `text` as character data: &, < and > as &amp; &lt; &gt; (so "]]>"
/// never stands in the output), carriage return as &#13; (a parser would read
/// a raw one as a line feed); tab, line feed and quotes as they are.
void appendXmlText(std::string& out, std::string_view text);

/// Appends `text` as the value of an attribute written between double
/// quotes: &, <, >, " and ' as &amp; &lt; &gt; &quot; &apos;, and tab, line
/// feed and carriage return as &#9; &#10; &#13; (a parser would read raw ones
/// as spaces).
void appendXmlAttribute(std::string& out, std::string_view text);

}  // namespace report
