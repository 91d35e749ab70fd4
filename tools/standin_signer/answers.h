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
//   "pingPayload": text  the payload of that ping instead of "hello"
//   "repeat": n        the reply is its text n times over (large replies from
//                      small requests)
//   "extra": text      send this as one more message after the reply; with a
//                      reply in one message and frame, both frames go out in
//                      one write, so that they arrive together
//   "extraRepeat": n   the extra message is its text n times over
//   "twice": true      answer twice: the extra message is the reply itself
//   "extraApart": true   send the extra message in a write of its own, right
//                      after the reply's
//   "extraDelayMs": n  send the extra message n milliseconds after the reply,
//                      in a write of its own (what happens to pings meanwhile
//                      is the server's ping mode: see session.h)
//   "nagle": true      from this answer on, the connection's writes may be
//                      held back and joined (TCP_NODELAY off), as many
//                      servers write
//   "close": true      answer with a close frame (1000) instead
//   "drop": true       drop the TCP connection without a close frame instead
//   "noReply": true    answer nothing
//   "rawHex": hex      instead of the reply, write these bytes as they are on
//                      the TLS stream (hand-made frames); "close" or "drop"
//                      then apply as well
// and, for measuring clients on large replies that small requests ask for:
//   "signatureBytes": n  answer (whatever the command) with a sign response
//                        {"SignatureValue":..., "notAfterDateCertificate":...,
//                        "signature": base64 text that decodes to n bytes};
//                        the reply is made once per n and kept (n up to 1 GiB)
//   "frameBytes": k      send each message in frames of k bytes (the last one
//                        shorter); wins over "fragments"
// and, for golden files of signatures that change on every run:
//   "signingTime": true  the generated sign response holds "signingTime", the
//                        time of the answer (UTC, to the microsecond), and its
//                        signed document holds that time as well
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

/// What the reply is and how it goes out; the defaults send the generated
/// response as one text message.
struct Script {
  std::optional<std::string> reply;
  std::optional<std::size_t> signatureBytes;
  int delayMs = 0;
  int fragments = 1;
  std::size_t frameBytes = 0;  ///< 0: "fragments" decides.
  int messages = 1;
  bool binary = false;
  bool pingFirst = false;
  std::string pingPayload = "hello";
  std::optional<std::string> extra;
  bool twice = false;
  bool extraApart = false;
  int extraDelayMs = 0;
  bool nagle = false;
  bool close = false;
  bool drop = false;
  bool noReply = false;
  std::optional<std::string> raw;  ///< Decoded "rawHex".
  bool signingTime = false;
};

struct Answer {
  Script script;
  /// The text to send (the script's "reply" when it has one). Shared, because
  /// the large replies of "signatureBytes" are kept and sent many times.
  std::shared_ptr<const std::string> reply;
};

/// The answer to the payload of one request message. With `echo` (a key;
/// none when empty), a generated response carries the request's top-level
/// `echo` member as its own, as signers echo an id (a scripted "reply" and
/// the responses of "signatureBytes" do not). Safe to call from several
/// threads at once.
Answer answerRequest(std::string_view request, const std::string& echo = "");

}  // namespace standin
