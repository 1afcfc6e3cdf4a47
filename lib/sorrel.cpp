// The public API over config::TranslateBytes: the program's options in, its
// output, report and error line out, in plain standard types.
#include "sorrel/sorrel.hpp"

#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "config/config.hpp"
#include "internal/version/version.hpp"
#include "plinth/config/check/check.hpp"

namespace sorrel {
namespace {

Severity SeverityOf(const context::Kind& kind) {
  if (kind == context::Kind::Warn) return Severity::Warning;
  if (kind == context::Kind::Info) return Severity::Info;
  return Severity::Error;
}

const context::Kind& KindOf(Severity severity) {
  if (severity == Severity::Warning) return context::Kind::Warn;
  if (severity == Severity::Info) return context::Kind::Info;
  return context::Kind::Error;
}

Finding FindingOf(context::Entry&& entry) {
  Finding f;
  f.kind = SeverityOf(entry.kind);
  f.message = std::move(entry.Message);
  // A path of no steps names no place: the report line leaves it out, and so
  // does the finding.
  if (entry.Context.Len() != 0) f.path = entry.Context.String();
  if (entry.marker.StartP) std::tie(f.line, f.column) = entry.marker.Start();
  f.note = std::move(entry.Note);
  return f;
}

Finding FindingOf(Problem&& problem) {
  Finding f;
  f.kind = Severity::Error;
  f.message = std::move(problem.message);
  f.path = std::move(problem.path);
  f.line = problem.line;
  f.column = problem.column;
  return f;
}

}  // namespace

std::string Finding::String() const {
  // The program's own line, from the parts a finding keeps.
  context::Marker marker;
  if (line != 0) marker.StartP = context::Pos{.Line = line, .Column = column};
  return context::EntryText(KindOf(kind), path, marker, message);
}

std::string Translation::Report() const {
  std::string text;
  for (const Finding& f : findings) {
    text += f.String();
    text += '\n';
  }
  return text;
}

namespace {

Translation Translated(std::string_view input, const Options& options) {
  config::common::TranslateBytesOptions o;
  o.FilesDir = options.files_dir;
  o.Strict = options.strict;
  o.Pretty = options.pretty;
  o.Raw = options.raw;
  config::common::BytesResult r = config::TranslateBytes(input, o);

  Translation t;
  t.findings.reserve(r.report.Entries.size());
  for (context::Entry& e : r.report.Entries) t.findings.push_back(FindingOf(std::move(e)));
  if (r.error) {
    t.error = std::move(r.error->text);
    t.problems.reserve(r.error->problems.size());
    for (Problem& p : r.error->problems) t.problems.push_back(FindingOf(std::move(p)));
  } else {
    t.output = std::move(r.output);
    t.output += '\n';
  }
  return t;
}

// Running out of memory is the error "out of memory": the translation
// turns it into its error itself; this covers the rest, such as the
// findings handed over afterwards.
template <typename Run>
Translation Guarded(Run run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Translation t;
  t.error = config::common::ErrOutOfMemory;
  return t;
}

Translation Checked(std::string_view json, const Options& options) {
  Result<context::Report> r = plinth::check::Check(json, {.strict = options.strict});
  Translation t;
  if (!r) {
    t.error = r.error().text;
    for (const Problem& p : r.error().problems) t.problems.push_back(FindingOf(Problem(p)));
    return t;
  }
  if (r->IsFatal()) t.error = plinth::check::kErrConfigInvalid;
  t.findings.reserve(r->Entries.size());
  for (context::Entry& e : r->Entries) t.findings.push_back(FindingOf(std::move(e)));
  return t;
}

}  // namespace

Translation Translate(std::string_view input, const Options& options) {
  return Guarded([&] { return Translated(input, options); });
}

Translation CheckPlinth(std::string_view json, const Options& options) {
  return Guarded([&] { return Checked(json, options); });
}

std::string_view Version() { return internal::version::Raw; }

}  // namespace sorrel
