// The translation pipeline every variant version runs through: decode the
// document into the variant's root record, check it, translate it while
// recording where each output place came from, check the output, carry the
// output's findings back to the source, give every finding its line and
// column, and serialise.
//
// A variant's root record declares its operations and binds them by name
// (operations.hpp):
//
//   struct Config : base::v0_5_exp::Config {
//     util::Unvalidated<plinth::Config> ToPlinth3_4Unvalidated(const common::TranslateOptions&) const;
//     util::Validated<plinth::Config> ToPlinth3_4(const common::TranslateOptions& o) const {
//       return util::Translate(*this, &Config::ToPlinth3_4Unvalidated, o);
//     }
//     SORREL_RECORD(Config);
//   };
//   SORREL_OPERATIONS(Config, plinth::ValidationRules,
//                     SORREL_OPERATION(ToPlinth3_4Unvalidated), SORREL_OPERATION(ToPlinth3_4))
//
//   RegisterTranslator("skua", "1.5.0-experimental", util::TranslateBytes<Config>("ToPlinth3_4"));
//
// The report's order is fixed: unused keys, source checks, translation,
// duplicates in the output, output checks.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"
#include "translate/set.hpp"

namespace sorrel::config::util {

// Output findings carried back to the source: an entry whose path the set
// translates gets the source path; any other keeps its output path with its
// texts in snake case ("httpHeaders" becomes "http_headers"), which names
// the same place in the source wherever the keys correspond, and gets as
// `Enclosing` the source of the nearest enclosing place the set records,
// for correlation to fall back on where that path finds nothing but the
// document's root.
std::vector<context::Entry> TranslateReportPaths(const std::vector<context::Entry>& entries,
                                                 const translate::TranslationSet& set);
std::string SnakeCase(std::string_view text);

// Raw mode: a warning for each field of `record` that is set, since the
// bare output has no place for it. `record` must be a record.
context::Report CheckForElidedFields(record::ConstValueRef record);

namespace internal {

// The body of Translate after the unvalidated operation: the debug
// print-out and the output checks, appended to `report`. True when the
// output passed.
bool CheckOutput(record::ConstValueRef output, const translate::TranslationSet& set,
                 const record::Rules& rules, bool debug, context::Report& report);
context::Report CheckSource(record::ConstValueRef root);

// The output written on a second thread while the output check runs over
// the same records: both only read them, and the write of a large output
// takes about as long as its check. RunBytes installs one on its thread for
// the operation's output kind; the validated Translate starts it on the
// output it is about to check and waits for it before the output moves on.
// A check that fails leaves what was written unused. Where no thread can be
// started, nothing is written beside and the output is written afterwards.
inline constexpr size_t kWriteBesideBytes = 64 * 1024;  // inputs from this size on
class WriterBeside {
 public:
  using Write = std::function<void(record::ConstValueRef)>;
  WriterBeside(const record::TypeDesc* output, Write write);
  ~WriterBeside();
  WriterBeside(const WriterBeside&) = delete;
  WriterBeside& operator=(const WriterBeside&) = delete;

  // Whether the write ran (and finished) beside the check.
  bool wrote() const { return wrote_; }

  // A run of the writer installed for `output`'s kind, started on it; it
  // ends, waiting for the writer, with Wait or at the latest when it goes.
  class Run {
   public:
    explicit Run(record::ConstValueRef output);
    // Waits without handing on the writer's failure: a destructor may run
    // while another is on its way.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Waits for the writer; its failure (an allocation's) is the caller's.
    void Wait();

   private:
    WriterBeside* writer_ = nullptr;
  };

 private:
  const record::TypeDesc* output_;
  Write write_;
  std::thread thread_;
  std::exception_ptr failure_;
  bool wrote_ = false;
  WriterBeside* outer_;
};

// How RunBytes writes the output: JSON, or the JSON form's tree as YAML
// behind the generated-by line.
enum class Form { kJSON, kYAML };

common::BytesResult RunBytes(const common::Source& input, const record::TypeDesc& root,
                             const Operation& validated, const common::TranslateBytesOptions& options,
                             Form form);
// The YAML form of an output: the generated-by line, then the tree of its
// JSON form, trimmed of final line breaks.
Result<std::string> WriteYAMLOutput(record::ConstValueRef output);

}  // namespace internal

// The validated operation: checks the source, runs the unvalidated
// operation, checks the output. The unvalidated operation must be the
// root's own, not one it inherits from a record it embeds. A root that a
// pipeline run holds is freed once the output exists, so a validated
// operation is just `return util::Translate(*this, ...)`, reading nothing
// of `*this` afterwards.
template <typename Root, typename Class, typename Out>
Validated<Out> Translate(const Root& root,
                         Unvalidated<Out> (Class::*unvalidated)(const common::TranslateOptions&) const,
                         const common::TranslateOptions& options) {
  static_assert(std::is_same_v<Root, Class>,
                "the unvalidated operation is inherited from an embedded record: a variant runs "
                "operations of its own");
  Validated<Out> result;
  result.report = internal::CheckSource(record::Ref(root));
  if (result.report.IsFatal()) {
    result.error = Error(common::ErrSourceInvalid);
    return result;
  }
  Unvalidated<Out> translated = (root.*unvalidated)(options);
  internal::HeldRoot::Release(record::TypeOf<Root>(), &root);  // `root` may be gone from here on
  result.report.Merge(std::move(translated.report));
  if (result.report.IsFatal()) {
    result.error = Error(common::ErrSourceInvalid);
    return result;
  }
  const record::Rules& rules = OperationsOfRoot<Root>().rules();
  internal::WriterBeside::Run beside(record::Ref(translated.config));
  const bool passed = internal::CheckOutput(record::Ref(translated.config), translated.set, rules,
                                            options.DebugPrintTranslations, result.report);
  beside.Wait();  // before the output moves
  if (!passed) {
    result.error = Error(common::ErrGeneratedInvalid);
    return result;
  }
  result.config = std::move(translated.config);
  return result;
}

// The registered translator that runs the validated operation `name` of
// `Root` on a document and writes its output as JSON; the YAML form writes
// the value tree of that JSON as YAML behind the generated-by line. Binding happens
// at registration: a name that is not a validated operation of the root,
// or one without its unvalidated partner, stops the program there.
template <typename Root>
common::VariantTranslator TranslateBytes(std::string_view name) {
  const Operation& op = BoundOperation<Root>(name);
  return [&op](const common::Source& input, const common::TranslateBytesOptions& options) {
    return internal::RunBytes(input, *record::TypeOf<Root>(), op, options, internal::Form::kJSON);
  };
}

template <typename Root>
common::VariantTranslator TranslateBytesYAML(std::string_view name) {
  const Operation& op = BoundOperation<Root>(name);
  return [&op](const common::Source& input, const common::TranslateBytesOptions& options) {
    return internal::RunBytes(input, *record::TypeOf<Root>(), op, options, internal::Form::kYAML);
  };
}

}  // namespace sorrel::config::util
