// The golden form of a response as one text: the indented JSON of
// json::appendGoldenForm, built in a buffer reserved once, so that a response
// of tens of megabytes is written without repeated growth.
#pragma once

#include <string>

#include "json/value.h"

namespace golden {

/// The golden form of `response`, byte for byte as a golden file holds it.
std::string buildGoldenForm(const json::MaybeObject& response);

}  // namespace golden
