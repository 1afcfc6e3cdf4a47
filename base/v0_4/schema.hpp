// The records of a Sorrel config, base version 0.4: every record is the
// 0.5-experimental one; only the output differs, a Plinth 3.3.0 config.
//
//   Config c;  // decoded from the document
//   auto [out, set, report] = c.ToPlinth3_3Unvalidated(options);
#pragma once

#include "base/v0_5_exp/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_3/types/config.hpp"
#include "record/record.hpp"

namespace sorrel::base::v0_4 {

namespace newer = v0_5_exp;

// Every record is 0.5-experimental's, brought in whole.
using namespace v0_5_exp;

// The newer root embedded whole, so its keys stay at the top level of the
// document; only the translator is this version's.
struct Config : newer::Config {
  config::util::Unvalidated<plinth::v3_3::Config> ToPlinth3_3Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(newer::Config))

}  // namespace sorrel::base::v0_4
