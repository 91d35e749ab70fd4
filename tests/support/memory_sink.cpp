/*
 * Splits the collected text afresh on each call, so later writes show up in the next result.
 */
#include "support/memory_sink.h"

#include "support/subprocess.h"

namespace testsupport {

std::vector<std::string> MemorySink::lines() const { return stripTimestamps(text); }

}  // namespace testsupport
