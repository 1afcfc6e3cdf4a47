/*
 * Collects findings in order and turns them into report lines. AddOn creates entries without a
 * position, Merge joins the lists of separate steps, and IsFatal tells whether an error is among
 * them. Report::String prints through Entry::String, which hands its fields to EntryText.
 */
#include "context/report/report.hpp"

#include <iterator>

namespace sorrel::context {

// The constexpr constructor makes these constant-initialized, so other static objects can use them
// during startup. IsFatal and String depend on the numbers.
const Kind Kind::Error(0);
const Kind Kind::Warn(1);
const Kind Kind::Info(2);

std::string Kind::String() const {
  switch (value_) {
    case 0:
      return "error";
    case 1:
      return "warning";
    case 2:
      return "info";
    default:
      return "unknown severity";
  }
}

std::pair<int64_t, int64_t> Marker::Start() const {
  if (!StartP) return {0, 0};
  return {StartP->Line, StartP->Column};
}

std::pair<int64_t, int64_t> Marker::End() const {
  if (!EndP) return {0, 0};
  return {EndP->Line, EndP->Column};
}

std::string Marker::String() const {
  if (!StartP) return "";
  return "line " + std::to_string(StartP->Line) + " col " + std::to_string(StartP->Column);
}

std::string EntryText(const Kind& kind, std::string_view path, const Marker& marker,
                      std::string_view message) {
  std::string text = kind.String();
  if (marker.StartP || !path.empty()) {
    text += " at ";
    text += path;
    if (marker.StartP) {
      if (!path.empty()) text += ", ";
      text += marker.String();
    }
  }
  text += ": ";
  text += message;
  return text;
}

std::string Entry::String() const {
  // A root path would print as "$", so it is passed as "" and left out of the line.
  return EntryText(kind, Context.Len() != 0 ? Context.String() : std::string(), marker, Message);
}

void Report::AddOn(const ContextPath& path, const Status& error, Kind kind) {
  if (!error) return;
  Entries.push_back(Entry{kind, error->text, path, Marker{}});
}

void Report::Merge(const Report& other) {
  if (&other == this) {
    // Inserting a vector's own range into itself is undefined (the range
    // moves when the vector grows): copy the entries by index instead.
    const size_t n = Entries.size();
    // One reservation covers both halves, and n stays fixed while the list grows, which ends the
    // loop.
    Entries.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) Entries.push_back(Entries[i]);
    return;
  }
  Entries.insert(Entries.end(), other.Entries.begin(), other.Entries.end());
}

void Report::Merge(Report&& other) {
  if (&other == this) {
    // Moving a report's entries into itself appends a copy of them.
    Merge(static_cast<const Report&>(other));
    return;
  }
  // With nothing to keep, the whole vector is taken over instead of moving entries one by one.
  if (Entries.empty()) {
    Entries = std::move(other.Entries);
    return;
  }
  // Here `other` keeps its number of entries, but their contents are moved from.
  Entries.insert(Entries.end(), std::make_move_iterator(other.Entries.begin()),
                 std::make_move_iterator(other.Entries.end()));
}

bool Report::IsFatal() const {
  for (const Entry& e : Entries) {
    if (e.kind.IsFatal()) return true;
  }
  return false;
}

std::string Report::String() const {
  std::string s;
  for (const Entry& e : Entries) {
    s += e.String();
    s.push_back('\n');
  }
  return s;
}

}  // namespace sorrel::context
