#include "answers.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace standin {
namespace {

constexpr const char* kNotAfter = "2035-12-31T23:59:59Z";

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  return out;
}

std::string xmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string wire(const json::Object& object) {
  std::string out;
  json::appendWireForm(out, json::MaybeObject(object));
  return out;
}

std::string errorReply(const std::string& message) { return wire({{"error", message}}); }

int count(const json::Value& value, int fallback) {
  if (value.kind() != json::Value::Kind::kDouble) return fallback;
  double n = value.asDouble();
  if (!std::isfinite(n)) return fallback;
  return static_cast<int>(std::clamp(n, 0.0, 1e6));
}

/// The bytes that hexadecimal text stands for; characters that are not hex digits are skipped.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

Script readScript(const json::Object& request) {
  Script script;
  auto member = request.find("standin");
  if (member == request.end() || !member->second.isObject()) return script;
  for (const auto& [key, value] : member->second.asObject()) {
    bool flag = value.isBool() && value.asBool();
    if (key == "reply" && value.isString()) script.reply = value.asString();
    if (key == "extra" && value.isString()) script.extra = value.asString();
    if (key == "delayMs") script.delayMs = count(value, 0);
    if (key == "fragments") script.fragments = std::max(1, count(value, 1));
    if (key == "messages") script.messages = std::max(1, count(value, 1));
    if (key == "binary") script.binary = flag;
    if (key == "pingFirst") script.pingFirst = flag;
    if (key == "close") script.close = flag;
    if (key == "drop") script.drop = flag;
    if (key == "noReply") script.noReply = flag;
    if (key == "rawHex" && value.isString()) script.raw = fromHex(value.asString());
  }
  return script;
}

/// The request's members other than the script, as the detailed log shows them.
std::string describeRequest(json::Object request) {
  request.erase("standin");
  std::string out;
  json::appendRendering(out, json::MaybeObject(std::move(request)));
  return out;
}

std::string signedPdf(const std::string& fields) {
  return "%PDF-1.4\n% signed by the stand-in signer\n% request: " + fields + "\n%%EOF\n";
}

std::string signedXml(const std::string& fields, int number) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<signed by=\"stand-in signer\" number=\"" +
         std::to_string(number) + "\">" + xmlEscaped(fields) + "</signed>\n";
}

std::string sign(const json::Object& request, const std::string& type) {
  std::string fields = describeRequest(request);
  json::Object response;
  if (type == "pdf") {
    response["signature"] = base64(signedPdf(fields));
  } else if (type == "xml") {
    response["signature"] = base64(signedXml(fields, 1));
  } else if (type == "text") {
    response["signature"] = "stand-in signature of " + fields;
  } else {
    response["signature"] = base64("stand-in signature of " + fields);
  }
  response["notAfterDateCertificate"] = kNotAfter;
  response["SignatureValue"] = base64("signature value of " + fields);
  return wire(response);
}

std::string signXmlList(const json::Object& request) {
  std::string fields = describeRequest(request);
  return wire({{"listOfSignatures", json::Array{signedXml(fields, 1), signedXml(fields, 2)}}});
}

std::string generate(const json::Object& request) {
  const json::MaybeObject maybe(request);
  const std::string* command = json::stringMember(maybe, "command");
  const std::string* type = json::stringMember(maybe, "type");
  auto canceled = request.find("actionCanceled");
  bool cancel = canceled != request.end() && canceled->second.isBool() && canceled->second.asBool();
  if (cancel || (command && *command == "cancel")) return wire({{"actionCanceled", true}});
  if (!command) return errorReply("missing command");
  if (*command == "sign") return sign(request, type ? *type : "");
  if (*command == "signxml" || *command == "signxmldsig") return signXmlList(request);
  return errorReply("Unknown command: " + *command);
}

}  // namespace

Answer answerRequest(std::string_view request) {
  Answer answer;
  auto parsed = json::readRequest(request);
  if (!parsed.ok()) {
    answer.reply = errorReply("invalid request");
  } else if (!parsed.value()) {
    answer.reply = errorReply("empty request");
  } else {
    answer.script = readScript(*parsed.value());
    answer.reply = generate(*parsed.value());
  }
  if (answer.script.reply) answer.reply = *answer.script.reply;
  return answer;
}

}  // namespace standin
