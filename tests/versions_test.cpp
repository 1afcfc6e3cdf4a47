// The same small documents through every registered version that takes
// them, from the bytes to the output and the findings, as the command line
// runs them: what one version writes or reports and the next does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.hpp"

namespace sorrel {
namespace {

// What one run leaves to compare, flattened to strings so that rows can search it and two runs can
// be compared with plain equality.
struct Outcome {
  std::string output;
  std::string report;  // Report::String(), positions included
  std::string error;   // empty when the translation succeeded
};

Outcome Translate(const std::string& variant, const std::string& version, const std::string& body,
                  bool strict = false, bool raw = false) {
  config::common::TranslateBytesOptions options;
  options.Strict = strict;
  options.Raw = raw;
  const std::string doc = "variant: " + variant + "\nversion: " + version + "\n" + body;
  config::common::BytesResult r = config::TranslateBytes(doc, options);
  return {r.output, r.report.String(), r.error ? r.error->text : ""};
}

// One version's run of a document and what it must show: texts the output
// and the report must hold, and texts neither may hold.
struct Expect {
  std::string variant;
  std::string version;
  std::vector<std::string> output_has;
  std::vector<std::string> report_has;
  // Searched for in the output and the report but not in the error text, and defaulted so that
  // short rows can leave it out.
  std::vector<std::string> absent = {};
  bool strict = false;
  bool raw = false;
  // Rows are filled by position, so a row ending in false, false, true means not strict, not raw,
  // must fail. A row that leaves this out fails on any error with a text.
  bool fails = false;
};

// Runs `body` once per row with EXPECT checks only, so a failing row does not keep the later ones
// from running.
void Check(const std::string& body, const std::vector<Expect>& rows) {
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.variant + " " + e.version + (e.strict ? " --strict" : "") +
                 (e.raw ? " --raw" : ""));
    Outcome r = Translate(e.variant, e.version, body, e.strict, e.raw);
    EXPECT_EQ(!r.error.empty(), e.fails) << r.error << "\n" << r.report;
    for (const std::string& s : e.output_has) {
      EXPECT_NE(r.output.find(s), std::string::npos) << "output lacks " << s << ":\n" << r.output;
    }
    for (const std::string& s : e.report_has) {
      // Findings and the final error are searched as one text, so a row need not say which of the
      // two holds it.
      EXPECT_NE((r.report + r.error).find(s), std::string::npos) << "report lacks " << s << ":\n"
                                                                 << r.report << r.error;
    }
    for (const std::string& s : e.absent) {
      EXPECT_EQ((r.output + r.report).find(s), std::string::npos) << "unexpected " << s;
    }
  }
}

// An empty body leaves just the two header lines, so the output is the bare version object.
// Versions do not map one to one: skua 1.2.0 and 1.3.0 and heron 0.1.0 share 3.2.0.
TEST(VersionsTest, EachVersionWritesItsSpecVersion) {
  Check("",
        {
            {"skua", "1.0.0", {R"({"plinth":{"version":"3.0.0"}})"}, {}},
            {"skua", "1.1.0", {R"({"plinth":{"version":"3.1.0"}})"}, {}},
            {"skua", "1.2.0", {R"({"plinth":{"version":"3.2.0"}})"}, {}},
            {"skua", "1.3.0", {R"({"plinth":{"version":"3.2.0"}})"}, {}},
            {"skua", "1.4.0", {R"({"plinth":{"version":"3.3.0"}})"}, {}},
            {"skua", "1.5.0-experimental", {R"({"plinth":{"version":"3.4.0-experimental"}})"}, {}},
            {"heron", "0.1.0", {R"({"plinth":{"version":"3.2.0"}})"}, {}},
        });
}

TEST(VersionsTest, NewerKeysAreUnusedInOlderVersions) {
  const std::string kernel = "kernel_arguments:\n  should_exist:\n    - quiet\n";
  const std::string unused =
      "warning at $.kernel_arguments, line 3 col 1: Unused key kernel_arguments";
  const std::string strict = "unknown key \"kernel_arguments\" at $";
  std::vector<Expect> rows;
  for (std::string v : {"1.0.0", "1.1.0", "1.2.0", "1.3.0"}) {
    // The camel-case name is what the output would hold, so its absence shows the section was left
    // out, while the warning spells the key with an underscore and does not match.
    rows.push_back({"skua", v, {}, {unused}, {"kernelArguments"}});
    rows.push_back({"skua", v, {}, {strict}, {}, /*strict=*/true, false, /*fails=*/true});
  }
  for (std::string v : {"1.4.0", "1.5.0-experimental"}) {
    rows.push_back({"skua", v, {R"("kernelArguments":{"shouldExist":["quiet"]})"}, {}, {unused}});
  }
  Check(kernel, rows);

  // The boot device arrived in 1.3.0; before it the section is unknown.
  const std::string boot =
      "boot_device:\n  mirror:\n    devices:\n      - /dev/sda\n      - /dev/sdb\n";
  const std::string raid = R"("raid":[{"devices":["/dev/disk/by-partlabel/boot-1",)";
  Check(boot, {
                  {"skua",
                   "1.2.0",
                   {R"({"plinth":{"version":"3.2.0"}})"},
                   {"line 3 col 1: Unused key boot_device"},
                   {"raid"}},
                  {"skua", "1.3.0", {raid, R"("level":"raid1","name":"md-boot")"}, {}},
                  {"skua", "1.4.0", {raid, R"("level":"raid1","name":"md-boot")"}, {}},
                  {"skua", "1.5.0-experimental", {raid}, {}},
              });

  // Trees came with base 0.2; 0.1 does not know the key.
  Check("storage:\n  trees:\n    - local: tree\n",
        {{"skua", "1.0.0", {}, {"line 4 col 3: Unused key trees"}}});
}

TEST(VersionsTest, InlineContentsByVersion) {
  const std::string hello =
      "storage:\n  files:\n    - path: /etc/motd\n      contents:\n        inline: hello world\n";
  // Contents appended twice are no duplicates, in the reference records of
  // 3.0.0 too.
  Check(
      "storage:\n  files:\n    - path: /a\n      append:\n        - inline: x\n        - inline: "
      "x\n",
      {{"skua", "1.0.0", {R"("append":[{"source":"data:,x"},{"source":"data:,x"}])"}, {}},
       {"skua", "1.1.0", {R"("append":[{"source":"data:,x"},{"source":"data:,x"}])"}, {}}});
  // The space becomes %20, and a text this short stays uncompressed even in 1.4.0, which
  // compresses the long one below.
  Check(hello, {
                   {"skua", "1.0.0", {R"("source":"data:,hello%20world")"}, {}},
                   {"skua", "1.4.0", {R"("source":"data:,hello%20world")"}, {}},
               });
  // Long and repetitive: worth compressing from base 0.2 on, never in 0.1.
  const std::string long_text =
      "storage:\n  files:\n    - path: /etc/long\n      contents:\n"
      "        inline: " +
      std::string(2000, 'a') + "\n";
  // The 1.0.0 row closes the quote right after the 2000 letters, so a cut or padded text would not
  // match. The 1.4.0 row looks for the compression field and the base64 prefix only, leaving the
  // compressed bytes open.
  Check(long_text, {
                       {"skua",
                        "1.0.0",
                        {"\"source\":\"data:," + std::string(2000, 'a') + "\""},
                        {},
                        {"gzip", "base64"}},
                       {"skua", "1.4.0", {R"("compression":"gzip")", "data:;base64,"}, {}},
                   });
}

// One document breaks several rules, and each version reports its own set: 1.3.0 the raid level
// and the clevis conflict, 1.4.0 the missing link target and the raid level in other words. The
// absent texts keep the two sets apart.
TEST(VersionsTest, LinkRaidAndClevisRulesOf320Against330) {
  const std::string doc =
      "storage:\n"
      "  links:\n"
      "    - path: /etc/link\n"
      "  raid:\n"
      "    - name: md0\n"
      "      devices:\n"
      "        - /dev/sda\n"
      "  luks:\n"
      "    - name: data\n"
      "      device: /dev/sdb\n"
      "      clevis:\n"
      "        tpm2: true\n"
      "        custom:\n"
      "          needs_network: false\n";
  const std::string conflict =
      "error at $.storage.luks.0.clevis, line 14 col 9: cannot use custom clevis config with "
      "tpm2, tang, or threshold";
  Check(doc,
        {
            {"skua",
             "1.3.0",
             {},
             {"error at $.storage.raid.0.level, line 7 col 7: unrecognized raid level", conflict},
             {"link target is required", "raid level is required"},
             false,
             false,
             true},
            {"skua",
             "1.4.0",
             {},
             {"error at $.storage.links.0.target, line 5 col 7: link target is required",
              "error at $.storage.raid.0.level, line 7 col 7: raid level is required"},
             {"unrecognized raid level", "cannot use custom clevis"},
             false,
             false,
             true},
        });
  // Without the failing raid and clevis, 3.2.0 writes the link's empty target.
  Check("storage:\n  links:\n    - path: /etc/link\n",
        {{"skua", "1.2.0", {R"("links":[{"path":"/etc/link","target":""}])"}, {}}});
}

TEST(VersionsTest, SchemesAndHashFunctionsByVersion) {
  const std::string gs =
      "storage:\n  files:\n    - path: /f\n      contents:\n        source: gs://bucket/f\n";
  // Column 17 is where the value starts, after eight spaces and the eight characters of the key,
  // colon and space.
  const std::string bad_scheme = "line 7 col 17: invalid url scheme";
  Check(gs, {
                {"skua", "1.0.0", {}, {bad_scheme}, {}, false, false, true},
                {"skua", "1.1.0", {}, {bad_scheme}, {}, false, false, true},
                {"skua", "1.2.0", {R"("source":"gs://bucket/f")"}, {}},
            });
  // A SHA-256 digest has 64 hex digits, so the length is right and only the function's name can be
  // at fault in 1.0.0.
  const std::string sha256 =
      "storage:\n  files:\n    - path: /f\n      contents:\n"
      "        source: https://example.com/f\n"
      "        verification:\n          hash: sha256-" +
      std::string(64, 'a') + "\n";
  Check(sha256, {
                    {"skua",
                     "1.0.0",
                     {},
                     {"line 9 col 17: unrecognized hash function"},
                     {},
                     false,
                     false,
                     true},
                    {"skua", "1.1.0", {R"("hash":"sha256-)"}, {}},
                });
}

TEST(VersionsTest, HeronIsSkua130UnderItsOwnKey) {
  const std::string doc =
      "passwd:\n  users:\n    - name: core\n      ssh_authorized_keys:\n        - key\n"
      "storage:\n  files:\n    - path: /etc/motd\n      mode: 420\n"
      "      contents:\n        inline: hello\n"
      "boot_device:\n  luks:\n    tpm2: true\n";
  Outcome heron = Translate("heron", "0.1.0", doc);
  Outcome skua = Translate("skua", "1.3.0", doc);
  EXPECT_EQ(heron.error, "");
  EXPECT_EQ(heron.output, skua.output);
  EXPECT_EQ(heron.report, skua.report);
  // Two empty outputs would be equal as well, so this also shows that something was written.
  EXPECT_NE(heron.output.find(R"("version":"3.2.0")"), std::string::npos);
}

TEST(VersionsTest, ClusterVersions) {
  const std::string doc =
      "metadata:\n  name: worker\n  labels:\n    machineconfig.sorrel.dev/role: worker\n"
      "storage:\n  filesystems:\n    - device: /dev/sdb\n      format: none\n";
  const std::string none = "format \"none\" is not supported in this spec version";
  std::vector<Expect> rows;
  for (std::string v : {"4.8.0", "4.9.0"}) {
    // The agent of these versions does not look at the format; the Plinth
    // 3.2.0 checks of the config do, and know no "none".
    const std::string invalid =
        "error at $.storage.filesystems.0.format, line 10 col 15: invalid filesystem format";
    rows.push_back({"albatross", v, {}, {invalid}, {none}, false, false, true});
    // Raw output does not skip the check: the same error is expected.
    rows.push_back({"albatross", v, {}, {invalid}, {none}, false, /*raw=*/true, true});
  }
  rows.push_back({"albatross", "4.10.0-experimental", {}, {none}, {}, false, false, true});
  Check(doc, rows);

  const std::string plain =
      "metadata:\n  name: worker\n  labels:\n    machineconfig.sorrel.dev/role: worker\n";
  std::vector<Expect> ok;
  for (std::string v : {"4.8.0", "4.9.0"}) {
    // Wrapped output is YAML, with the config's version indented and quoted in it.
    ok.push_back({"albatross",
                  v,
                  {"apiVersion: machineconfig.sorrel.dev/v1\nkind: MachineConfig\n",
                   "      version: \"3.2.0\""},
                  {}});
    // Raw output is the JSON config alone, so the wrapper's kind must not appear.
    ok.push_back({"albatross",
                  v,
                  {R"({"plinth":{"version":"3.2.0"}})"},
                  {},
                  {"kind"},
                  false,
                  /*raw=*/true});
  }
  Check(plain, ok);
  Check(plain + "storage:\n  directories:\n    - path: /d\n",
        {{"albatross",
          "4.9.0",
          {},
          {"error at $.storage.directories.0, line 9 col 7: directories are not supported in "
           "this spec version"},
          {},
          false,
          false,
          true}});
}

}  // namespace
}  // namespace sorrel
