// Wine, under which the Windows build's tests run on this machine, and the
// defects of Wine 8 that they meet (each is Wine's, not Windows'). A test that
// meets one names it in its expectation or its skip message, and checks what
// Wine allows.
#pragma once

namespace testsupport {

/// True when this test program itself runs under Wine.
bool runningUnderWine();

namespace wine8 {

inline constexpr char kNoMemoryLimit[] =
    "Wine 8: a Windows program's memory cannot be bounded from here: Wine reserves its address space when it "
    "starts, so a limit on the Wine process's address space stops Wine before the program runs (below about "
    "1.7 GiB) or leaves the program's heap unbounded (above)";

inline constexpr char kKilledDuringRootImport[] =
    "Wine 8: a process ended while its crypt32 copies this machine's root certificates into the registry "
    "(at its first use of the ROOT store: testar's first connection attempt) never releases the semaphore "
    "that guards the copy, and every later process of the same Wine server that opens the store waits for "
    "it for ever";

}  // namespace wine8
}  // namespace testsupport
