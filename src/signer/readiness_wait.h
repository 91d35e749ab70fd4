// The readiness wait of background mode: holds the run until the signer's
// WebSocket endpoint accepts one complete connection, trying a fixed number of
// times with a fixed pause after every attempt.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "signer/launcher.h"

namespace signer {

/// One readiness attempt against an address: ok when a connection opened.
using ReadinessProbe = std::function<common::Status(const std::string& serverURL)>;
/// Pauses the run (std::this_thread::sleep_for, unless a test replaces it).
using Pause = std::function<void(std::chrono::milliseconds)>;
/// Whether the signer we started has ended: the run's fatal message if so.
using EndCheck = std::function<std::optional<std::string>()>;

/// Prints the waiting line, then tries `probe` up to `attempts` times with
/// `pause` after every attempt, the successful one included (after the ready
/// line). Returns the run's fatal message when `serverURL` does not parse (no
/// attempt made), an attempt found the signer's certificate untrusted (at
/// once: the signer is up), every attempt failed (naming the last attempt's
/// failure), or `ended` reports the signer gone: it is asked after every
/// failed attempt and every pause, the pause after the success included.
common::Status waitUntilReady(const std::string& serverURL, int attempts, std::chrono::milliseconds pause,
                              const ReadinessProbe& probe, const Pause& sleep = {},
                              const EndCheck& ended = {});

/// "Divoverod exited before it was ready (HOW); its output is in WHERE" when
/// `signer`'s process has ended, naming its log file (or the console).
std::optional<std::string> signerEnded(SignerProcess& signer);

/// Waits for the signer at `serverURL`: 30 attempts of a real readiness probe,
/// 1 second apart. Ends the run as a fatal error when the signer never answers
/// or `signer`'s process ends first.
void waitForDivoverod(const std::string& serverURL, SignerProcess& signer);

}  // namespace signer
