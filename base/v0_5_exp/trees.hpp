// Local file trees: each `storage.trees` entry copies a directory of the files
// directory onto the machine, as output files (contents embedded as data
// URLs) and links. Files and links the user declared at the same paths are
// filled in when they leave the contents (or target) open; any other
// collision is an error. Everything is attributed to the tree's entry: the
// files of a tree have no line of their own.
#pragma once

#include <memory>
#include <utility>

#include "base/v0_5_exp/schema.hpp"
#include "translate/set.hpp"

namespace sorrel::base::v0_5_exp {

// Expands `trees` into `out`'s storage files and links (appended after the
// declared ones, in walk order). The set uses `table` (normally the main
// set's SharedTable()), so that merging it costs no re-interning.
std::pair<translate::TranslationSet, Report> processTrees(
    const record::List<Tree>& trees, plinth::v3_4_experimental::Config& out,
    const config::common::TranslateOptions& options, std::shared_ptr<translate::PathTable> table);

}  // namespace sorrel::base::v0_5_exp
