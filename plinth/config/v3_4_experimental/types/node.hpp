// Files, directories and links, and what they share: the node's path, its
// owner and whether an existing node is overwritten.
//
//   File f;
//   f.Path = "/etc/motd";
//   f.Mode = 0644;
//   f.Contents.Source = "data:,hello";
//   f.Key() == "/etc/motd"; f.Depth() == 2;
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/util/path.hpp"
#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

struct NodeGroup {
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(NodeGroup);
};
SORREL_DESCRIBE(NodeGroup, SORREL_JSON(ID, "id,omitempty"), SORREL_JSON(Name, "name,omitempty"))

struct NodeUser {
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(NodeUser);
};
SORREL_DESCRIBE(NodeUser, SORREL_JSON(ID, "id,omitempty"), SORREL_JSON(Name, "name,omitempty"))

// Only ever embedded: each node kind checks the path itself.
struct Node {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  record::Text Path;
  NodeUser User;

  std::string Key() const { return Path.str(); }
  // How many parents lie between the simplified path and "/".
  int Depth() const { return util::PathDepth(Path); }
  SORREL_RECORD(Node);
};
SORREL_DESCRIBE(Node, SORREL_JSON(Group, "group,omitempty"),
                SORREL_JSON(Overwrite, "overwrite,omitempty"), SORREL_JSON(Path, "path"),
                SORREL_JSON(User, "user,omitempty"))

// The checks every node kind makes on its own fields: its path, then the
// permission bits of the kinds that have them.
Report ValidateNode(const ContextPath& path, const Node& node, const std::optional<int64_t>& mode);

// A file's checks: the node's, then overwriting without a contents source.
Report ValidateFile(const ContextPath& path, const Node& node, const std::optional<int64_t>& mode,
                    bool has_source);

struct DirectoryEmbedded1 {
  record::Optional<int64_t> Mode;
  SORREL_RECORD(DirectoryEmbedded1);
};
SORREL_DESCRIBE(DirectoryEmbedded1, SORREL_JSON(Mode, "mode,omitempty"))

struct Directory : Node, DirectoryEmbedded1 {
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Directory);
};
SORREL_DESCRIBE(Directory, SORREL_EMBED(Node), SORREL_EMBED(DirectoryEmbedded1))

struct FileEmbedded1 {
  record::List<Resource> Append;
  Resource Contents;
  record::Optional<int64_t> Mode;

  // Contents may be appended more than once.
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Append"};
    return fields;
  }
  SORREL_RECORD(FileEmbedded1);
};
SORREL_DESCRIBE(FileEmbedded1, SORREL_JSON(Append, "append,omitempty"),
                SORREL_JSON(Contents, "contents,omitempty"), SORREL_JSON(Mode, "mode,omitempty"))

struct File : Node, FileEmbedded1 {
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_EMBED(Node), SORREL_EMBED(FileEmbedded1))

struct LinkEmbedded1 {
  std::optional<bool> Hard;
  record::Optional<record::Text> Target;
  SORREL_RECORD(LinkEmbedded1);
};
SORREL_DESCRIBE(LinkEmbedded1, SORREL_JSON(Hard, "hard,omitempty"),
                SORREL_JSON(Target, "target,omitempty"))

struct Link : Node, LinkEmbedded1 {
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Link);
};
SORREL_DESCRIBE(Link, SORREL_EMBED(Node), SORREL_EMBED(LinkEmbedded1))

}  // namespace sorrel::plinth::v3_4_experimental
