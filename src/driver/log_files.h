// The names of the run's two log files.
#pragma once

#include <string>

namespace driver {

struct LogFileNames {
  std::string synthetic;  ///< "synthetic.log" or "synthetic-<suffix>.log".
  std::string detailed;   ///< "detailed.log" or "detailed-<suffix>.log".
};

/// The log file names for the -suffix value, used unchanged.
LogFileNames logFileNames(const std::string& suffix);

}  // namespace driver
