// The checks of systemd units and drop-ins as the walk places them: name
// extensions, the parse of their text, and the install-section warning.
#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

using testing::Validated;
using testing::ValidConfig;

// Checks the findings on units and drop-ins by their exact text, so severity, path, wording and
// order all count. This helper puts one unit into a config that has no findings of its own and
// returns the whole report, in which an empty string means nothing was found. The last test builds
// its config itself, because it needs two units.
std::string ValidatedUnit(const Unit& u) {
  Config c = ValidConfig();
  c.Systemd.Units = {u};
  return Validated(c);
}

TEST(UnitTest, ContentsAndTheInstallSection) {
  const std::string warning =
      "warning at $.systemd.units.0.contents: unit \"a.service\" is enabled, but has no install "
      "section so enable does nothing\n";
  const std::string service = "[Service]\nExecStart=/bin/true\n";
  // Parse failures differ only in their cause. As the whole report is compared, an enabled unit
  // that wants just this line also shows that unparsed text draws no install warning.
  auto content_error = [](const std::string& cause) {
    return "error at $.systemd.units.0.contents: invalid unit content: " + cause + "\n";
  };
  struct Case {
    std::string name;
    // Absent, empty and option-free texts draw no warning even when enabled. "[install]" still
    // does, since section names are matched by case.
    std::optional<std::string> contents;
    std::optional<bool> enabled;
    // In the CRLF row the backslash is followed by "\r", not "\n", so the line does not continue
    // and " b" is read as an option name that meets a newline. The garbage row reports its stray
    // "x" as the byte value 120. Rows with a NUL give their length, or the string would end there.
    std::string want;
  } cases[] = {
      {"without install", service, true, warning},
      {"with install", service + "[Install]\nWantedBy=multi-user.target\n", true, ""},
      {"install in other case", service + "[install]\nWantedBy=x\n", true, warning},
      {"not enabled", service, false, ""},
      {"enabled unknown", service, std::nullopt, ""},
      {"install header alone", "[Install]\n", true, ""},
      {"no options", "# nothing\n[Service]\n", true, ""},
      {"absent", std::nullopt, true, ""},
      {"empty", "", true, ""},
      {"newline in option name", "[Unit]\nDescription\n", true,
       content_error("unexpected newline encountered while parsing option name")},
      {"eof in option name", "[Unit]\nDescription", false, content_error("EOF")},
      {"open section", "[Unit", true, content_error("unable to find end of section")},
      {"garbage", "[Unit] x\n", true,
       content_error("found garbage after section name Unit: [120]")},
      {"long line", "[Service]\nExecStart=" + std::string(1 << 20, 'x'), true,
       content_error("line too long (max 2048 bytes)")},
      {"crlf continuation", "[Service]\r\nExecStart=a \\\r\n b\r\n", false,
       content_error("unexpected newline encountered while parsing option name")},
      {"lf continuation", "[Service]\nExecStart=a \\\n b\n", true, warning},
      {"nul and bad utf-8", std::string("[Service]\nA=\0\xff\xfe\n", 16), true, warning},
      {"bytes before any section", std::string("\0\xff=\n", 4), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unit u;
    u.Name = "a.service";
    u.Contents = c.contents;
    u.Enabled = c.enabled;
    EXPECT_EQ(ValidatedUnit(u), c.want);
  }
}

TEST(UnitTest, NameNeedsAUnitExtension) {
  // Nothing need stand before the extension, but its case counts. The last name keeps its trailing
  // NUL through the length 8, so it does not end in ".mount" and is refused.
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"web.service", true},
      {"foo@.service", true},
      {".service", true},
      {"a.b.timer", true},
      {"foo", false},
      {"foo.Service", false},
      {"foo.conf", false},
      {"", false},
      {std::string("\xff.mount\0", 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unit u;
    // Contents and Enabled stay unset, so only the name can bring a finding.
    u.Name = c.name;
    EXPECT_EQ(ValidatedUnit(u),
              c.ok ? "" : "error at $.systemd.units.0.name: invalid systemd unit extension\n");
  }
}

// The name in the warning is quoted, so that any byte of it reads plainly.
TEST(UnitTest, WarningQuotesTheName) {
  Unit u;
  // The quote, backslash, newline and 0xff byte must each come out escaped; a raw newline would
  // split the finding over two lines.
  u.Name = "a\"b\\\n\xff.service";
  u.Contents = "[Service]\nExecStart=/bin/true\n";
  u.Enabled = true;
  EXPECT_EQ(ValidatedUnit(u),
            "warning at $.systemd.units.0.contents: unit \"a\\\"b\\\\\\n\\xff.service\" is "
            "enabled, but has no install section so enable does nothing\n");
}

TEST(DropinTest, ContentsThenName) {
  struct Case {
    std::string name;
    std::optional<std::string> contents;
    // The "override" row fails twice and fixes the order: contents before name, the reverse of a
    // unit's own.
    std::string want;
  } cases[] = {
      {"override.conf", "[Service]\nEnvironment=A=1\n", ""},
      {"override.conf", std::nullopt, ""},
      {"override.CONF", std::nullopt,
       "error at $.systemd.units.0.dropins.1.name: invalid systemd drop-in extension\n"},
      {"override", "[Service",
       "error at $.systemd.units.0.dropins.1.contents: invalid unit "
       "content: unable to find end of section\n"
       "error at $.systemd.units.0.dropins.1.name: invalid systemd "
       "drop-in extension\n"},
      {"", "", "error at $.systemd.units.0.dropins.1.name: invalid systemd drop-in extension\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unit u;
    u.Name = "a.service";
    u.Enabled = true;  // a drop-in's [Install] is not the unit's concern here
    // A valid drop-in takes index 0, so a finding at dropins.1 shows that the path follows the
    // list position.
    Dropin first;
    first.Name = "first.conf";
    Dropin d;
    d.Name = c.name;
    d.Contents = c.contents;
    u.Dropins = {first, d};
    EXPECT_EQ(ValidatedUnit(u), c.want);
  }
}

// A unit's own findings, name first, come before those of its drop-ins.
TEST(UnitTest, FindingsInWalkOrder) {
  Unit u;
  u.Name = "a.conf";
  u.Contents = "[Unit]\nDescription";
  u.Enabled = true;
  Dropin d;
  d.Name = "x.service";
  u.Dropins = {d};
  Config c = ValidConfig();
  // The default unit has an empty name, which is refused, and absent contents, which are not, so
  // it adds one line before the three of units.1.
  c.Systemd.Units = {Unit{}, u};
  EXPECT_EQ(Validated(c),
            "error at $.systemd.units.0.name: invalid systemd unit extension\n"
            "error at $.systemd.units.1.name: invalid systemd unit extension\n"
            "error at $.systemd.units.1.contents: invalid unit content: EOF\n"
            "error at $.systemd.units.1.dropins.0.name: invalid systemd drop-in extension\n");
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
