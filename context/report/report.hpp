// Findings: `Report` is the ordered list of `Entry` values that every check and
// translation step produces. An entry has a severity (`Kind`), a message, the
// `ContextPath` it is about, and once correlated with the source, the
// `Marker` (line and column) of that place.
//
//   Report r;
//   r.AddOnError(path.Append("path"), Error("path not absolute"));
//   r.String();  // "error at $.storage.files.0.path, line 5 col 13: path not absolute\n"
//
// Nothing ever sorts or removes entries: order is the order of adding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/path/path.hpp"
#include "support/error.hpp"

namespace sorrel::context {

// Severity of an entry. Only errors are fatal.
class Kind {
 public:
  static const Kind Error;
  static const Kind Warn;
  static const Kind Info;

  constexpr explicit Kind(int value) : value_(value) {}
  bool IsFatal() const { return value_ == 0; }
  std::string String() const;
  int value() const { return value_; }
  bool operator==(const Kind&) const = default;

 private:
  int value_;
};

struct Pos {
  int64_t Index = 0;
  int64_t Line = 0;
  int64_t Column = 0;
  bool operator==(const Pos&) const = default;
};

struct Marker {
  std::optional<Pos> StartP;
  std::optional<Pos> EndP;

  // (line, column) of the start or end, or (0, 0) when absent.
  std::pair<int64_t, int64_t> Start() const;
  std::pair<int64_t, int64_t> End() const;
  // "line %d col %d" of the start, or "" without one.
  std::string String() const;
  const Marker& GetMarker() const { return *this; }
  bool operator==(const Marker&) const = default;
};

struct Entry {
  Kind kind = Kind::Error;
  std::string Message;
  ContextPath Context;
  Marker marker;
  // For an output finding at a place the translation recorded no source
  // for: the source place of the nearest enclosing output place it did.
  // Correlation takes the line and column from there when `Context` leads
  // no further than the document's root; the path printed stays `Context`.
  std::optional<ContextPath> Enclosing = std::nullopt;
  // A hint that tools able to show one put beside the message (an unused
  // key's likely meaning: "did you mean \"mode\"?"); the report line leaves
  // it out, so the report reads the same with or without it.
  std::string Note = {};

  std::string String() const;
  bool operator==(const Entry&) const = default;
};

// An entry's line from its parts: "<kind> at <path>, <marker>: <message>",
// leaving out the path when it is "" and the position when the marker has
// none. `Entry::String` is this over its own fields; a caller that keeps the
// path as text (the library's findings) gets the same line.
std::string EntryText(const Kind& kind, std::string_view path, const Marker& marker,
                      std::string_view message);

class Node;  // context/tree: the position tree reports are correlated with

class Report {
 public:
  std::vector<Entry> Entries;

  // Adds an entry when `error` is set; a Status without error adds nothing.
  void AddOn(const ContextPath& path, const Status& error, Kind kind);
  void AddOnError(const ContextPath& path, const Status& error) { AddOn(path, error, Kind::Error); }
  void AddOnWarn(const ContextPath& path, const Status& error) { AddOn(path, error, Kind::Warn); }
  void AddOnInfo(const ContextPath& path, const Status& error) { AddOn(path, error, Kind::Info); }
  // Appends all entries of `other` in their order. A report merged into
  // itself (either overload) gets a copy of its entries appended.
  void Merge(const Report& other);
  void Merge(Report&& other);
  bool IsFatal() const;
  bool empty() const { return Entries.empty(); }
  // Every entry's text followed by "\n"; "" for an empty report.
  std::string String() const;
};

}  // namespace sorrel::context
