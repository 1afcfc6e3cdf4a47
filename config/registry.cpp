#include "config/registry.hpp"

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

namespace sorrel::config {

void RegisterAll() {
  struct Entry {
    const char* variant;
    const char* version;
    common::VariantTranslator translator;
    const record::TypeDesc* root;
  };
  using record::TypeOf;
  const Entry entries[] = {
      {"skua", "1.0.0", skua::v1_0::ToPlinth3_0Bytes, TypeOf<skua::v1_0::Config>()},
      {"skua", "1.1.0", skua::v1_1::ToPlinth3_1Bytes, TypeOf<skua::v1_1::Config>()},
      {"skua", "1.2.0", skua::v1_2::ToPlinth3_2Bytes, TypeOf<skua::v1_2::Config>()},
      {"skua", "1.3.0", skua::v1_3::ToPlinth3_2Bytes, TypeOf<skua::v1_3::Config>()},
      {"skua", "1.4.0", skua::v1_4::ToPlinth3_3Bytes, TypeOf<skua::v1_4::Config>()},
      {"skua", "1.5.0-experimental", skua::v1_5_exp::ToPlinth3_4Bytes,
       TypeOf<skua::v1_5_exp::Config>()},
      {"albatross", "4.8.0", albatross::v4_8::ToConfigBytes, TypeOf<albatross::v4_8::Config>()},
      {"albatross", "4.9.0", albatross::v4_9::ToConfigBytes, TypeOf<albatross::v4_9::Config>()},
      {"albatross", "4.10.0-experimental", albatross::v4_10_exp::ToConfigBytes,
       TypeOf<albatross::v4_10_exp::Config>()},
      {"heron", "0.1.0", heron::v0_1::ToPlinth3_2Bytes, TypeOf<heron::v0_1::Config>()},
  };
  for (const Entry& e : entries) RegisterTranslator(e.variant, e.version, e.translator, e.root);
}

}  // namespace sorrel::config
