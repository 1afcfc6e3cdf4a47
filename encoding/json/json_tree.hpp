// JSONTree: the JSON form of any record as a value tree, the same tree that
// ParseJSON(WriteJSON(value, ...)) gives, built straight from the record with
// the writer's own rules (json_walk.hpp) and no text in between:
//
//   plinth::v3_4_experimental::Config cfg;
//   cfg.Plinth.Version = "3.4.0-experimental";
//   JSONTree(record::Ref(cfg))->root().Find("plinth")->Find("version")->text();
//
// Integers are written as integers, so they stay exact. A value whose texts
// exceed the 4 GiB a tree holds is an error.
#pragma once

#include "encoding/value/value.hpp"
#include "record/record.hpp"
#include "support/error.hpp"

namespace sorrel::encoding {

Result<Tree> JSONTree(record::ConstValueRef value);

}  // namespace sorrel::encoding
