// Error values shared by every module.
//
// Calls that can fail return an `Error` (a plain message text) instead of
// throwing: `Status` is "no error or one error", `Result<T>` is "a value or an
// error". Findings about a document are never errors; they are report entries.
//
//   Result<Version> v = NewVersion("1.4.0");
//   if (!v) return v.error();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sorrel {

// One problem of a document at one place, for a caller that shows each on
// its own (an editor, a linter). The error's text already says all of them;
// these are the same problems taken apart.
struct Problem {
  int64_t line = 0;    // from 1; 0 when the problem has no place
  int64_t column = 0;  // from 1, in characters; 0 likewise
  std::string path;    // "$.storage.files.0.mode", or "" when unknown
  std::string message; // the problem without its place
  bool operator==(const Problem&) const = default;
};

struct Error {
  std::string text;
  // The problems behind `text`, in document order, when whoever raised the
  // error located them; empty otherwise.
  std::vector<Problem> problems;

  explicit Error(std::string t) : text(std::move(t)) {}
  // From a message constant (std::string_view) or a literal, without
  // spelling the conversion at every raise.
  explicit Error(std::string_view t) : text(t) {}
  explicit Error(const char* t) : text(t) {}
  bool operator==(const Error&) const = default;
};

// No value means success.
using Status = std::optional<Error>;

template <typename T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  const Error& error() const { return std::get<1>(v_); }
  // The error as a Status: empty on success.
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace sorrel
