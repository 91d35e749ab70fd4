// Catalogue loading. Any text either fails with a message or decodes into
// entries whose texts are well-formed UTF-8 and whose messageContent is one
// well-formed JSON value; writing the entries back as a catalogue and
// decoding that gives the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/catalogue.h"
#include "fuzz_check.h"
#include "json/document_cursor.h"
#include "json/writer.h"

namespace {

using driver::TestMessage;

/// The entries as catalogue text: each one's fields as an object in the wire
/// form, with the raw messageContent spliced in when it was given.
std::string catalogueText(const std::vector<TestMessage>& messages) {
  std::string text = "[";
  for (const TestMessage& message : messages) {
    if (text.size() > 1) text += ',';
    json::Object fields{{"id", message.ID},
                        {"fileName", message.FileName},
                        {"outputDir", message.OutputDir},
                        {"expectedToFail", message.ExpectedToFail},
                        {"description", message.Description}};
    std::string object;
    json::appendWireForm(object, json::MaybeObject(std::move(fields)));
    if (!message.MessageContent.empty()) {
      object.pop_back();  // its closing brace
      object += ",\"messageContent\":" + std::string(message.MessageContent) + "}";
    }
    text += object;
  }
  return text + "]";
}

bool sameEntry(const TestMessage& a, const TestMessage& b) {
  return a.ID == b.ID && a.FileName == b.FileName && a.OutputDir == b.OutputDir &&
         a.MessageContent == b.MessageContent && a.ExpectedToFail == b.ExpectedToFail &&
         a.Description == b.Description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  common::Result<std::vector<TestMessage>> decoded = driver::decodeTestMessages(text);
  if (!decoded.ok()) {
    fuzzing::check(!decoded.message().empty(), "a catalogue failure without a message");
    return 0;
  }
  fuzzing::check(json::DocumentCursor(text).validate().ok(), "a catalogue decodes that is not valid JSON");

  for (const TestMessage& message : decoded.value()) {
    for (const std::string* field : {&message.ID, &message.FileName, &message.OutputDir, &message.Description}) {
      fuzzing::check(fuzzing::isValidUtf8(*field), "a decoded catalogue text is not valid UTF-8");
    }
    if (!message.MessageContent.empty()) {
      fuzzing::check(json::DocumentCursor(message.MessageContent).validate().ok(),
                     "messageContent is not one JSON value");
      const std::string_view space = " \t\r\n";
      fuzzing::check(space.find(message.MessageContent.front()) == std::string_view::npos &&
                         space.find(message.MessageContent.back()) == std::string_view::npos,
                     "messageContent has white space around it");
    }
  }

  const std::string rewritten = catalogueText(decoded.value());
  common::Result<std::vector<TestMessage>> again = driver::decodeTestMessages(rewritten);
  if (!again.ok()) fuzzing::fail("a rewritten catalogue does not decode", rewritten, again.message());
  fuzzing::check(again.value().size() == decoded.value().size(), "a rewritten catalogue has another length");
  for (std::size_t i = 0; i < again.value().size(); ++i) {
    fuzzing::check(sameEntry(again.value()[i], decoded.value()[i]), "a rewritten catalogue entry differs");
  }
  return 0;
}
