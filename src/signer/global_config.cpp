/*
 * Reads the signer's JSON settings into a GlobalConfig by way of tables that pair each key with a
 * decoder. decodeRecord walks one object and hands each known value to its decoder, which for a
 * nested record calls decodeRecord again with that record's table. The decoders share one cursor,
 * and one that returns true has moved it past its value. A single value of the wrong type fails
 * the whole decoding, so loadGlobalConfig publishes only a complete record.
 */
#include "signer/global_config.h"

#include <array>

#include "json/document_cursor.h"
#include "logging/line_logger.h"
#include "platform/files.h"

namespace signer {

std::optional<GlobalConfig> globalConfig;

namespace {

using Token = json::DocumentCursor::Token;

/// A record field: its JSON key and how to decode the value at the cursor
/// into it (false on a value of the wrong type).
template <typename Record>
struct Field {
  std::string_view key;
  bool (*decode)(json::DocumentCursor&, Record&);
};

bool decodeText(json::DocumentCursor& cursor, std::string& field) {
  switch (cursor.peek()) {
    case Token::kNull:
      // The null is consumed although the field keeps its text; left unread, it would still be at
      // the cursor when the next member is asked for.
      cursor.skipLiteral();
      return true;
    case Token::kString:
      field = cursor.readString();
      return true;
    default:
      return false;
  }
}

bool decodeFlag(json::DocumentCursor& cursor, bool& field) {
  switch (cursor.peek()) {
    case Token::kNull:
      break;
    case Token::kTrue:
      field = true;
      break;
    case Token::kFalse:
      field = false;
      break;
    default:
      return false;
  }
  cursor.skipLiteral();
  return true;
}

/// The field a key names: the exact match first, else one equal ignoring case.
template <typename Record, std::size_t N>
const Field<Record>* findField(const std::array<Field<Record>, N>& fields, std::string_view key) {
  for (const Field<Record>& field : fields) {
    if (field.key == key) return &field;
  }
  // A second pass, so that an exact match further down the table wins over an earlier one that
  // differs in case. The key SENHA finds nothing above and gets the senha entry here.
  for (const Field<Record>& field : fields) {
    if (json::keyMatchesField(key, field.key)) return &field;
  }
  return nullptr;
}

/// Decodes an object (or null, which leaves `record` as it is) into `record`.
template <typename Record, std::size_t N>
bool decodeRecord(json::DocumentCursor& cursor, Record& record, const std::array<Field<Record>, N>& fields) {
  switch (cursor.peek()) {
    case Token::kNull:
      cursor.skipLiteral();
      return true;
    case Token::kObject:
      break;
    default:
      return false;
  }
  cursor.enterObject();
  std::string key;
  while (cursor.nextMember(key)) {
    // Keys already met are not recorded: one that comes again decodes over the same field, and a
    // repeated object fills in the same nested record.
    const Field<Record>* field = findField(fields, key);
    if (field == nullptr) {
      cursor.skipValue();
    } else if (!field->decode(cursor, record)) {
      // The record may be half filled by now; decodeGlobalConfig drops it.
      return false;
    }
  }
  return true;
}

// The size must equal the number of rows, since a larger one would add a row with an empty key and
// a null decoder.
const std::array<Field<TimestampProvider>, 4> kProviderFields = {{
    {"clientId", [](json::DocumentCursor& c, TimestampProvider& r) { return decodeText(c, r.ClientID); }},
    {"clientSecret", [](json::DocumentCursor& c, TimestampProvider& r) { return decodeText(c, r.ClientSecret); }},
    {"tokenUrl", [](json::DocumentCursor& c, TimestampProvider& r) { return decodeText(c, r.TokenURL); }},
    {"stampUrl", [](json::DocumentCursor& c, TimestampProvider& r) { return decodeText(c, r.StampURL); }},
}};

const std::array<Field<A1Certificate>, 2> kCertificateFields = {{
    {"caminho", [](json::DocumentCursor& c, A1Certificate& r) { return decodeText(c, r.Caminho); }},
    {"senha", [](json::DocumentCursor& c, A1Certificate& r) { return decodeText(c, r.Senha); }},
}};

// These lambdas name kProviderFields, so that table has to be defined first.
const std::array<Field<TimestampServices>, 2> kServicesFields = {{
    {"wso2", [](json::DocumentCursor& c, TimestampServices& r) { return decodeRecord(c, r.Wso2, kProviderFields); }},
    {"plin", [](json::DocumentCursor& c, TimestampServices& r) { return decodeRecord(c, r.Plin, kProviderFields); }},
}};

const std::array<Field<GlobalConfig>, 3> kGlobalFields = {{
    {"guiHeadless", [](json::DocumentCursor& c, GlobalConfig& r) { return decodeFlag(c, r.GuiHeadless); }},
    {"certificadoA1",
     [](json::DocumentCursor& c, GlobalConfig& r) { return decodeRecord(c, r.CertificadoA1, kCertificateFields); }},
    {"carimboDeTempo",
     [](json::DocumentCursor& c, GlobalConfig& r) { return decodeRecord(c, r.CarimboDeTempo, kServicesFields); }},
}};

}  // namespace

std::optional<GlobalConfig> decodeGlobalConfig(std::string_view text) {
  json::DocumentCursor cursor(text);
  // The decoders report only wrong types, so the syntax is checked over the whole text before they
  // run.
  if (!cursor.validate().ok()) return std::nullopt;
  GlobalConfig config;
  if (!decodeRecord(cursor, config, kGlobalFields)) return std::nullopt;
  return config;
}

std::optional<GlobalConfig> loadGlobalConfig(const std::string& testConfigPath) {
  if (testConfigPath.empty()) return std::nullopt;
  common::Result<std::string> text = platform::readFile(testConfigPath);
  if (!text.ok()) return std::nullopt;
  std::optional<GlobalConfig> config = decodeGlobalConfig(text.value());
  if (!config) return std::nullopt;
  logging::printLine("Configuração global carregada de: " + testConfigPath);
  // Reached only after a full decode, so a failed load leaves the earlier value in place. The
  // caller gets a copy of its own.
  globalConfig = config;
  return config;
}

}  // namespace signer
