// The HTML report's own style sheet and script, written inline into every
// report; the page's Content-Security-Policy allows these two texts and no
// other (see content_hash.h).
#pragma once

#include <string_view>

namespace report {

/// The style sheet: the page reads well without the script.
extern const std::string_view kReportStyle;

/// The script: shows the filter box and runs it (text, passed, failed, not
/// run). It reads the page's elements by their ids; it writes no markup.
extern const std::string_view kReportScript;

}  // namespace report
