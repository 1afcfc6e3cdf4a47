// The generic validator: one walk over any record tree that visits every
// value with its ContextPath and applies a check function to it.
//
//   Report r;
//   r.Entries = ValidateCustom(record::Ref(config), "json", ValidateDups);
//
// Two check functions run on the walk: DefaultValidator (each record's and
// named text kind's own Validate; DefaultValidatorFor hands them the rules of
// a schema version) and ValidateDups (repeated identities in lists of the
// output config). Source keys that no field reads are found while decoding
// (decode::DecodeOptions::unused).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"

namespace sorrel::context {

using CheckFn = std::function<Report(record::ConstValueRef value, const ContextPath& path)>;

// Walks `root` with paths tagged `tag` and returns every entry in walk
// order: a value's own findings, then its first field and all below it, then
// the second, and so on. An absent root yields nothing.
std::vector<Entry> ValidateCustom(record::ConstValueRef root, const std::string& tag,
                                  const CheckFn& check);

// Which kinds a check can say anything about. Given one, the walk calls the
// check only on values of those kinds and skips every value below which no
// such kind can occur; the entries are the same, the walk much shorter.
using Interest = bool (*)(const record::TypeDesc& type);
std::vector<Entry> ValidateCustom(record::ConstValueRef root, const std::string& tag,
                                  const CheckFn& check, Interest interest);

// Several checks in one walk, each with its interest (which may be null):
// for each check the entries its own walk would give, in the same order.
struct Check {
  CheckFn fn;
  Interest interest = nullptr;
};
std::vector<std::vector<Entry>> ValidateEach(record::ConstValueRef root, const std::string& tag,
                                             const std::vector<Check>& checks);

template <typename T>
Report ValidateWith(const T& root, const std::string& tag, const CheckFn& check,
                    Interest interest = nullptr) {
  Report r;
  r.Entries = ValidateCustom(record::Ref(root), tag, check, interest);
  return r;
}

// The interests of the checks below: kinds with a Validate of their own,
// records holding lists, records.
bool ValidatesItself(const record::TypeDesc& type);
bool HoldsLists(const record::TypeDesc& type);
bool IsRecord(const record::TypeDesc& type);

// Each value's own Validate. Records whose checks depend on the schema
// version need that version's rules: walk them with DefaultValidatorFor.
Report DefaultValidator(record::ConstValueRef value, const ContextPath& path);
// DefaultValidator with the rules of one schema version handed to every
// Validate that takes them. `rules` must outlive the returned function.
CheckFn DefaultValidatorFor(const record::Rules& rules);
Report ValidateDups(record::ConstValueRef value, const ContextPath& path);

// The checks of a finished config, in one walk: the duplicate check's
// entries, then those of every value's own check under `rules`, as if
// walked apart. Sorrel's output gets them, and so does a config read to be
// checked.
std::vector<Entry> ValidateConfig(record::ConstValueRef config, const std::string& tag,
                                  const record::Rules& rules);

}  // namespace sorrel::context
