#include "plinth/config/v3_4_experimental/types/disk.hpp"

#include <algorithm>
#include <memory_resource>
#include <unordered_set>
#include <vector>

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/path.hpp"
#include "plinth/config/util/validations.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;

namespace {

// Start + size - 1 spans 65 bits for 64-bit operands, so extents are
// computed one size up.
__extension__ typedef __int128 Wide;

constexpr size_t kMaxPartitionLabel = 36;

// The MiBs a partition takes, first and last included.
struct Extent {
  size_t index;
  Wide start;
  Wide end;
};

// Asked from p1's side: with a negative size an extent ends before it starts
// and the answer for (p1, p2) can differ from that for (p2, p1).
bool Overlap(const Extent& p1, const Extent& p2) {
  return (p2.start <= p1.start && p1.start <= p2.end) || (p2.start <= p1.end && p1.end <= p2.end) ||
         (p1.start < p2.start && p2.end < p1.end);
}

// The index of the first partition whose number an earlier one carries.
std::optional<size_t> FindRepeatedNumber(std::span<const PartitionFacts> partitions,
                                         std::pmr::memory_resource* arena) {
  std::pmr::unordered_set<int64_t> seen(arena);
  seen.reserve(partitions.size());
  for (size_t j = 0; j < partitions.size(); ++j) {
    int64_t number = partitions[j].Number;
    if (number != 0 && !seen.insert(number).second) return j;
  }
  return std::nullopt;
}

// Whether some other placed extent overlaps `p1`, asked from p1's side:
// one of them holds p1's start or p1's end, or one lies strictly inside it.
// The first two are point queries against the well-formed extents (start no
// later than end), counted from their sorted starts and ends; the third asks
// whether any extent starting after p1 ends before it, the least end among
// the extents sorted by start. Each question costs a binary search, so a
// table of any length is searched in n log n rather than pair by pair.
class OverlapIndex {
 public:
  OverlapIndex(std::span<const Extent> placed, std::pmr::memory_resource* arena)
      : starts_(arena), ends_(arena), by_start_(arena), least_end_after_(arena) {
    std::pmr::vector<Extent> sorted(placed.begin(), placed.end(), arena);
    std::sort(sorted.begin(), sorted.end(),
              [](const Extent& a, const Extent& b) { return a.start < b.start; });
    by_start_.resize(sorted.size());
    least_end_after_.resize(sorted.size());
    for (size_t k = sorted.size(); k-- > 0;) {
      const Extent& e = sorted[k];
      by_start_[k] = e.start;
      least_end_after_[k] =
          k + 1 < sorted.size() ? std::min(e.end, least_end_after_[k + 1]) : e.end;
      if (e.start <= e.end) {
        starts_.push_back(e.start);  // already in descending order
        ends_.push_back(e.end);
      }
    }
    std::reverse(starts_.begin(), starts_.end());
    std::sort(ends_.begin(), ends_.end());
  }

  bool OverlapsAnother(const Extent& p1) const {
    const int own = p1.start <= p1.end ? 1 : 0;  // a well-formed p1 holds its own ends
    if (Holding(p1.start) > own || Holding(p1.end) > own) return true;
    auto after = std::upper_bound(by_start_.begin(), by_start_.end(), p1.start);
    if (after == by_start_.end()) return false;
    return least_end_after_[static_cast<size_t>(after - by_start_.begin())] < p1.end;
  }

 private:
  // How many well-formed extents hold `x`: those starting no later than x,
  // less those that end before it.
  int64_t Holding(Wide x) const {
    auto started = std::upper_bound(starts_.begin(), starts_.end(), x) - starts_.begin();
    auto ended = std::lower_bound(ends_.begin(), ends_.end(), x) - ends_.begin();
    return static_cast<int64_t>(started - ended);
  }

  std::pmr::vector<Wide> starts_, ends_;  // of the well-formed extents
  std::pmr::vector<Wide> by_start_;       // every start, sorted
  std::pmr::vector<Wide> least_end_after_;
};

// The index of p2 in the first overlapping pair (p1, p2), p1 in list order
// and p2 in list order for each p1. Partitions without a placed extent (no
// start or size, or start 0, which lets the partitioner choose) take no part.
std::optional<size_t> FindOverlap(std::span<const PartitionFacts> partitions,
                                  std::pmr::memory_resource* arena) {
  std::pmr::vector<Extent> placed(arena);
  placed.reserve(partitions.size());
  for (size_t j = 0; j < partitions.size(); ++j) {
    const PartitionFacts& p = partitions[j];
    if (!p.StartMiB || !p.SizeMiB || *p.StartMiB == 0) continue;
    Wide start = *p.StartMiB;
    Wide end = *p.SizeMiB == 0 ? start : start + *p.SizeMiB - 1;
    placed.push_back({j, start, end});
  }
  if (placed.size() < 2) return std::nullopt;
  const OverlapIndex index(placed, arena);
  for (const Extent& p1 : placed) {
    if (!index.OverlapsAnother(p1)) continue;
    for (const Extent& p2 : placed) {
      if (p1.index != p2.index && Overlap(p1, p2)) return p2.index;
    }
  }
  return std::nullopt;
}

bool ShouldNotExistBesideUnnumbered(std::span<const PartitionFacts> partitions) {
  bool shouldNotExist = false;
  bool unnumbered = false;
  for (const PartitionFacts& p : partitions) {
    shouldNotExist = shouldNotExist || p.ShouldExist == false;
    unnumbered = unnumbered || p.Number == 0;
  }
  return shouldNotExist && unnumbered;
}

// The index of the first partition whose label an earlier one carries; an
// empty label is a label too.
std::optional<size_t> FindRepeatedLabel(std::span<const PartitionFacts> partitions,
                                        std::pmr::memory_resource* arena) {
  std::pmr::unordered_set<std::string_view> seen(arena);
  seen.reserve(partitions.size());
  for (size_t j = 0; j < partitions.size(); ++j) {
    const auto& label = partitions[j].Label;
    if (label && !seen.insert(*label).second) return j;
  }
  return std::nullopt;
}

}  // namespace

Report validatePartition(const ContextPath& path, const PartitionFacts& p) {
  Report r;
  if (p.ShouldExist == false &&
      (p.Label || NonEmpty(p.TypeGUID) || NonEmpty(p.GUID) || p.StartMiB || p.SizeMiB)) {
    r.AddOnError(path, Err(errors::ErrShouldExistFalseWithOptions));
  }
  if (p.Number == 0 && !p.Label) r.AddOnError(path, Err(errors::ErrPartitionNumberOrLabelRequired));
  if (p.Label) {
    if (p.Label->size() > kMaxPartitionLabel) {
      r.AddOnError(path.Append("label"), Err(errors::ErrPartitionLabelTooLong));
    } else if (p.Label->find(':') != std::string_view::npos) {
      // The partitioning tool cuts a label at its first colon.
      r.AddOnError(path.Append("label"), Err(errors::ErrPartitionLabelColon));
    }
  }
  r.AddOnError(path.Append("guid"), util::validateGUID(p.GUID));
  r.AddOnError(path.Append("typeGuid"), util::validateGUID(p.TypeGUID));
  return r;
}

Report validateDisk(const ContextPath& path, std::string_view device,
                    std::span<const PartitionFacts> partitions) {
  Report r;
  if (device.empty()) {
    r.AddOnError(path.Append("device"), Err(errors::ErrDiskDeviceRequired));
    return r;
  }
  r.AddOnError(path.Append("device"), util::validatePath(device));
  // One arena for the searches' tables: a few blocks per disk, not one per entry.
  std::pmr::monotonic_buffer_resource arena;
  auto at = [&](size_t j) { return path.Append({"partitions", static_cast<int64_t>(j)}); };
  if (auto j = FindRepeatedNumber(partitions, &arena)) {
    r.AddOnError(at(*j), Err(errors::ErrPartitionNumbersCollide));
  }
  if (auto j = FindOverlap(partitions, &arena)) {
    r.AddOnError(at(*j), Err(errors::ErrPartitionsOverlap));
  }
  if (ShouldNotExistBesideUnnumbered(partitions)) {
    r.AddOnError(path.Append("partitions"), Err(errors::ErrZeroNumberWithShouldExistFalse));
  }
  if (auto j = FindRepeatedLabel(partitions, &arena)) {
    r.AddOnError(at(*j), Err(errors::ErrPartitionLabelRepeated));
  }
  return r;
}

std::string PartitionKey(int64_t number, std::optional<std::string_view> label) {
  if (number != 0) return "number:" + std::to_string(number);
  if (label) return "label:" + std::string(*label);
  return {};
}

Report Partition::Validate(const ContextPath& path) const {
  return validatePartition(path, PartitionFactsOf(*this));
}

Report Disk::Validate(const ContextPath& path) const {
  return validateDisk(path, Device, PartitionTableFacts(Partitions));
}

}  // namespace sorrel::plinth::v3_4_experimental
