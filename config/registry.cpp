/*
 * Builds one table row per variant version and hands each row to the translator registry. `Of`
 * derives the record description and the rules accessor from the root type, while the variant, the
 * version and the translator are written by hand, so those three must agree with the root type
 * named beside them. `RegisterAll` walks the table from top to bottom, so the table order is the
 * registration order.
 */
#include "config/registry.hpp"

#include <utility>

#include "config/albatross/v4_10_exp/albatross.hpp"
#include "config/albatross/v4_8/albatross.hpp"
#include "config/albatross/v4_9/albatross.hpp"
#include "config/config.hpp"
#include "config/heron/v0_1/heron.hpp"
#include "config/skua/v1_0/skua.hpp"
#include "config/skua/v1_1/skua.hpp"
#include "config/skua/v1_2/skua.hpp"
#include "config/skua/v1_3/skua.hpp"
#include "config/skua/v1_4/skua.hpp"
#include "config/skua/v1_5_exp/skua.hpp"
#include "config/util/operations.hpp"

namespace sorrel::config {

namespace {

struct Entry {
  const char* variant;
  const char* version;
  common::VariantTranslator translator;
  const record::TypeDesc* root;
  // A function rather than the rules themselves, so building the table does not fetch any rules;
  // the lookup happens when it is called. The lambda in `Of` captures nothing, which lets it
  // convert to this plain pointer.
  const record::Rules& (*rules)();
};

// An entry of a root kind: its description and its output's rules come
// from the kind, so they cannot be paired wrongly.
template <typename Root>
Entry Of(const char* variant, const char* version, common::VariantTranslator translator) {
  return {variant, version, std::move(translator), record::TypeOf<Root>(),
          []() -> const record::Rules& { return util::OperationsOfRoot<Root>().rules(); }};
}

}  // namespace

void RegisterAll() {
  // Within a variant the rows run from the oldest version to the newest.
  const Entry entries[] = {
      Of<skua::v1_0::Config>("skua", "1.0.0", skua::v1_0::ToPlinth3_0Bytes),
      Of<skua::v1_1::Config>("skua", "1.1.0", skua::v1_1::ToPlinth3_1Bytes),
      Of<skua::v1_2::Config>("skua", "1.2.0", skua::v1_2::ToPlinth3_2Bytes),
      Of<skua::v1_3::Config>("skua", "1.3.0", skua::v1_3::ToPlinth3_2Bytes),
      Of<skua::v1_4::Config>("skua", "1.4.0", skua::v1_4::ToPlinth3_3Bytes),
      Of<skua::v1_5_exp::Config>("skua", "1.5.0-experimental", skua::v1_5_exp::ToPlinth3_4Bytes),
      Of<albatross::v4_8::Config>("albatross", "4.8.0", albatross::v4_8::ToConfigBytes),
      Of<albatross::v4_9::Config>("albatross", "4.9.0", albatross::v4_9::ToConfigBytes),
      Of<albatross::v4_10_exp::Config>("albatross", "4.10.0-experimental",
                                       albatross::v4_10_exp::ToConfigBytes),
      Of<heron::v0_1::Config>("heron", "0.1.0", heron::v0_1::ToPlinth3_2Bytes),
  };
  for (const Entry& e : entries) {
    RegisterTranslator(e.variant, e.version, e.translator, e.root, e.rules);
  }
}

}  // namespace sorrel::config
