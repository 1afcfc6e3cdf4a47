#include "config/util/pipeline.hpp"

#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "context/tree/tree.hpp"
#include "context/validate/validate.hpp"
#include "context/yaml/document.hpp"
#include "decode/root.hpp"
#include "encoding/json/json_tree.hpp"
#include "encoding/json/json_write.hpp"
#include "encoding/yaml/yaml_write.hpp"
#include "support/panic.hpp"

namespace sorrel::config::util {

using context::Entry;
using context::Report;
using record::ConstValueRef;

OperationTable::OperationTable(std::string_view root, const record::Rules& (*rules)(),
                               std::vector<Operation> ops)
    : root_(root), rules_(rules), ops_(std::move(ops)) {
  for (size_t i = 0; i < ops_.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (ops_[i].name == ops_[j].name) {
        Panic("operation " + std::string(ops_[i].name) + " of " + std::string(root_) +
              " is bound twice. This is a bug, please file a report");
      }
    }
  }
  for (const Operation& op : ops_) {
    if (!op.validated) continue;
    const Operation* partner = Find(std::string(op.name) + "Unvalidated");
    if (!partner || partner->validated || partner->output != op.output) {
      Panic("operation " + std::string(op.name) + " of " + std::string(root_) +
            " has no unvalidated partner " + std::string(op.name) +
            "Unvalidated of the same output. This is a bug, please file a report");
    }
  }
}

const Operation* OperationTable::Find(std::string_view name) const {
  for (const Operation& op : ops_) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

const Operation& OperationTable::Validated(std::string_view name) const {
  const Operation* op = Find(name);
  if (!op || !op->validated) {
    Panic(std::string(root_) + " has no validated operation " + std::string(name) +
          ". This is a bug, please file a report");
  }
  return *op;
}

namespace internal {
namespace {
thread_local HeldRoot* held_root = nullptr;
}  // namespace

HeldRoot::HeldRoot(OwnedRoot root, const record::TypeDesc* type)
    : root_(std::move(root)), type_(type), outer_(std::exchange(held_root, this)) {}

HeldRoot::~HeldRoot() { held_root = outer_; }

void HeldRoot::Release(const record::TypeDesc* type, const void* root) {
  if (HeldRoot* held = held_root; held && held->type_ == type && held->root_.get() == root) {
    held->root_.reset();
  }
}

}  // namespace internal

std::string SnakeCase(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back('_');
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

// The source of the deepest proper prefix of `path` that the set records.
std::optional<context::ContextPath> EnclosingSource(const context::ContextPath& path,
                                                    const translate::TranslationSet& set) {
  const translate::PathTable& table = set.Table();
  std::optional<translate::PathId> from = set.FromOf(translate::kRoot);
  translate::PathId at = translate::kRoot;
  for (size_t i = 0; i + 1 < path.Path.size(); ++i) {
    // A place that is no node can still have a source (a field kept in its
    // record's entry), but nothing below it can.
    if (std::optional<translate::PathId> f = set.FromOfChild(at, path.Path[i])) from = f;
    std::optional<translate::PathId> next = table.FindStep(at, path.Path[i]);
    if (!next) break;
    at = *next;
  }
  if (!from) return std::nullopt;
  return table.ToPath(*from, set.FromTag);
}

}  // namespace

std::vector<Entry> TranslateReportPaths(const std::vector<Entry>& entries,
                                        const translate::TranslationSet& set) {
  std::vector<Entry> out;
  out.reserve(entries.size());
  const translate::PathTable& table = set.Table();
  for (const Entry& e : entries) {
    Entry copy = e;
    std::optional<translate::PathId> from = set.FromOfPath(e.Context);
    if (from) {
      copy.Context = table.ToPath(*from, set.FromTag);
    } else {
      copy.Enclosing = EnclosingSource(e.Context, set);
      for (context::PathElement& step : copy.Context.Path) {
        if (auto* text = std::get_if<std::string>(&step)) *text = SnakeCase(*text);
      }
    }
    out.push_back(std::move(copy));
  }
  return out;
}

Report CheckForElidedFields(ConstValueRef value) {
  if (value.type->kind != record::TypeKind::Record) Panic("struct type required");
  Report r;
  for (const record::FieldDesc& f : value.type->Record().fields) {
    if (record::IsEmpty(ConstValueRef(&f.Type(), f.Get(value.ptr)))) continue;
    r.AddOnWarn(context::ContextPath("json", {std::string(f.json_key)}),
                Error(common::ErrFieldElidedInRaw));
  }
  return r;
}

namespace internal {

Report CheckSource(ConstValueRef root) {
  Report r;
  r.Entries = context::ValidateCustom(root, "yaml", context::DefaultValidator, context::ValidatesItself);
  return r;
}

namespace {
thread_local WriterBeside* installed_writer = nullptr;
}  // namespace

WriterBeside::WriterBeside(const record::TypeDesc* output, Write write)
    : output_(output), write_(std::move(write)), outer_(std::exchange(installed_writer, this)) {}

WriterBeside::~WriterBeside() {
  if (thread_.joinable()) thread_.join();
  installed_writer = outer_;
}

WriterBeside::Run::Run(ConstValueRef output) {
  WriterBeside* w = installed_writer;
  if (!w || w->output_ != output.type || w->thread_.joinable() || w->wrote_) return;
  try {
    w->thread_ = std::thread([w, output] {
      try {
        w->write_(output);
      } catch (...) {
        w->failure_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: written after the check
  }
  writer_ = w;
}

WriterBeside::Run::~Run() {
  if (writer_) writer_->thread_.join();
}

void WriterBeside::Run::Wait() {
  WriterBeside* w = std::exchange(writer_, nullptr);
  if (!w) return;
  w->thread_.join();
  if (w->failure_) std::rethrow_exception(std::exchange(w->failure_, nullptr));
  w->wrote_ = true;
}

bool CheckOutput(ConstValueRef output, const translate::TranslationSet& set,
                 const record::Rules& rules, bool debug, Report& report) {
  if (debug) {
    std::string text = set.String();
    if (Status missing = set.DebugVerifyCoverage(output)) text += "\n" + missing->text;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  for (Entry& e : TranslateReportPaths(context::ValidateConfig(output, "json", rules), set)) {
    report.Entries.push_back(std::move(e));
  }
  return !report.IsFatal();
}

common::BytesResult RunBytes(const common::Source& input, const record::TypeDesc& root_type,
                             const Operation& validated,
                             const common::TranslateBytesOptions& options, Form form) {
  auto fail = [](Report report, Error error) {
    return common::BytesResult{"", std::move(report), std::move(error)};
  };
  // The node table serves the decoding and the places of the unused keys
  // only, so it is freed as soon as those are placed: the dispatch hands
  // over the one it read the header from, and called on bytes alone the
  // pipeline loads them the same way. Findings made later are placed by
  // loading the bytes again, which a clean run never does. The records'
  // texts lie in the input or the arena, never in the table; a table
  // loaded again for placing keeps its texts to itself.
  auto reload = [&input] {
    context::yaml::LoadOptions own = common::kSourceLoad;
    own.pool = context::yaml::Pool::kOwn;
    return context::yaml::Document::Load(input.bytes, own);
  };
  Result<decode::DecodedRoot> read = [&]() -> Result<decode::DecodedRoot> {
    Result<context::yaml::Document> doc =
        input.document ? Result<context::yaml::Document>(std::move(*input.document))
                       : context::yaml::Document::Load(input.bytes, common::kSourceLoad);
    if (!doc) return doc.error();
    return decode::DecodeRoot(
        *doc, root_type, {.strict = options.Strict, .newer = input.newer, .share_input = true});
  }();  // the table is gone from here on
  if (!read) return fail({}, read.error());
  Report report = std::move(read->unused);  // starts with the keys the decoding passed over
  if (report.IsFatal()) return fail(std::move(report), Error(common::ErrSourceInvalid));

  Report translated;
  Status error, written;
  std::string output;
  auto write = [&](ConstValueRef config) {
    if (form == Form::kJSON) {
      output = encoding::WriteJSON(config, options.Pretty, input.bytes.size());
    } else if (Result<std::string> yaml = WriteYAMLOutput(config)) {
      output = std::move(*yaml);
    } else {
      written = yaml.error();
    }
  };
  // A thread costs more than the writing of a small output.
  std::optional<WriterBeside> beside;
  if (input.bytes.size() >= kWriteBesideBytes) beside.emplace(validated.output, write);
  // The operation frees the source records once they are translated.
  validated.run(std::move(read->value), options, translated, error, [&](ConstValueRef config) {
    // Serialised while the output lives; a fatal report leaves it unwritten.
    if (report.IsFatal() || translated.IsFatal()) return;
    if (!beside || !beside->wrote()) write(config);
  });
  context::CorrelateReloaded(translated, reload);
  report.Merge(std::move(translated));
  if (error) return fail(std::move(report), std::move(*error));
  if (report.IsFatal()) return fail(std::move(report), Error(common::ErrSourceInvalid));
  if (written) return fail(std::move(report), std::move(*written));
  return common::BytesResult{std::move(output), std::move(report), std::nullopt};
}

Result<std::string> WriteYAMLOutput(ConstValueRef output) {
  // The tree of the JSON form holds exactly what the JSON would, integers
  // digit for digit, without writing and reading the JSON text.
  const Result<encoding::Tree> built = encoding::JSONTree(output);
  if (!built) return Error("YAML writer error: " + built.error().text);
  const encoding::Tree& tree = *built;
  constexpr std::string_view kGenerated = "# Generated by Sorrel; do not edit\n";
  std::string out;
  // More than the document takes (its texts, and a node's 16 bytes cover the
  // punctuation and indentation around it), so that it is written without
  // moving; pages reserved and never written cost nothing.
  out.reserve(kGenerated.size() + tree.MemoryBytes());
  out.append(kGenerated);
  if (Status e = encoding::AppendYAML(out, tree.root())) return *e;
  // The comment line opens the output, so only its end has line breaks to trim.
  while (out.ends_with('\n')) out.pop_back();
  return out;
}

}  // namespace internal

}  // namespace sorrel::config::util
