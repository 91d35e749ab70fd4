// Links from the HTML report to the files a run wrote, relative to the
// report's folder, so that the report and its files can be moved together.
#pragma once

#include <string>
#include <string_view>

namespace report {

/// The reference from a page in folder `fromDir` to the file `target`, both
/// absolute and cleaned, with the platform's separators (and '/' anywhere):
/// the relative path with '/' between its segments ("../golden_files/T1.golden"),
/// or, when the two share no root (another drive), the "file:///" URL of
/// `target`. The result is not yet percent-encoded (see appendHrefValue).
std::string relativeReference(std::string_view fromDir, std::string_view target);

}  // namespace report
