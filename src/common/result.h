// Errors travel as values: a Status is either fine or carries a sentence a person can act on.
// Both must be looked at ([[nodiscard]]). Asking a success for its message, or a failure for its
// value, is a fault of the caller: it asserts in a debug build and is never undefined behaviour
// (an empty message; an exception for a missing value).
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace visograft {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Fail(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& message() const {
    assert(!ok() && "the message of a Status that is ok");
    static const std::string kNoMessage;
    return message_ ? *message_ : kNoMessage;
  }

 private:
  explicit Status(std::string message) : message_(std::move(message)) {}
  std::optional<std::string> message_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result Fail(std::string message) { return Result(Status::Fail(std::move(message))); }
  // A failure; a Status that is ok has no value to give and still makes a failure.
  Result(Status failure) : status_(std::move(failure)) {  // NOLINT
    assert(!status_.ok() && "a Result made from a Status that is ok");
    if (status_.ok()) status_ = Status::Fail("An operation ended without a result and without a reason.");
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return status_.message(); }
  // A failure has no value: std::bad_optional_access, after the assertion in a debug build.
  T& value() {
    assert(ok() && "the value of a failed Result");
    return value_.value();
  }
  const T& value() const {
    assert(ok() && "the value of a failed Result");
    return value_.value();
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace visograft
