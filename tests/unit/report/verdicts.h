// Verdicts made for the report tests.
#pragma once

#include <string>

#include "requests/verdict.h"

namespace report_test {

/// A verdict of `kind` for test `id` of `command`, with nothing else set.
inline requests::Verdict verdict(requests::Verdict::Kind kind, std::string id = "T1", std::string command = "sign") {
  requests::Verdict v;
  v.kind = kind;
  v.id = std::move(id);
  v.command = std::move(command);
  return v;
}

}  // namespace report_test
