#include "platform/console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cstdlib>

namespace platform {
namespace {

UINT originalOutputCodePage = 0;

void restoreOutputCodePage() {
  if (originalOutputCodePage != 0) ::SetConsoleOutputCP(originalOutputCodePage);
}

}  // namespace

// The harness writes UTF-8 with single line feeds. The C runtime's streams are
// put in binary mode, so that "\n" is not turned into "\r\n" in files and
// pipes; a console is told that the bytes are UTF-8 (and given its own code
// page back at exit), so that accents show as they are.
void prepareConsole() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    originalOutputCodePage = current;
    std::atexit(restoreOutputCodePage);
  }
}

}  // namespace platform
