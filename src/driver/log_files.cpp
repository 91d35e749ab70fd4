/*
 * Derives both log names from one suffix: "a" gives "synthetic-a.log" and "detailed-a.log".
 */
#include "driver/log_files.h"

namespace driver {

LogFileNames logFileNames(const std::string& suffix) {
  if (suffix.empty()) return {"synthetic.log", "detailed.log"};
  return {"synthetic-" + suffix + ".log", "detailed-" + suffix + ".log"};
}

}  // namespace driver
