#include "decode/suggest.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "support/quote.hpp"

namespace sorrel::decode {

namespace {

using record::RecordDesc;
using record::TypeDesc;
using record::TypeKind;

// No key of any schema comes near this length; a longer candidate is never
// offered, which keeps the distance rows on the stack.
constexpr size_t kMaxCandidate = 64;

// The optimal string alignment distance of `a` and `b` (insertions,
// deletions, substitutions and swaps of adjacent characters, each 1), or
// `limit + 1` as soon as it is sure to be more than `limit`. `b` is at most
// kMaxCandidate long; `a` may be any length, since lengths further apart
// than the limit are refused before a row is filled.
size_t Distance(std::string_view a, std::string_view b, size_t limit) {
  const size_t longer = std::max(a.size(), b.size());
  if (longer - std::min(a.size(), b.size()) > limit) return limit + 1;
  // Three rows over `b`: the one before last (for swaps), the last, this one.
  std::array<std::array<uint8_t, kMaxCandidate + 1>, 3> rows;
  uint8_t* before = rows[0].data();
  uint8_t* last = rows[1].data();
  uint8_t* row = rows[2].data();
  for (size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<uint8_t>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<uint8_t>(std::min<size_t>(i, limit + 1));
    uint8_t least = row[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t d = std::min<size_t>(
          {last[j] + 1u, row[j - 1] + 1u, last[j - 1] + (a[i - 1] == b[j - 1] ? 0u : 1u)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d = std::min<size_t>(d, before[j - 2] + 1u);
      }
      // Capped, so that the cells of a long key stay within a byte.
      row[j] = static_cast<uint8_t>(std::min(d, limit + 1));
      least = std::min(least, row[j]);
    }
    if (least > limit) return limit + 1;
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

// How far a key may be from the one it is offered as: one slip in a short
// key, two from six characters on. Keys of one or two characters are too
// close to too much ("id" and "is") to offer anything.
size_t Tolerance(std::string_view key) {
  if (key.size() <= 2) return 0;
  return key.size() >= 6 ? 2 : 1;
}

}  // namespace

const RecordDesc* RecordAt(const TypeDesc& root, std::string_view tag,
                           std::span<const std::string_view> fields) {
  const TypeDesc* type = &root;
  auto unwrap = [&type] {
    while (type->kind == TypeKind::Optional || type->kind == TypeKind::List) type = &type->Elem();
  };
  unwrap();
  for (std::string_view field : fields) {
    if (type->kind != TypeKind::Record) return nullptr;
    const RecordDesc& record = type->Record();
    const int at = record.FindFlat(tag, field);
    if (at < 0) return nullptr;
    type = &record.Flat()[static_cast<size_t>(at)].field->Type();
    unwrap();
  }
  return type->kind == TypeKind::Record ? &type->Record() : nullptr;
}

std::string SuggestKey(const RecordDesc& record, std::string_view tag, std::string_view key,
                       std::span<const std::string_view> fields,
                       std::span<const OtherVersion> newer) {
  // A key that a later version reads is no slip: saying so beats any guess.
  for (const OtherVersion& other : newer) {
    if (!other.root) continue;
    const RecordDesc* there = RecordAt(*other.root, tag, fields);
    if (!there || there->FindFlat(tag, key) < 0) continue;
    std::string text = "known from ";
    return text.append(other.variant).append(" ").append(other.version);
  }

  const record::FieldKey name = record::FieldKeyOf(tag);
  const size_t tolerance = Tolerance(key);
  if (!name || tolerance == 0) return {};
  std::string_view best;
  size_t best_distance = tolerance + 1;
  for (const record::FlatField& flat : record.Flat()) {
    const std::string_view candidate = (*flat.field).*name;
    if (candidate.empty() || candidate.size() > kMaxCandidate) continue;
    // Within the best so far only, so ties go to the earlier field.
    const size_t d = Distance(key, candidate, best_distance - 1);
    if (d > 0 && d < best_distance) {
      best = candidate;
      best_distance = d;
      if (d == 1) break;
    }
  }
  if (best.empty()) return {};
  return "did you mean " + Quote(best) + "?";
}

}  // namespace sorrel::decode
