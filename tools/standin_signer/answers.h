// What the stand-in signer answers to one request message.
//
// A request is a JSON object. Its "command" and "type" choose a generated
// response in the shape the real signer gives; its optional "standin" member
// (an object) scripts how and whether that response goes out, which is how
// tests make the signer misbehave:
//   "reply": text      send exactly this text instead of the generated response
//   "delayMs": n       wait n milliseconds first
//   "fragments": n     send each message in n frames
//   "messages": n      split the reply's bytes over n messages
//   "binary": true     send binary messages instead of text ones
//   "pingFirst": true  send a ping with payload "hello" before the reply
//   "extra": text      send this as one more message after the reply; with a
//                      reply in one message and frame, both frames go out in
//                      one write, so that they arrive together
//   "close": true      answer with a close frame (1000) instead
//   "drop": true       drop the TCP connection without a close frame instead
//   "noReply": true    answer nothing
//   "rawHex": hex      instead of the reply, write these bytes as they are on
//                      the TLS stream (hand-made frames); "close" or "drop"
//                      then apply as well
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

/// How the reply goes out; the defaults send it as one text message.
struct Script {
  std::optional<std::string> reply;
  int delayMs = 0;
  int fragments = 1;
  int messages = 1;
  bool binary = false;
  bool pingFirst = false;
  std::optional<std::string> extra;
  bool close = false;
  bool drop = false;
  bool noReply = false;
  std::optional<std::string> raw;  ///< Decoded "rawHex".
};

struct Answer {
  Script script;
  std::string reply;  ///< The text to send (the script's "reply" when it has one).
};

/// The answer to the payload of one request message.
Answer answerRequest(std::string_view request);

}  // namespace standin
