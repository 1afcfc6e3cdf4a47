// The source position tree: the shape of the Sorrel document (mappings,
// sequences, leaves) with the line and column where each node starts, so
// that any ContextPath can be resolved to a place in the user's text.
//
//   Result<OwnedTree> tree = UnmarshalToContext(bytes);
//   Result<Node> n = tree->Root()->Get(MakePath("yaml", "storage", "files", 0));
//   Correlate(report, tree->Root());   // every entry gets the deepest node's marker
//
// A mapping is a MapNode (children and key leaves by key text), a sequence a
// SliceNode, and scalars and aliases are Leafs: aliases are not followed, so
// paths into aliased content stop at the alias. Nodes are light views over
// the loaded Document. A key repeated in one mapping is no error here (the
// record decoding refuses it): the later pair replaces the earlier one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "context/yaml/document.hpp"
#include "support/error.hpp"

namespace sorrel::context {

enum class NodeKind { Leaf, Map, Slice };

class Node {
 public:
  explicit Node(yaml::DocNodeRef ref) : ref_(ref) {}

  NodeKind kind() const;
  Marker GetMarker() const;
  std::pair<int64_t, int64_t> Start() const { return GetMarker().Start(); }
  std::pair<int64_t, int64_t> End() const { return GetMarker().End(); }

  // The node the path leads to, or the error "invalid path". The path's
  // tag plays no part.
  Result<Node> Get(const ContextPath& path) const;
  // One step of Get: the node below this one at `element`, where a Key step
  // only leads anywhere as the `last` step of a path.
  std::optional<Node> Step(const PathElement& element, bool last) const;

  // MapNode: its keys in document order (one per pair, so a repeated key
  // comes once per pair), the child under a key, and the leaf of the key
  // itself (absent when the key is not there); for a repeated key, those
  // of its last pair.
  size_t size() const;
  std::string_view KeyAt(size_t i) const;
  std::optional<Node> Child(std::string_view key) const;
  std::optional<Node> KeyLeaf(std::string_view key) const;
  // SliceNode: the i-th child.
  std::optional<Node> Item(size_t i) const;

 private:
  Node(yaml::DocNodeRef ref, bool key_leaf) : ref_(ref), key_leaf_(key_leaf) {}
  // Index of the last pair with this key (a later pair replaces an earlier).
  std::optional<size_t> FindKey(std::string_view key) const;

  yaml::DocNodeRef ref_;
  bool key_leaf_ = false;  // a key of a mapping, seen as a leaf
};

// A tree that owns the text and the document it was built from.
struct OwnedTree {
  std::unique_ptr<std::string> input;
  std::unique_ptr<yaml::Document> doc;

  // The root, or nothing for a document without content.
  std::optional<Node> Root() const;
};

// The position tree of a document's node tree (the root, or nothing).
std::optional<Node> TreeOf(const yaml::Document& doc);

// Parses the bytes and builds their position tree. Keys may repeat.
Result<OwnedTree> UnmarshalToContext(std::string_view bytes);

// Fills every entry's marker with the marker of the deepest node its path
// reaches (the root when even the first step misses, unless the entry has an
// `Enclosing` place: then the deepest node that place reaches). The paths
// are not changed. Without a root the report is left as it is.
void Correlate(Report& report, const std::optional<Node>& root);

// Correlate for findings made after the document's table was freed: `load`
// reads the same bytes the same way again, which it does only when the
// report has an entry to place. A failed load leaves the report as it is.
void CorrelateReloaded(Report& report, const std::function<Result<yaml::Document>()>& load);

}  // namespace sorrel::context
