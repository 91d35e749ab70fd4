// Text in HTML documents: whatever bytes come from the catalogue or the
// signer, the page shows them as text and never as markup.
#pragma once

#include <string>
#include <string_view>

namespace report {

/// Appends `text` as HTML text, fit for an element's content and for an
/// attribute value between double or single quotes: & < > " ' as &amp; &lt;
/// &gt; &quot; &#39;; tab and line feed as they are; the other C0 control
/// characters and DEL as their visible pictures (U+2400 to U+241F, U+2421),
/// so that a carriage return or an escape shows as ␍ or ␛; C1 control
/// characters and each byte that is not part of a well-formed UTF-8 sequence
/// as U+FFFD. One pass, copying runs of plain bytes whole.
void appendHtmlText(std::string& out, std::string_view text);

/// Appends `reference` (a relative reference with '/' between its
/// segments, or a "file:///" URL) as the value of an href between double
/// quotes: every byte other than unreserved ASCII and '/' percent-encoded,
/// ':' too unless the reference is a file: URL, so that no character of a
/// file name can end the attribute, start a scheme (javascript:), a query or
/// a fragment, or change what the link points to.
void appendHrefValue(std::string& out, std::string_view reference);

}  // namespace report
