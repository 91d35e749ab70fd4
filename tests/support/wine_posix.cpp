/*
 * Answers false outright: a POSIX build runs natively, not under Wine.
 */
#include "support/wine.h"

namespace testsupport {

bool runningUnderWine() { return false; }

}  // namespace testsupport
