// The translation operations of a variant's root record, bound to their
// names.
//
// Every variant version is one root record with two operations per output:
// an unvalidated translation `XUnvalidated` (output, translation set,
// findings) and the validated `X` (output, findings, error). The dispatch
// finds them by name, and the names pair them. SORREL_OPERATIONS lists a
// root's operations once, next to the record; the table it makes is
// checked the first time it is used, which is at registration, before any
// document is read: each validated operation needs its unvalidated partner
// of the same output kind. An operation the root only inherits from a
// record it embeds does not compile, since a variant that embeds another
// must run its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/common/common.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"
#include "support/error.hpp"
#include "translate/set.hpp"

namespace sorrel::config::util {

template <typename Out>
struct Unvalidated {
  Out config;
  translate::TranslationSet set{"yaml", "json"};
  context::Report report;
};

template <typename Out>
struct Validated {
  Out config;  // the empty value when `error` is set
  context::Report report;
  Status error;
};

// A root record made by the record layer (TypeDesc::create), freed by its
// kind's destroy.
using OwnedRoot = std::unique_ptr<void, void (*)(void*)>;

struct Operation {
  std::string_view name;
  bool validated = false;
  const record::TypeDesc* output = nullptr;
  // Validated operations: runs on a root of the table's kind, which it
  // frees as soon as the output exists (see internal::HeldRoot), and,
  // unless it fails, hands its output to `emit` while the output lives.
  void (*run)(OwnedRoot root, const common::TranslateOptions& options, context::Report& report,
              Status& error, const std::function<void(record::ConstValueRef)>& emit) = nullptr;
};

class OperationTable {
 public:
  // `rules` gives the checks of the output's schema version.
  OperationTable(std::string_view root, const record::Rules& (*rules)(), std::vector<Operation> ops);

  const record::Rules& rules() const { return rules_(); }
  const Operation* Find(std::string_view name) const;
  // The validated operation of that name; anything else is a defect.
  const Operation& Validated(std::string_view name) const;

 private:
  std::string_view root_;
  const record::Rules& (*rules_)();
  std::vector<Operation> ops_;
};

namespace internal {

// The root a pipeline run hands its validated operation, held for the
// operation's call on this thread. Nothing reads the source records once
// the unvalidated operation has made the output and its translation set
// (not the output checks, the debug print-out, the writers nor the
// correlation), so Translate lets go of them there, through Release, and
// they never share the heap with the output's checks. A root held by
// anyone else, such as a caller of an operation itself, is never freed;
// nor is a record the root embeds, which may sit at the root's address.
class HeldRoot {
 public:
  HeldRoot(OwnedRoot root, const record::TypeDesc* type);
  HeldRoot(const HeldRoot&) = delete;
  HeldRoot& operator=(const HeldRoot&) = delete;
  ~HeldRoot();

  const void* get() const { return root_.get(); }
  // Frees the held root if it is `root`, of kind `type`.
  static void Release(const record::TypeDesc* type, const void* root);

 private:
  OwnedRoot root_;
  const record::TypeDesc* type_;
  HeldRoot* outer_;
};

template <typename M>
struct OperationTraits {
  static constexpr bool kShape = false;
};
template <typename C, typename Out>
struct OperationTraits<Unvalidated<Out> (C::*)(const common::TranslateOptions&) const> {
  static constexpr bool kShape = true;
  static constexpr bool kValidated = false;
  using Class = C;
  using Output = Out;
};
template <typename C, typename Out>
struct OperationTraits<Validated<Out> (C::*)(const common::TranslateOptions&) const> {
  static constexpr bool kShape = true;
  static constexpr bool kValidated = true;
  using Class = C;
  using Output = Out;
};

}  // namespace internal

template <typename Root, auto Member>
Operation BindOperation(std::string_view name) {
  using Traits = internal::OperationTraits<decltype(Member)>;
  static_assert(Traits::kShape,
                "an operation is util::Unvalidated<Out> or util::Validated<Out> "
                "Name(const common::TranslateOptions&) const");
  static_assert(std::is_same_v<typename Traits::Class, Root>,
                "the operation is inherited from an embedded record: a variant runs operations of "
                "its own");
  Operation op;
  op.name = name;
  op.validated = Traits::kValidated;
  op.output = record::TypeOf<typename Traits::Output>();
  if constexpr (Traits::kValidated) {
    op.run = [](OwnedRoot root, const common::TranslateOptions& options, context::Report& report,
                Status& error, const std::function<void(record::ConstValueRef)>& emit) {
      internal::HeldRoot held(std::move(root), record::TypeOf<Root>());
      auto result = (static_cast<const Root*>(held.get())->*Member)(options);
      report = std::move(result.report);
      error = std::move(result.error);
      if (!error) emit(record::Ref(result.config));
    };
  }
  return op;
}

// The operations table of a root kind, found through the root's namespace.
template <typename Root>
const OperationTable& OperationsOfRoot() {
  return OperationsOf(static_cast<const Root*>(nullptr));
}

template <typename Root>
const Operation& BoundOperation(std::string_view name) {
  return OperationsOfRoot<Root>().Validated(name);
}

}  // namespace sorrel::config::util

// SORREL_OPERATIONS(Root, RulesFunction, SORREL_OPERATION(Name)...), in the
// root's namespace after its description: its operations, and the function
// that gives its output's validation rules.
#define SORREL_OPERATIONS(Root, RulesFn, ...)                                                        \
  inline const ::sorrel::config::util::OperationTable& OperationsOf(const Root*) {             \
    using Self = Root;                                                                         \
    static const ::sorrel::config::util::OperationTable table(                                 \
        #Root, []() -> const ::sorrel::record::Rules& { return RulesFn(); }, {__VA_ARGS__});     \
    return table;                                                                              \
  }

#define SORREL_OPERATION(Name) ::sorrel::config::util::BindOperation<Self, &Self::Name>(#Name)
