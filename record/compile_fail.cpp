// Descriptions that must not build. Each SORREL_CASE is compiled on its own
// by CTest, which expects the compiler to stop with the case's message; case
// 0 is the same shapes written correctly and must build cleanly.
#include <string>
#include <string_view>

#include "record/record.hpp"

namespace sorrel::record::compile_fail {

using context::ContextPath;
using context::Report;

struct GoodRules : Rules {};

#if SORREL_CASE == 0
struct Base {
  record::Text Path;
  std::string Key() const { return Path.str(); }
  Report Validate(const ContextPath&, const GoodRules&) const { return {}; }
  SORREL_RECORD(Base);
};
SORREL_DESCRIBE(Base, SORREL_FIELD(Path, "path", "path"))
struct Derived : Base {
  List<Base> Items;
  const NameSet& IgnoreDuplicates() const {
    static const NameSet s{"Items"};
    return s;
  }
  const NameMap& MergedKeys() const {
    static const NameMap m;
    return m;
  }
  SORREL_RECORD(Derived);
};
SORREL_DESCRIBE(Derived, SORREL_EMBED(Base), SORREL_FIELD(Items, "items", "items"))
struct CheckedTag {
  static constexpr std::string_view kName = "Checked";
  static Report Validate(std::string_view, const ContextPath&) { return {}; }
};
struct Texts {
  List<NamedString<CheckedTag>> Values;
  SORREL_RECORD(Texts);
};
SORREL_DESCRIBE(Texts, SORREL_FIELD(Values, "values", "values"))

#elif SORREL_CASE == 1  // a check that is not const
struct R {
  record::Text A;
  Report Validate(const ContextPath&) { return {}; }
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 2  // two checks
struct R {
  record::Text A;
  Report Validate(const ContextPath&) const { return {}; }
  Report Validate(const ContextPath&, const GoodRules&) const { return {}; }
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 3  // rules that are not rules
struct R {
  record::Text A;
  Report Validate(const ContextPath&, const std::string&) const { return {}; }
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 4  // an identity of the wrong type
struct R {
  record::Text A;
  std::string_view Key() const { return A; }
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 5  // a table that is not const
struct R {
  List<Text> A;
  const NameSet& IgnoreDuplicates() {
    static const NameSet s;
    return s;
  }
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 6  // a table returned by value
struct R {
  List<Text> A;
  NameMap MergedKeys() const { return {}; }
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 7  // a record that would use its base's description
struct Base {
  record::Text A;
  SORREL_RECORD(Base);
};
SORREL_DESCRIBE(Base, SORREL_FIELD(A, "a", "a"))
struct Derived : Base {};
struct Holder {
  Derived D;
  SORREL_RECORD(Holder);
};
SORREL_DESCRIBE(Holder, SORREL_FIELD(D, "d", "d"))

#elif SORREL_CASE == 8  // a base's field described in the derived record
struct Pad {
  int64_t P = 0;
  SORREL_RECORD(Pad);
};
SORREL_DESCRIBE(Pad, SORREL_FIELD(P, "p", "p"))
struct Base {
  record::Text A;
  SORREL_RECORD(Base);
};
SORREL_DESCRIBE(Base, SORREL_FIELD(A, "a", "a"))
struct Derived : Pad, Base {
  SORREL_RECORD(Derived);
};
SORREL_DESCRIBE(Derived, SORREL_EMBED(Pad), SORREL_FIELD(A, "a", "a"))

#elif SORREL_CASE == 9  // a text kind's check with the wrong signature
struct BadTag {
  static constexpr std::string_view kName = "Bad";
  static Report Validate(const std::string&, const ContextPath&) { return {}; }
};
struct R {
  NamedString<BadTag> A;
  SORREL_RECORD(R);
};
SORREL_DESCRIBE(R, SORREL_FIELD(A, "a", "a"))
#endif

}  // namespace sorrel::record::compile_fail
