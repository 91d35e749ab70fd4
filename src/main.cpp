// testar: runs a catalogue of test messages against the signer.
#include <exception>
#include <string>
#include <vector>

#include "driver/run.h"
#include "logging/fatal.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/interrupts.h"

namespace {

/// The last resort: whatever escaped the run ends it through the fatal path,
/// which stops a signer started in background mode.
[[noreturn]] void unexpectedEnd() {
  std::string what = "unknown error";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  logging::fatal("Unexpected error: " + what);
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepareConsole();
  platform::prepareProcess();
  std::set_terminate(unexpectedEnd);
  try {
    std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return driver::run(static_cast<int>(arguments.size()), pointers.data());
  } catch (...) {
    unexpectedEnd();
  }
}
