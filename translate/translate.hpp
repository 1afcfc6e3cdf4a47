// The generic translator: copies a Sorrel record tree into the Plinth record
// tree of the same shape, field by field, and records a translation for every
// place it fills.
//
//   Translator tr("yaml", "json", options);
//   tr.AddCustomTranslator(translateFile);   // where the two schemas differ
//   Frame top(set);                          // the root of `set`
//   MergeP2(tr, top, "kernel_arguments", in.KernelArguments, "kernelArguments", out.KernelArguments);
//   top.Add({"version"}, {"plinth", "version"});
//
// Records pair when their short kind names are equal and every source field
// (but those marked auto_skip) has an output field of the same declared name,
// directly or through an embedded record, whose kind pairs with it in turn;
// scalars pair with scalars of the same kind, optionals and lists with
// optionals and lists whose contents pair. What pairs is worked out once per
// pair of kinds and kept, so translating a value looks nothing up by name.
//
// A record's own place is recorded when any of its fields holds a value,
// auto_skip fields included: they are translated by hand elsewhere, but the
// record that holds them is still the user's (a storage section with only
// trees is the source of the output's storage).
//
// Custom translators take over for an exact pair of kinds (the first one
// registered wins). One is a function
//
//   void translateFile(const src::File& from, out::File& to, const Options& options, Frame& f);
//
// that writes its output in place and records its translations through the
// Frame it is given: `f` stands at the source value and the output value, so
// `f.Add({"contents", "inline"}, {"contents", "source"})` records a pair of
// places below them, and Prefixed/MergeP2 with `f` translate one field at a
// time into the caller's set. Nothing is shifted afterwards: paths are built
// where they end up. Its findings go into `f.report`, relative to its source
// value, and reach the caller's report re-based onto the source path.
//
// Translate() itself starts a fresh set and report at the empty paths, as the
// other helpers do when they are called without a Frame.
#pragma once

#include <any>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"
#include "translate/set.hpp"

namespace sorrel::translate {

// Where a translation stands: the set it adds to, and the places of the
// source value and of the output value being translated. A place need not
// be a node (see TranslationSet::OpenAt): its node is made when asked for.
class Frame {
 public:
  explicit Frame(TranslationSet& set, PathId from = kRoot, PathId to = kRoot)
      : Frame(set, Place{from, kSelf}, Place{to, kSelf}) {}
  Frame(TranslationSet& set, Place from, Place to) : set_(&set), from_(from), to_(to) {}

  TranslationSet& set() const { return *set_; }
  PathTable& table() const { return set_->Table(); }
  PathId from() const { return set_->NodeAt(from_); }
  PathId to() const { return set_->NodeAt(to_); }
  Place from_place() const { return from_; }
  Place to_place() const { return to_; }

  // The nodes of places below the source and the output value.
  PathId From(std::initializer_list<context::PathElement> steps) const;
  PathId To(std::initializer_list<context::PathElement> steps) const;

  // Records that the output place `to` below this frame came from the
  // source place `from` below it.
  void Add(std::initializer_list<context::PathElement> from,
           std::initializer_list<context::PathElement> to);
  // The same for one step below each side, by code (kSelf: the value itself).
  void AddStep(StepCode from, StepCode to) {
    PathTable& t = table();
    const Place f = t.Below(from_, from);
    const Place o = t.Below(to_, to);
    set_->AddAt(f.node, f.step, o.node, o.step);
  }
  void AddFromCommonSource(std::initializer_list<context::PathElement> common,
                           std::initializer_list<context::PathElement> prefix,
                           record::ConstValueRef generated) {
    set_->AddFromCommonSource(From(common), To(prefix), generated);
  }

  // Findings, with paths relative to the source value.
  context::Report report;

 private:
  TranslationSet* set_;
  Place from_;
  Place to_;
};

class Translator {
 public:
  template <typename Options>
  Translator(std::string from_tag, std::string to_tag, Options options)
      : Translator(std::move(from_tag), std::move(to_tag),
                   std::make_shared<const std::any>(std::move(options))) {}

  Translator(Translator&&) noexcept;
  Translator& operator=(Translator&&) noexcept;
  ~Translator();

  const std::string& FromTag() const { return from_tag_; }
  const std::string& ToTag() const { return to_tag_; }

  template <typename From, typename To, typename Options>
  void AddCustomTranslator(void (*fn)(const From&, To&, const Options&, Frame&)) {
    using Fn = void (*)(const From&, To&, const Options&, Frame&);
    Register(record::TypeOf<From>(), record::TypeOf<To>(), std::any_cast<Options>(options_.get()),
             reinterpret_cast<void (*)()>(fn),
             [](void (*erased)(), const void* options, const void* from, void* to, Frame& f) {
               reinterpret_cast<Fn>(erased)(*static_cast<const From*>(from), *static_cast<To*>(to),
                                            *static_cast<const Options*>(options), f);
             });
  }

  // Translates into a fresh set (with a table of its own) and report, from
  // the empty paths.
  template <typename From, typename To>
  std::pair<TranslationSet, context::Report> Translate(const From& from, To& to) {
    return TranslateRef(record::Ref(from), record::Ref(to));
  }
  std::pair<TranslationSet, context::Report> TranslateRef(record::ConstValueRef from,
                                                          record::ValueRef to);

  // Translates `from` into `to`, standing at the frame's nodes (the value
  // itself is translated there, not below). Findings are added to `report`
  // relative to the frame's source node.
  void TranslateAt(const Frame& at, record::ConstValueRef from, record::ValueRef to,
                   context::Report& report);
  // The same one step below the frame on each side. A value that
  // translates to nothing (an absent optional or list) makes no path.
  void TranslateBelow(const Frame& at, const context::PathElement& from_element,
                      const context::PathElement& to_element, record::ConstValueRef from,
                      record::ValueRef to, context::Report& report);
  // The same for two keys written in the code (see PathTable::ChildOfLiteral),
  // with the findings added to the frame's report under `from_key`. Custom
  // translators make such calls once per field of every list element, so
  // what stays the same from one call to the next at a call site (the plan
  // of the two kinds, the keys' step codes) is kept, and a value that is
  // copied as it is takes no walk.
  void TranslateBelowKeys(Frame& at, std::string_view from_key, std::string_view to_key,
                          record::ConstValueRef from, record::ValueRef to);

 private:
  struct Plan;
  class Plans;
  using Thunk = void (*)(void (*fn)(), const void* options, const void* from, void* to, Frame&);
  struct Custom {
    const record::TypeDesc* from;
    const record::TypeDesc* to;
    void (*fn)();
    Thunk thunk;
    const void* options;
  };
  class Walk;

  Translator(std::string from_tag, std::string to_tag, std::shared_ptr<const std::any> options);
  // `options` is null when the function's options are not of the
  // translator's options kind.
  void Register(const record::TypeDesc* from, const record::TypeDesc* to, const void* options,
                void (*fn)(), Thunk thunk);
  Plans& Pairings() { return plans_ ? *plans_ : FindPairings(); }
  Plans& FindPairings();
  // TranslateBelow with the two nodes from `step(table)`, made only when
  // the value translates to something.
  template <typename Step>
  void Below(const Frame& at, record::ConstValueRef from, record::ValueRef to,
             context::Report& report, Step step);
  void Run(const Plan& plan, TranslationSet& set, Place from_place, Place to_place,
           record::ConstValueRef from, record::ValueRef to, context::Report& report);

  std::string from_tag_;
  std::string to_tag_;
  std::shared_ptr<const std::any> options_;
  std::vector<Custom> customs_;
  // What pairs with what, worked out once per thread for every translator
  // with the same tags and custom translators: translators are made for one
  // job, often once per list element, and must cost next to nothing.
  Plans* plans_ = nullptr;
};

// A translator for one job of a custom translator, kept for the thread
// while the options stay the same: custom translators run once per list
// element, and making their translator afresh each time costs more than
// the work it does. A nested use, while the kept one is busy, gets a fresh
// one.
//
//   thread_local Reusable<Options> files;
//   auto tr = files.Get(options, [](const Options& o) { Translator t("yaml", "json", o); ...; return t; });
//   MergeP(*tr, f, "path", from.Path, to.Path);
template <typename Options>
class Reusable {
 public:
  class Lease {
   public:
    Translator& operator*() { return fresh_ ? *fresh_ : *kept_->translator_; }
    Translator* operator->() { return &**this; }
    ~Lease() {
      if (!fresh_) kept_->busy_ = false;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    friend class Reusable;
    Lease(Reusable* kept, std::optional<Translator> fresh) : kept_(kept), fresh_(std::move(fresh)) {}
    Reusable* kept_;
    std::optional<Translator> fresh_;
  };

  template <typename Make>
  Lease Get(const Options& options, Make make) {
    if (busy_) return Lease(this, make(options));
    if (!translator_ || !(options_ == options)) {
      translator_.emplace(make(options));
      options_ = options;
    }
    busy_ = true;
    return Lease(this, std::nullopt);
  }

 private:
  std::optional<Translator> translator_;
  Options options_{};
  bool busy_ = false;
};

// Translates `from` into `to` under `element` on both sides of the frame, and
// adds the findings to the frame's report under `element`.
template <typename From, typename To>
void MergeP2(Translator& tr, Frame& f, const context::PathElement& from_element, const From& from,
             const context::PathElement& to_element, To& to) {
  context::Report report;
  tr.TranslateBelow(f, from_element, to_element, record::Ref(from), record::Ref(to), report);
  if (!report.empty()) f.report.Merge(PrefixReport(report, from_element));
}

// Translates `from` into `to` under `element` on both sides of the frame, and
// adds the findings to the frame's report under `element`.
template <typename From, typename To>
void Prefixed(Translator& tr, Frame& f, const context::PathElement& element, const From& from,
              To& to) {
  MergeP2(tr, f, element, from, element, to);
}

template <typename From, typename To>
void MergeP(Translator& tr, Frame& f, const context::PathElement& element, const From& from, To& to) {
  Prefixed(tr, f, element, from, to);
}

// The three above for keys written in the code, which custom translators
// name once per field of every list element: no path element is built
// unless there is a finding to place.
template <typename From, typename To, size_t N, size_t M>
void MergeP2(Translator& tr, Frame& f, const char (&from_key)[N], const From& from,
             const char (&to_key)[M], To& to) {
  tr.TranslateBelowKeys(f, std::string_view(from_key, N - 1), std::string_view(to_key, M - 1),
                        record::Ref(from), record::Ref(to));
}

template <typename From, typename To, size_t N>
void Prefixed(Translator& tr, Frame& f, const char (&key)[N], const From& from, To& to) {
  MergeP2(tr, f, key, from, key, to);
}

template <typename From, typename To, size_t N>
void MergeP(Translator& tr, Frame& f, const char (&key)[N], const From& from, To& to) {
  MergeP2(tr, f, key, from, key, to);
}

// Without a frame: Translate, then the set and the report shifted under
// `element`.
template <typename From, typename To>
std::pair<TranslationSet, context::Report> Prefixed(Translator& tr,
                                                    const context::PathElement& element,
                                                    const From& from, To& to) {
  TranslationSet set(tr.FromTag(), tr.ToTag());
  Frame top(set);
  Prefixed(tr, top, element, from, to);
  return {std::move(set), std::move(top.report)};
}

// Without a frame: Translate, then the set merged into `set` shifted under
// the two elements, and the report appended to `report` under the source
// element.
template <typename From, typename To>
void MergeP2(Translator& tr, TranslationSet& set, context::Report& report,
             const context::PathElement& from_element, const From& from,
             const context::PathElement& to_element, To& to) {
  Frame top(set);
  MergeP2(tr, top, from_element, from, to_element, to);
  report.Merge(std::move(top.report));
}

}  // namespace sorrel::translate
