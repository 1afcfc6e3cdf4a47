// Generated mount units: a filesystem with `with_mount_unit: true` gets the
// systemd unit that mounts it at boot (or enables it as swap), so nobody has
// to write the unit by hand. The units form a generated config under the
// user's, so a unit the user declares under the same name refines it.
#pragma once

#include "base/v0_5_exp/schema.hpp"
#include "translate/set.hpp"

namespace sorrel::base::v0_5_exp {

// Renders a unit for each filesystem of `storage` that asks for one and
// merges `out` (with `set`) over them; both are replaced by the merged
// versions. Nothing happens when `storage` has no filesystems.
void addMountUnits(const Storage& storage, plinth::v3_4_experimental::Config& out,
                   translate::TranslationSet& set);

// The mount (or swap) unit of `fs`; `remote` when it sits on an encrypted
// volume unlocked over the network.
plinth::v3_4_experimental::Unit mountUnitFromFS(const Filesystem& fs, bool remote);

}  // namespace sorrel::base::v0_5_exp
