// Users and groups to create or change on the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// An entry here is a bare string of its own type, not a PasswdGroup, so listing a group for a user
// does not describe that group.
SORREL_NAMED_STRING(Group);  // a supplementary group of a user
SORREL_NAMED_STRING(SSHAuthorizedKey);

// Name is the one field that is not optional, and the one whose JSON key below goes without
// omitempty.
struct PasswdGroup {
  record::Optional<int64_t> Gid;
  record::Text Name;
  record::Optional<record::Text> PasswordHash;
  // Unset, false and true are three states; reading an unset flag as false loses whether the
  // config said anything.
  std::optional<bool> ShouldExist;
  std::optional<bool> System;

  // The key is the name as written, whatever the gid: two entries named "core" with gids 1 and 2
  // share the key "core".
  std::string Key() const { return Name.str(); }
  SORREL_RECORD(PasswdGroup);
};
SORREL_DESCRIBE(PasswdGroup, SORREL_JSON(Gid, "gid,omitempty"), SORREL_JSON(Name, "name"),
                SORREL_JSON(PasswordHash, "passwordHash,omitempty"),
                SORREL_JSON(ShouldExist, "shouldExist,omitempty"),
                SORREL_JSON(System, "system,omitempty"))

struct PasswdUser {
  record::Optional<record::Text> Gecos;
  record::List<Group> Groups;
  record::Optional<record::Text> HomeDir;
  record::Text Name;
  std::optional<bool> NoCreateHome;
  std::optional<bool> NoLogInit;
  std::optional<bool> NoUserGroup;
  record::Optional<record::Text> PasswordHash;
  // Held apart from Groups and as plain text, so code that looks for a user's groups has to read
  // both fields.
  record::Optional<record::Text> PrimaryGroup;
  record::List<SSHAuthorizedKey> SSHAuthorizedKeys;
  record::Optional<record::Text> Shell;
  std::optional<bool> ShouldExist;
  std::optional<bool> System;
  record::Optional<int64_t> UID;

  // UID plays no part in the key, so two names with the same UID stay two distinct entries.
  std::string Key() const { return Name.str(); }
  SORREL_RECORD(PasswdUser);
};
// Pairs each member with its JSON key, which differs in case: UID is "uid", SSHAuthorizedKeys is
// "sshAuthorizedKeys". The entries stand in the order of the members above.
SORREL_DESCRIBE(PasswdUser, SORREL_JSON(Gecos, "gecos,omitempty"),
                SORREL_JSON(Groups, "groups,omitempty"), SORREL_JSON(HomeDir, "homeDir,omitempty"),
                SORREL_JSON(Name, "name"), SORREL_JSON(NoCreateHome, "noCreateHome,omitempty"),
                SORREL_JSON(NoLogInit, "noLogInit,omitempty"),
                SORREL_JSON(NoUserGroup, "noUserGroup,omitempty"),
                SORREL_JSON(PasswordHash, "passwordHash,omitempty"),
                SORREL_JSON(PrimaryGroup, "primaryGroup,omitempty"),
                SORREL_JSON(SSHAuthorizedKeys, "sshAuthorizedKeys,omitempty"),
                SORREL_JSON(Shell, "shell,omitempty"),
                SORREL_JSON(ShouldExist, "shouldExist,omitempty"),
                SORREL_JSON(System, "system,omitempty"), SORREL_JSON(UID, "uid,omitempty"))

struct Passwd {
  record::List<PasswdGroup> Groups;
  record::List<PasswdUser> Users;
  SORREL_RECORD(Passwd);
};
SORREL_DESCRIBE(Passwd, SORREL_JSON(Groups, "groups,omitempty"),
                SORREL_JSON(Users, "users,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
