// Compiled by CTest, once per case: case 0 must compile, every other case
// must fail with its message (see CMakeLists.txt).
#include "config/util/pipeline.hpp"

namespace sorrel::config::util::compile_check {

struct Rules : record::Rules {};
inline const Rules& TheRules() {
  static const Rules r;
  return r;
}

struct Out {
  record::Text Name;
  SORREL_RECORD(Out);
};
SORREL_DESCRIBE(Out, SORREL_JSON(Name, "name"))

struct Base {
  record::Text Name;
  Unvalidated<Out> ToOutUnvalidated(const common::TranslateOptions&) const { return {}; }
  Validated<Out> ToOut(const common::TranslateOptions&) const { return {}; }
  SORREL_RECORD(Base);
};
SORREL_DESCRIBE(Base, SORREL_YAML(Name, "name"))

// A variant embedding another: its operations must be its own.
struct Variant : Base {
#if SORREL_CASE != 1
  Unvalidated<Out> ToOutUnvalidated(const common::TranslateOptions&) const { return {}; }
#endif
  Validated<Out> ToOut(const common::TranslateOptions& o) const {
#if SORREL_CASE == 2
    return Translate(*this, &Base::ToOutUnvalidated, o);
#else
    return Translate(*this, &Variant::ToOutUnvalidated, o);
#endif
  }
  SORREL_RECORD(Variant);
};
SORREL_DESCRIBE(Variant, SORREL_EMBED(Base))
SORREL_OPERATIONS(Variant, TheRules, SORREL_OPERATION(ToOutUnvalidated), SORREL_OPERATION(ToOut))

inline const auto& kBound = BoundOperation<Variant>("ToOut");

}  // namespace sorrel::config::util::compile_check
