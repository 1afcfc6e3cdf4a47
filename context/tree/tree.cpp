#include "context/tree/tree.hpp"

namespace sorrel::context {

using TreeKind = context::NodeKind;

TreeKind Node::kind() const {
  if (key_leaf_) return TreeKind::Leaf;
  switch (ref_.kind()) {
    case yaml::NodeKind::Mapping:
      return TreeKind::Map;
    case yaml::NodeKind::Sequence:
      return TreeKind::Slice;
    default:
      return TreeKind::Leaf;
  }
}

Marker Node::GetMarker() const { return Marker{Pos{0, ref_.line(), ref_.column()}, std::nullopt}; }

std::optional<size_t> Node::FindKey(std::string_view key) const {
  if (kind() != TreeKind::Map) return std::nullopt;
  return ref_.find_key(key);
}

size_t Node::size() const { return kind() == TreeKind::Leaf ? 0 : ref_.size(); }

std::string_view Node::KeyAt(size_t i) const { return ref_.key(i).text(); }

std::optional<Node> Node::Child(std::string_view key) const {
  if (auto i = FindKey(key)) return Node(ref_.value(*i));
  return std::nullopt;
}

std::optional<Node> Node::KeyLeaf(std::string_view key) const {
  if (auto i = FindKey(key)) return Node(ref_.key_as_written(*i), true);
  return std::nullopt;
}

std::optional<Node> Node::Item(size_t i) const {
  if (kind() != TreeKind::Slice || i >= ref_.size()) return std::nullopt;
  return Node(ref_.item(i));
}

std::optional<Node> Node::Step(const PathElement& e, bool last) const {
  switch (kind()) {
    case TreeKind::Map:
      if (const Key* k = std::get_if<Key>(&e)) return last ? KeyLeaf(k->text) : std::nullopt;
      if (const std::string* s = std::get_if<std::string>(&e)) return Child(*s);
      return std::nullopt;
    case TreeKind::Slice:
      if (const int64_t* idx = std::get_if<int64_t>(&e); idx && *idx >= 0) {
        return Item(static_cast<size_t>(*idx));
      }
      return std::nullopt;
    case TreeKind::Leaf:
      break;
  }
  return std::nullopt;
}

Result<Node> Node::Get(const ContextPath& path) const {
  Node at = *this;
  const size_t n = path.Path.size();
  for (size_t i = 0; i < n; ++i) {
    std::optional<Node> next = at.Step(path.Path[i], i + 1 == n);
    if (!next) return Error("invalid path");
    at = *next;
  }
  return at;
}

std::optional<Node> OwnedTree::Root() const { return doc ? TreeOf(*doc) : std::nullopt; }

std::optional<Node> TreeOf(const yaml::Document& doc) {
  if (auto root = doc.Root()) return Node(root);
  return std::nullopt;
}

Result<OwnedTree> UnmarshalToContext(std::string_view bytes) {
  OwnedTree t;
  t.input = std::make_unique<std::string>(bytes);
  // A repeated key is the record decoding's to refuse; here a later pair
  // replaces an earlier one.
  auto doc = yaml::Document::Load(*t.input, {.allow_repeated_keys = true});
  if (!doc) return doc.error();
  t.doc = std::make_unique<yaml::Document>(std::move(doc).value());
  return t;
}

namespace {

// The deepest node `path` reaches, walking down as far as it resolves: the
// node that repeatedly dropping the last element and retrying would find,
// in one pass. `steps` tells how many elements it took.
Node Deepest(const Node& root, const ContextPath& path, size_t& steps) {
  Node at = root;
  for (steps = 0; steps < path.Path.size(); ++steps) {
    // Each step is tried as a path of its own, so a Key leads to its leaf
    // wherever it stands, as the shorter paths tried after a miss would.
    std::optional<Node> next = at.Step(path.Path[steps], true);
    if (!next) break;
    at = *next;
  }
  return at;
}

}  // namespace

void Correlate(Report& report, const std::optional<Node>& root) {
  if (!root) return;
  for (Entry& e : report.Entries) {
    size_t steps = 0;
    Node at = Deepest(*root, e.Context, steps);
    // The document's first line says nothing about a generated place the
    // source has no counterpart of; the enclosing place that came from the
    // source does.
    if (steps == 0 && e.Context.Len() != 0 && e.Enclosing) at = Deepest(*root, *e.Enclosing, steps);
    e.marker = at.GetMarker();
  }
}

void CorrelateReloaded(Report& report, const std::function<Result<yaml::Document>()>& load) {
  if (report.Entries.empty()) return;
  if (Result<yaml::Document> doc = load()) Correlate(report, TreeOf(*doc));
}

}  // namespace sorrel::context
