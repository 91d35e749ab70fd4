/*
 * Turns the text of one request into the reply to send and the script for sending it.
 * answerRequest parses the request, reads its "standin" member into a Script, then picks one
 * source for the reply: scripted text, a large kept response, an error, or a response generated
 * from the command. Only the reply's text is settled here; delays, frames, closes and the like are
 * just recorded in the Script for the sender. The kept large responses are the state that calls
 * share and change, and a mutex guards them.
 */
#include "answers.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "real_signing.h"

namespace standin {
namespace {

constexpr const char* kNotAfter = "2035-12-31T23:59:59Z";
/// The largest "signatureBytes" and "frameBytes" taken; larger ones are cut to it.
constexpr double kMaxBytes = 1024.0 * 1024 * 1024;

// EVP_EncodeBlock ends its output with a NUL, hence the extra byte, which the resize then cuts
// off: 4 input bytes get a buffer of 9 and leave 8 characters.
std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  return out;
}

// Works character by character, so the ampersands it adds are not escaped again. Apostrophes stay
// as they are, which is fine in element content, where signedXml puts the text.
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

json::Object errorReply(const std::string& message) { return {{"error", message}}; }

// Anything but a finite number gives `fallback`. Numbers are cut to [0, 1000000] before the cast,
// which would be undefined for a double outside int's range, and lose their fraction: 2.9 gives 2
// and -5 gives 0.
int count(const json::Value& value, int fallback) {
  if (value.kind() != json::Value::Kind::kDouble) return fallback;
  double n = value.asDouble();
  if (!std::isfinite(n)) return fallback;
  return static_cast<int>(std::clamp(n, 0.0, 1e6));
}

/// `text` `times` times over.
std::string repeated(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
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
    // Skipping leaves a pending high digit in place, so "8 1" still makes the single byte 0x81.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  // A last digit without a partner is dropped: "810" gives just 0x81.
  return bytes;
}

/// A byte count: a number cut to [0, kMaxBytes], or `fallback` for anything else.
std::size_t byteCount(const json::Value& value, std::size_t fallback) {
  if (value.kind() != json::Value::Kind::kDouble) return fallback;
  double n = value.asDouble();
  if (!std::isfinite(n)) return fallback;
  return static_cast<std::size_t>(std::clamp(n, 0.0, kMaxBytes));
}

/// A 64-bit mix of `n` (splitmix64's finaliser): bytes that vary, made fast.
std::uint64_t mixed(std::uint64_t n) {
  // The 1 added keeps an `n` of 0 from mixing to 0, since the steps below map 0 to itself. The
  // multiplications wrap modulo 2^64, as unsigned arithmetic may.
  n = (n + 1) * 0x9E3779B97F4A7C15u;
  n = (n ^ (n >> 30)) * 0xBF58476D1CE4E5B9u;
  n = (n ^ (n >> 27)) * 0x94D049BB133111EBu;
  return n ^ (n >> 31);
}

/// Bytes [offset, offset + out.size()) of a large signed document: a PDF
/// header line, then bytes that vary.
void fillSignedBytes(std::size_t offset, std::string& out) {
  static const std::string header = "%PDF-1.4\n% signed by the stand-in signer\n";
  // Needed when `offset` is not a multiple of 8, as the loop makes a new word only at multiples of
  // 8.
  std::uint64_t word = mixed(offset / 8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t at = offset + i;
    if (at % 8 == 0) word = mixed(at / 8);
    // Each byte depends on its absolute position alone, so a document filled in pieces equals one
    // filled at once. Position 19 past the header, say, would take byte 3 of mixed(2).
    out[i] = at < header.size() ? header[at] : static_cast<char>(word >> (8 * (at % 8)));
  }
}

/// The sign response whose signature decodes to `size` bytes, in wire form.
std::string largeSignResponse(std::size_t size) {
  // The JSON is put together by hand, which works because neither base64 nor the date holds a
  // character that JSON must escape.
  const std::string head = "{\"SignatureValue\":\"" + base64("signature value of " + std::to_string(size) + " bytes") +
                           "\",\"notAfterDateCertificate\":\"" + kNotAfter + "\",\"signature\":\"";
  std::string reply;
  reply.reserve(head.size() + 4 * ((size + 2) / 3) + 2);
  reply += head;
  // Encoded in pieces of a multiple of 3 bytes, so that only the last one pads.
  constexpr std::size_t kPiece = 3 * 64 * 1024;
  std::string piece;
  for (std::size_t offset = 0; offset < size; offset += kPiece) {
    // A size of 200000 makes one piece of 196608 bytes and one of 3392; the latter leaves 2 bytes
    // over a multiple of 3, so the text ends in one "=". Size 0 skips the loop and gives an empty
    // signature.
    piece.resize(std::min(kPiece, size - offset));
    fillSignedBytes(offset, piece);
    reply += base64(piece);
  }
  reply += "\"}";
  return reply;
}

/// The response of largeSignResponse(size), made on the first request for
/// that size and kept for the next ones.
std::shared_ptr<const std::string> keptSignResponse(std::size_t size) {
  static std::mutex mutex;
  static std::map<std::size_t, std::shared_ptr<const std::string>> kept;
  // Held while the response is made as well, so that two requests for the same new size do not
  // both build it; requests for other sizes wait meanwhile.
  std::lock_guard<std::mutex> lock(mutex);
  // A reference to the map's own slot, null when the size is new, so that the assignment below
  // stores the response. Entries are not removed again.
  std::shared_ptr<const std::string>& reply = kept[size];
  if (!reply) reply = std::make_shared<const std::string>(largeSignResponse(size));
  return reply;
}

// Members with an unknown key or an unsuitable type do not fail the request: they leave a default
// or a fallback. A request without a "standin" object gets the default script.
Script readScript(const json::Object& request) {
  Script script;
  auto member = request.find("standin");
  if (member == request.end() || !member->second.isObject()) return script;
  // The repeat counts are held back until the loop is over, because the text they apply to may
  // come after them.
  int replyTimes = 1;
  int extraTimes = 1;
  for (const auto& [key, value] : member->second.asObject()) {
    // Only the JSON value true sets a flag; 1 or "true" counts as false.
    bool flag = value.isBool() && value.asBool();
    if (key == "reply" && value.isString()) script.reply = value.asString();
    if (key == "extra" && value.isString()) script.extra = value.asString();
    if (key == "delayMs") script.delayMs = count(value, 0);
    if (key == "extraDelayMs") script.extraDelayMs = count(value, 0);
    if (key == "extraApart") script.extraApart = flag;
    if (key == "nagle") script.nagle = flag;
    // At least 1, so that 0 or a negative number still means one whole message.
    if (key == "fragments") script.fragments = std::max(1, count(value, 1));
    if (key == "frameBytes") script.frameBytes = byteCount(value, 0);
    // The type is checked here because even a fallback of 0 would fill the optional, and a filled
    // one makes answerRequest send the large response.
    if (key == "signatureBytes" && value.kind() == json::Value::Kind::kDouble)
      script.signatureBytes = byteCount(value, 0);
    if (key == "messages") script.messages = std::max(1, count(value, 1));
    if (key == "binary") script.binary = flag;
    if (key == "pingFirst") script.pingFirst = flag;
    if (key == "close") script.close = flag;
    if (key == "drop") script.drop = flag;
    if (key == "noReply") script.noReply = flag;
    if (key == "signingTime") script.signingTime = flag;
    if (key == "rawHex" && value.isString()) script.raw = fromHex(value.asString());
    if (key == "pingPayload" && value.isString()) script.pingPayload = value.asString();
    if (key == "repeat") replyTimes = count(value, 1);
    if (key == "extraRepeat") extraTimes = count(value, 1);
    if (key == "twice") script.twice = flag;
  }
  // A count of 0 leaves an empty text, not an absent one, so the scripted reply still wins over a
  // generated response.
  if (script.reply && replyTimes != 1) script.reply = repeated(*script.reply, replyTimes);
  if (script.extra && extraTimes != 1) script.extra = repeated(*script.extra, extraTimes);
  return script;
}

/// The request's members other than the script, as the detailed log shows them.
std::string describeRequest(json::Object request) {
  // `request` is a copy, so the caller keeps its script. Without this, the way a reply is sent
  // would alter the content that is signed.
  request.erase("standin");
  std::string out;
  json::appendRendering(out, json::MaybeObject(std::move(request)));
  return out;
}

std::string signedPdf(const std::string& fields, const std::string& signedAt) {
  return "%PDF-1.4\n% signed by the stand-in signer\n" + (signedAt.empty() ? "" : "% signed at " + signedAt + "\n") +
         "% request: " + fields + "\n%%EOF\n";
}

/// Now, in UTC, as "2026-12-16T05:23:43.123456Z".
std::string timeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm utc{};
  // gmtime_r fills a local struct, whereas gmtime may share one buffer between the threads that
  // answer requests.
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char fraction[16];
  // Padded to six digits, so 42 microseconds read ".000042Z" and not ".42Z".
  std::snprintf(fraction, sizeof fraction, ".%06dZ", static_cast<int>(micros));
  return std::string(text) + fraction;
}

std::string signedXml(const std::string& fields, int number) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<signed by=\"stand-in signer\" number=\"" +
         std::to_string(number) + "\">" + xmlEscaped(fields) + "</signed>\n";
}

// The signature is built from the request's own members, so without real signing or a time stamp
// the same request gets the same response. Real signing, when on, is tried before the type is
// looked at here.
json::Object sign(const json::Object& request, const std::string& type, bool stampTime) {
  std::string fields = describeRequest(request);
  json::Object response;
  const std::string signedAt = stampTime ? timeNow() : "";
  if (stampTime) response["signingTime"] = signedAt;
  if (signsForReal()) {
    common::Result<RealSignature> real = realSignature(request, type, fields, signedXml(fields, 1));
    // The response begun above is dropped: a failed signature gives an error member and nothing
    // else.
    if (!real.ok()) return errorReply(real.message());
    // "!" is outside the base64 alphabet, so a strict decoder rejects the spoilt signature.
    response["signature"] = (real.value().spoilBase64 ? "!" : "") + base64(real.value().bytes);
  } else if (type == "pdf") {
    response["signature"] = base64(signedPdf(fields, signedAt));
  } else if (type == "xml") {
    response["signature"] = base64(signedXml(fields, 1));
  } else if (type == "text") {
    response["signature"] = "stand-in signature of " + fields;
  } else {
    // Also taken when the request has no type, which generate passes on as "".
    response["signature"] = base64("stand-in signature of " + fields);
  }
  response["notAfterDateCertificate"] = kNotAfter;
  response["SignatureValue"] = base64("signature value of " + fields);
  return response;
}

// Gives two documents that differ only in their number, so the list's order can be told. They go
// out as XML text, without the base64 that sign applies.
json::Object signXmlList(const json::Object& request) {
  std::string fields = describeRequest(request);
  if (signsForReal()) {
    common::Result<std::vector<std::string>> real = realXmlSignatures(request, {signedXml(fields, 1), signedXml(fields, 2)});
    if (!real.ok()) return errorReply(real.message());
    return {{"listOfSignatures", json::Array(real.value().begin(), real.value().end())}};
  }
  return {{"listOfSignatures", json::Array{signedXml(fields, 1), signedXml(fields, 2)}}};
}

json::Object generate(const json::Object& request, const Script& script) {
  const json::MaybeObject maybe(request);
  const std::string* command = json::stringMember(maybe, "command");
  const std::string* type = json::stringMember(maybe, "type");
  auto canceled = request.find("actionCanceled");
  bool cancel = canceled != request.end() && canceled->second.isBool() && canceled->second.asBool();
  // Comes before the check for a missing command, so {"actionCanceled": true} alone is a
  // cancellation and not an error.
  if (cancel || (command && *command == "cancel")) return {{"actionCanceled", true}};
  if (!command) return errorReply("missing command");
  if (*command == "sign") return sign(request, type ? *type : "", script.signingTime);
  if (*command == "signxml" || *command == "signxmldsig") return signXmlList(request);
  return errorReply("Unknown command: " + *command);
}

/// `response` in wire form, with the request's `echo` member copied in when it has one.
std::string generated(json::Object response, const json::Object& request, const std::string& echo) {
  if (!echo.empty()) {
    // Replaces a member of the same name in the response. With `echo` "id", a request holding
    // "id": 7 gets "id": 7 back, in error and cancel responses too.
    if (auto member = request.find(echo); member != request.end()) response[echo] = member->second;
  }
  return wire(response);
}

}  // namespace

Answer answerRequest(std::string_view request, const std::string& echo) {
  Answer answer;
  auto parsed = json::readRequest(request);
  if (parsed.ok() && parsed.value()) answer.script = readScript(*parsed.value());
  // The order of these branches is the precedence: scripted text beats "signatureBytes", and both
  // beat the command. A request that did not parse has the default script, so it falls through to
  // its error.
  if (answer.script.reply) {
    answer.reply = std::make_shared<const std::string>(*answer.script.reply);
  } else if (answer.script.signatureBytes) {
    answer.reply = keptSignResponse(*answer.script.signatureBytes);
  } else if (!parsed.ok()) {
    answer.reply = std::make_shared<const std::string>(wire(errorReply("invalid request")));
  } else if (!parsed.value()) {
    answer.reply = std::make_shared<const std::string>(wire(errorReply("empty request")));
  } else {
    const json::Object& object = *parsed.value();
    answer.reply = std::make_shared<const std::string>(generated(generate(object, answer.script), object, echo));
  }
  // Must follow the choice of the reply, which it copies. It replaces an "extra" text from the
  // script, repeats included.
  if (answer.script.twice) answer.script.extra = *answer.reply;
  return answer;
}

}  // namespace standin
