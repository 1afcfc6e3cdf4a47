/*
 * Pins the exact message, or the absence of one, that the unit and drop-in checks give for tables
 * of names and contents. The install-section rule is tested twice: once fed from a real parse, the
 * way a caller would chain the two functions, and once with hand-built options that reach its
 * early exits directly.
 */
#include "plinth/config/shared/validations/unit.hpp"

#include <gtest/gtest.h>

namespace sorrel::plinth::validations {
namespace {

// Flattens a status to its message, with "" for no error, so that one string column in a table can
// state both outcomes.
std::string Text(const Status& s) { return s ? s->text : ""; }

// The match is exact and looks at the last extension only: "foo.Service" fails on case,
// "foo.service." fails because its extension is just ".", and "dir.service/foo" fails because a
// dot before the last slash does not count. ".service" passes, as no stem is required.
TEST(UnitNameTest, ExtensionNamesUnitType) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"foo.service", true},
      {"foo@.service", true},
      {"a.b.timer", true},
      {".service", true},
      {"a/b.mount", true},
      {"x.automount", true},
      {"x.scope", true},
      {"foo", false},
      {"foo.Service", false},
      {"foo.conf", false},
      {"dir.service/foo", false},
      {"foo.service.", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(ValidateUnitName(c.name)), c.ok ? "" : "invalid systemd unit extension");
  }
}

// "conf" fails for want of a dot, while a bare ".conf" passes. A valid unit name such as
// "x.service" is still refused as a drop-in.
TEST(DropinNameTest, ExtensionIsConf) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"override.conf", true}, {".conf", true}, {"a.b.conf", true},  {"override.CONF", false},
      {"override", false},     {"conf", false}, {"x.conf/y", false}, {"x.service", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(ValidateDropinName(c.name)), c.ok ? "" : "invalid systemd drop-in extension");
  }
}

TEST(UnitContentTest, ParsesOrNamesTheProblem) {
  // `options` is the number of options parsed and is compared only when `error` is "". In the
  // garbage case the parser prints byte values: 120 is the ASCII code of the "x" left after the
  // section name. The long line is 3010 bytes, 10 for "ExecStart=" and 3000 for the value, so it
  // passes the limit of 2048.
  struct Case {
    std::optional<std::string> contents;
    std::string error;
    size_t options;
  } cases[] = {
      {std::nullopt, "", 0},
      {"", "", 0},
      {"[Unit]\nA=1\n[Install]\nB=2\n", "", 2},
      {"[Unit]\nDescription\n",
       "invalid unit content: unexpected newline encountered while parsing option name", 0},
      {"[Unit]\nDescription", "invalid unit content: EOF", 0},
      {"[Unit", "invalid unit content: unable to find end of section", 0},
      {"[Unit] x", "invalid unit content: found garbage after section name Unit: [120]", 0},
      {"[Service]\nExecStart=" + std::string(3000, 'x'),
       "invalid unit content: line too long (max 2048 bytes)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents.value_or("(absent)"));
    auto got = validateUnitContent(c.contents);
    EXPECT_EQ(got.ok() ? "" : got.error().text, c.error);
    // A failed result holds no vector, so its size may be read only after this test.
    if (got.ok()) {
      EXPECT_EQ(got->size(), c.options);
    }
  }
}

// The install-section rule as the unit record applies it: parse the
// contents, then judge their options (none when the parse failed).
TEST(InstallSectionTest, WarnsForEnabledUnitWithoutInstall) {
  const std::string warning =
      "unit \"a.service\" is enabled, but has no install section so enable does nothing";
  struct Case {
    std::string name;
    std::optional<std::string> contents;
    bool enabled;
    std::string want;
  } cases[] = {
      {"a.service", "[Service]\nExecStart=/bin/true\n", true, warning},
      {"a.service", "[Service]\nExecStart=/bin/true\n[Install]\nWantedBy=multi-user.target\n", true,
       ""},
      {"a.service", "[Service]\nExecStart=/bin/true\n", false, ""},
      {"a.service", "[Install]\n", true, ""},             // no options at all
      {"a.service", "[Service]\nExecStart\n", true, ""},  // did not parse
      {"a.service", std::nullopt, true, ""},
      {"a.service", "", true, ""},
      {"a.service", "[install]\nWantedBy=x\n", true, warning},   // case matters
      {"a.service", "[ Install]\nWantedBy=x\n", true, warning},  // section is not trimmed
      {"a\"b\\c\n.service", "[Unit]\nA=1\n", true,
       R"(unit "a\"b\\c\n.service" is enabled, but has no install section so enable does nothing)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.contents.value_or("(absent)"));
    auto parsed = validateUnitContent(c.contents);
    // Emptiness is taken from the raw text, not from the parse: "[Install]\n" counts as having
    // contents although it yields no options.
    const bool empty = !c.contents || c.contents->empty();
    // Points into `parsed`, which must outlive the call below. A failed parse and a parse without
    // options both become null, so neither draws the warning.
    const std::vector<unit::UnitOption>* options =
        parsed.ok() && !parsed->empty() ? &*parsed : nullptr;
    EXPECT_EQ(Text(ValidateInstallSection(c.name, c.enabled, empty, options)), c.want);
  }
}

// Each of the first three calls trips one early exit: null options, an empty list, then empty
// contents despite a usable list. The last call differs from the third only in that flag, and
// warns.
TEST(InstallSectionTest, IgnoresParseAndEmptiness) {
  const std::vector<unit::UnitOption> service = {{"Service", "ExecStart", "/bin/true"}};
  const std::vector<unit::UnitOption> none;
  EXPECT_FALSE(ValidateInstallSection("a.service", true, false, nullptr));
  EXPECT_FALSE(ValidateInstallSection("a.service", true, false, &none));
  EXPECT_FALSE(ValidateInstallSection("a.service", true, true, &service));
  EXPECT_TRUE(ValidateInstallSection("a.service", true, false, &service));
}

}  // namespace
}  // namespace sorrel::plinth::validations
