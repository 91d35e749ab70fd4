// Failures as values.
//
// Every fallible operation returns a Status (no value) or a Result<T>
// (a value or an Error). The Error carries the message the user will read,
// built where the failure is known, and a kind that callers branch on.
// Nothing in this code base lets an exception escape a module.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace common {

/// What kind of failure an Error reports; callers branch on this, never on text.
enum class ErrorKind {
  kGeneral,     ///< Any failure with no special handling.
  kTimeout,     ///< A deadline set on the signer connection passed.
  kConnection,  ///< The signer connection failed or ended; it is no longer usable.
  kNotFound,    ///< A file or directory on the path does not exist.
  kRefused,     ///< Nothing accepted a connection at the signer's address.
  kUntrusted,   ///< The signer's certificate did not verify.
  kOutOfMemory, ///< An allocation failed while building a value.
};

/// A failure: the text shown to the user and its kind.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kGeneral;
};

/// Outcome of an operation without a value: ok, or an Error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  static Status Ok() { return Status(); }

  bool ok() const { return !error_.has_value(); }
  /// REQUIRES: !ok().
  const Error& error() const { return *error_; }
  /// REQUIRES: !ok().
  const std::string& message() const { return error_->message; }
  /// kGeneral when ok.
  ErrorKind kind() const { return error_ ? error_->kind : ErrorKind::kGeneral; }

 private:
  std::optional<Error> error_;
};

/// Outcome of an operation with a value: the value, or an Error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  /// REQUIRES: ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  /// REQUIRES: !ok().
  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return std::get<1>(state_).message; }
  ErrorKind kind() const { return ok() ? ErrorKind::kGeneral : error().kind; }
  /// The failure as a Status (ok when this holds a value).
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace common
