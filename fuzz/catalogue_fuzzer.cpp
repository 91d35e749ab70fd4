// Catalogue loading. Any text either fails with a message or decodes into
// entries whose texts are well-formed UTF-8 and whose messageContent is one
// well-formed JSON value; writing the entries back as a catalogue and
// decoding that gives the same entries, ignore paths included, and no
// warning of a key.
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
    json::Array ignore;
    for (const config::ResponsePath& path : message.Ignore) ignore.emplace_back(path.text);
    json::Object fields{{"id", message.ID},
                        {"fileName", message.FileName},
                        {"outputDir", message.OutputDir},
                        {"expectedToFail", message.ExpectedToFail},
                        {"description", message.Description},
                        {"ignore", std::move(ignore)}};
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
         a.Description == b.Description && a.Ignore == b.Ignore;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  common::Result<driver::DecodedCatalogue> decoded = driver::decodeTestMessages(text, "fuzz.json");
  if (!decoded.ok()) {
    fuzzing::check(decoded.message().starts_with("fuzz.json"), "a catalogue failure that does not name the file");
    return 0;
  }
  fuzzing::check(json::DocumentCursor(text).validate().ok(), "a catalogue decodes that is not valid JSON");

  const std::vector<TestMessage>& messages = decoded.value().messages;
  for (const std::string& warning : decoded.value().warnings) {
    fuzzing::check(warning.starts_with("Warning: ") && fuzzing::isValidUtf8(warning), "a malformed warning");
  }
  for (const TestMessage& message : messages) {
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

  const std::string rewritten = catalogueText(messages);
  common::Result<driver::DecodedCatalogue> again = driver::decodeTestMessages(rewritten, "fuzz.json");
  if (!again.ok()) fuzzing::fail("a rewritten catalogue does not decode", rewritten, again.message());
  const std::vector<TestMessage>& rewrittenMessages = again.value().messages;
  // The raw messageContent keeps its bytes, so only its invalid UTF-8 may be
  // warned of again; every key of the rewritten entries is read.
  const auto isUtf8Warning = [](const std::string& warning) {
    return warning.starts_with("Warning: fuzz.json is not valid UTF-8 at ");
  };
  for (const std::string& warning : again.value().warnings) {
    fuzzing::check(isUtf8Warning(warning), "a rewritten catalogue warns of something but its bytes");
    fuzzing::check(!decoded.value().warnings.empty() && isUtf8Warning(decoded.value().warnings.front()),
                   "a rewritten catalogue is not valid UTF-8 where the catalogue was");
  }
  fuzzing::check(rewrittenMessages.size() == messages.size(), "a rewritten catalogue has another length");
  for (std::size_t i = 0; i < rewrittenMessages.size(); ++i) {
    fuzzing::check(sameEntry(rewrittenMessages[i], messages[i]), "a rewritten catalogue entry differs");
  }
  return 0;
}
