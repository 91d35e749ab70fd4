/*
 * Copies the argc strings of argv into owned strings, bytes unchanged.
 */
#include "platform/arguments.h"

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
