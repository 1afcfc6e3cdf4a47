/*
 * Works out one document per registered version by walking type descriptions. Build lists the
 * distinct records below a root and their keys; Places then follows the record indexes in those
 * keys to spell out full paths. Documents runs both steps once and afterwards dates each path by
 * searching the documents of the same variant, which needs their path indexes to be filled first.
 * Keys and records point at the descriptors rather than copying them, so the descriptors must
 * outlive the static result.
 */
#include "schema/model.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <unordered_map>
#include <utility>

#include "config/registry.hpp"
#include "decode/suggest.hpp"
#include "plinth/config/util/rules.hpp"
#include "support/panic.hpp"

namespace sorrel::schema {

using record::FieldDesc;
using record::FlatField;
using record::RecordDesc;
using record::TypeDesc;
using record::TypeKind;

// Wrappers come off in whatever order they nest, and each leaves its flag set: an optional list of
// records gives both flags and the record type. Depth is not kept, so a list of lists looks like a
// single list.
Shape ShapeOf(const TypeDesc& type) {
  Shape s;
  const TypeDesc* t = &type;
  while (t->kind == TypeKind::Optional || t->kind == TypeKind::List) {
    if (t->kind == TypeKind::Optional) s.optional = true;
    if (t->kind == TypeKind::List) s.list = true;
    t = &t->Elem();
  }
  s.value = t;
  return s;
}

namespace {

// A place as the keys leading to it from the root.
using Steps = std::vector<std::string_view>;

// The field keyed `key` at `place` below `root`, or null.
const FieldDesc* FieldAt(const TypeDesc& root, const Steps& place, std::string_view key) {
  const RecordDesc* d = decode::RecordAt(root, "yaml", place);
  // A missing record and a missing key both end up as a negative index, hence as null.
  const int at = d ? d->FindFlat("yaml", key) : -1;
  return at < 0 ? nullptr : d->Flat()[static_cast<size_t>(at)].field;
}

// `lists` runs parallel to `place` and needs at least as many entries: {"storage", "files"} with
// {false, true} gives "storage.files[]".
std::string PlaceText(const Steps& place, const std::vector<bool>& lists) {
  std::string text;
  for (size_t i = 0; i < place.size(); ++i) {
    if (!text.empty()) text += '.';
    text.append(place[i]);
    if (lists[i]) text += "[]";
  }
  return text;
}

std::string SpecOf(const record::Rules& rules) {
  const auto* own = dynamic_cast<const plinth::util::Rules*>(&rules);
  return own ? own->SpecVersion.String() : std::string();
}

// Builds one version's document. `versions` are all registered versions,
// `self` this one's index: the variant's newer versions and every
// variant's newest lend their descriptions.
Document Build(std::span<const config::RegisteredVersion> versions, size_t self) {
  const config::RegisteredVersion& v = versions[self];
  Document doc;
  doc.variant = v.variant;
  doc.version = v.version;
  // Rules are optional for a version; null leaves `spec` empty and is passed on as it is to the
  // accepted functions below.
  const record::Rules* rules = v.rules ? &v.rules() : nullptr;
  if (rules) doc.spec = SpecOf(*rules);

  // Whose descriptions an undescribed field takes, in turn.
  std::vector<const TypeDesc*> lenders;
  // Registration runs oldest first, so the nearest newer version is asked first, and older ones
  // never lend.
  for (size_t i = self + 1; i < versions.size(); ++i) {
    if (versions[i].variant == v.variant) lenders.push_back(versions[i].root);
  }
  // The test reads `i` before lowering it, so the unsigned index reaches 0 without wrapping. A
  // version is its variant's newest when no later entry shares the variant.
  for (size_t i = versions.size(); i-- > 0;) {
    bool newest = true;
    for (size_t j = i + 1; j < versions.size(); ++j) newest &= versions[j].variant != versions[i].variant;
    if (newest && versions[i].variant != v.variant) lenders.push_back(versions[i].root);
  }
  // The kinds in the order of the walk, each with the place it is first
  // reached at.
  std::vector<const TypeDesc*> order = record::ReachedRecords(*v.root, false);
  std::unordered_map<const TypeDesc*, int> index;
  for (size_t i = 0; i < order.size(); ++i) index[order[i]] = static_cast<int>(i);
  std::vector<std::pair<Steps, std::vector<bool>>> places(order.size());
  std::vector<bool> placed(order.size(), false);
  // Relies on the root being listed first; its place stays empty even if some record below refers
  // back to it.
  placed[0] = true;
  // Places follow the same order: a kind is first reached from a kind
  // listed before it.
  for (size_t i = 0; i < order.size(); ++i) {
    for (const FlatField& f : order[i]->Record().Flat()) {
      const Shape s = ShapeOf(f.field->Type());
      if (s.value->kind != TypeKind::Record) continue;
      const size_t to = static_cast<size_t>(index.at(s.value));
      // The first place found wins, and it is also the only one asked for borrowed descriptions.
      if (placed[to]) continue;
      placed[to] = true;
      places[to] = places[i];
      places[to].first.push_back(f.field->yaml_key);
      places[to].second.push_back(s.list);
    }
  }

  // Counting comes before naming, so that the first of two kinds sharing a name is numbered too:
  // two kinds "X" become "X1" and "X2", while a lone "X" stays bare.
  std::map<std::string_view, int> names;
  for (const TypeDesc* t : order) ++names[t->Record().name];
  std::map<std::string_view, int> numbered;
  for (size_t i = 0; i < order.size(); ++i) {
    const RecordDesc& d = order[i]->Record();
    Record r;
    r.desc = &d;
    r.name = std::string(d.name);
    if (names[d.name] > 1) r.name += std::to_string(++numbered[d.name]);
    const Steps& place = places[i].first;
    r.place = PlaceText(place, places[i].second);
    for (const FlatField& flat : d.Flat()) {
      const FieldDesc& f = *flat.field;
      // Skipped fields make positions in `keys` differ from those in Flat(), so the two indexes
      // are not interchangeable.
      if (f.yaml_key.empty()) continue;
      Key k;
      k.name = f.yaml_key;
      k.field = &f;
      k.doc = f.doc;
      k.header = i == 0 && std::find(std::begin(kHeaderKeys), std::end(kHeaderKeys), k.name) !=
                               std::end(kHeaderKeys);
      // Runs only while there is no text: a field with its own description asks nobody, and a
      // lender whose field is also silent is passed over without being recorded.
      for (size_t l = 0; l < lenders.size() && k.doc.empty(); ++l) {
        if (const FieldDesc* there = FieldAt(*lenders[l], place, f.yaml_key)) {
          k.doc = there->doc;
          if (!k.doc.empty()) k.lender = there;
        }
      }
      // A field that says nothing is the newer one's, what it accepts
      // included (for this version's output).
      record::AcceptedFn accepted = f.accepted;
      if (!accepted && f.doc.empty() && k.lender) accepted = k.lender->accepted;
      if (accepted) k.accepted = accepted(rules);
      const Shape s = ShapeOf(f.Type());
      if (s.value->kind == TypeKind::Record) k.record = index.at(s.value);
      r.keys.push_back(k);
    }
    doc.records.push_back(std::move(r));
  }
  return doc;
}

// The keys of `d` at every place, walked from the root.
std::vector<Place> Places(const Document& d) {
  std::vector<Place> places;
  std::vector<int> open;  // the records being walked, outermost first
  auto walk = [&](auto& self, int record, const std::string& prefix, int parent) -> void {
    open.push_back(record);
    const std::vector<Key>& keys = d.records[static_cast<size_t>(record)].keys;
    for (size_t i = 0; i < keys.size(); ++i) {
      const Key& k = keys[i];
      const int at = static_cast<int>(places.size());
      places.push_back({prefix + std::string(k.name), record, static_cast<int>(i), parent, {}});
      // `open` holds just the current chain of records, so one shared by sibling keys is expanded
      // under each, while one that contains itself stops here instead of recursing without end.
      if (k.record < 0 || std::find(open.begin(), open.end(), k.record) != open.end()) continue;
      // A copy, because the recursion grows `places` and may move its elements. The stored path
      // also stays without the marker: "storage.files" is kept, and its children start with
      // "storage.files[].".
      std::string below = places.back().path;
      if (ShapeOf(k.Type()).list) below += "[]";
      self(self, k.record, below + ".", at);
    }
    open.pop_back();
  };
  if (!d.records.empty()) walk(walk, 0, "", -1);
  return places;
}

}  // namespace

const Place* Document::Find(std::string_view path) const {
  auto it = by_path.find(std::string(path));
  return it == by_path.end() ? nullptr : &places[it->second];
}

// Only neighbours are compared, so a variant's versions must be adjacent: variants a, a, b give
// runs of 2 and 1. The spans view the storage of `docs` and must not outlive it.
std::vector<std::span<const Document>> ByVariant(std::span<const Document> docs) {
  std::vector<std::span<const Document>> runs;
  for (size_t begin = 0; begin < docs.size();) {
    size_t end = begin + 1;
    while (end < docs.size() && docs[end].variant == docs[begin].variant) ++end;
    runs.push_back(docs.subspan(begin, end - begin));
    begin = end;
  }
  return runs;
}

const std::vector<Document>& Documents() {
  static const std::vector<Document> documents = [] {
    const std::vector<config::RegisteredVersion> versions = config::RegisteredVersions();
    std::vector<Document> docs;
    docs.reserve(versions.size());
    for (size_t i = 0; i < versions.size(); ++i) docs.push_back(Build(versions, i));
    for (Document& d : docs) {
      d.places = Places(d);
      d.by_path.reserve(d.places.size());
      for (size_t i = 0; i < d.places.size(); ++i) d.by_path.emplace(d.places[i].path, i);
    }
    for (Document& d : docs) {
      for (Place& p : d.places) {
        // Versions are registered oldest first; this one has the path.
        for (const Document& o : docs) {
          // The document itself is among those searched, so its own version is the latest possible
          // answer. A key that was dropped and came back still gets the earliest version.
          if (o.variant == d.variant && o.Find(p.path)) {
            p.since = o.version;
            break;
          }
        }
      }
    }
    return docs;
  }();
  return documents;
}

}  // namespace sorrel::schema
