/*
 * Detects Wine by the wine_get_version export, which its ntdll.dll has and Windows' own lacks.
 */
#include <windows.h>

#include "support/wine.h"

namespace testsupport {

bool runningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
