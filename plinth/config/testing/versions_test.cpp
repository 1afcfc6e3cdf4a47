// What each older spec version checks and writes differently from the next
// newer one, through the real validator walk (with the version's rules) and
// the JSON writer: the same small config built for two versions side by side.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "context/validate/validate.hpp"
#include "encoding/json/json_write.hpp"
#include "plinth/config/v3_0/types/config.hpp"

namespace sorrel::plinth {
namespace {

// What one case yields. Both parts are plain text, so cases that build configs of different
// versions can sit in one table and be compared in the same way.
struct Outcome {
  // One line per finding, each ended by a newline, as the expected texts below show; "" when the
  // walks found nothing.
  std::string report;  // Report::String() of the output walk
  // Left "" by the two version-text cases, which do not write the config out.
  std::string json;    // the compact JSON
};

// Runs one config through validation and the writer under the rules given. The config comes by
// value because its version text is overwritten here. `Config` and `rules` have to belong to the
// same spec version; SORREL_CHECK sees to that by taking both from one namespace.
template <typename Config>
Outcome Check(Config c, const util::Rules& rules) {
  // Stamps the version that the rules expect, so cases need not set it and do not get "unsupported
  // config version" mixed into their reports. It also overwrites whatever a case put there, which
  // is why the cases about the version text call the validator themselves.
  c.Plinth.Version = rules.SpecVersion.String();
  // Both walks the pipeline makes over an output config.
  context::Report r = context::ValidateWith(c, "json", context::ValidateDups);
  // The duplicate walk goes first and the rule walk is merged into its report. The hard-link case
  // relies on this order: it expects "duplicate entry defined" ahead of "hard link target is a
  // directory", both at $.storage.links.0.
  r.Merge(context::ValidateWith(c, "json", context::DefaultValidatorFor(rules)));
  // The config is written even when the report holds errors. That lets the raid case of 3.2.0
  // check its two errors and the text `"devices":null` in one run.
  return {r.String(), encoding::WriteJSON(c, false)};
}

// A config of version `ns` holding what `fill` puts in it.
#define SORREL_CHECK(ns, fill)              \
  [] {                                      \
    ns::Config c;                           \
    fill;                                   \
    return Check(c, ns::ValidationRules()); \
  }

// Builds a link of any version that has a path but no target, since the missing target is what the
// link cases are about. As a single expression it also fits straight into a SORREL_CHECK argument,
// where its comma is shielded by the parentheses of the call.
template <typename L>
L MakeLink(std::string path, bool hard) {
  L l;
  l.Path = std::move(path);
  // Hard is set only when asked for and otherwise keeps its default. The 3.2.0 case expects
  // exactly `{"path":"/a","target":""}`, so a soft link must not gain a "hard" key.
  if (hard) l.Hard = true;
  return l;
}

TEST(VersionsTest, ChecksAndOutputThatDiffer) {
  const struct {
    // Begins with the spec version under test and is printed when the case fails.
    std::string name;
    // Builds and checks the config inside the call, which hides its version's type from the table.
    // With SORREL_CHECK the filling code refers to the config as `c`. Braces do not shield commas
    // from the preprocessor, so a block passed to the macro may hold commas only inside
    // parentheses, as in std::string(64, 'a'); a declaration like `int a, b;` would be split into
    // extra arguments.
    std::function<Outcome()> run;
    // The entire expected report, so an extra, missing or reordered line fails the case; ""
    // demands a report without findings.
    std::string report;
    // Matched as a substring of the compact JSON, so it has to be written without spaces and with
    // the keys in the writer's order, as in `{"devices":null,"level":"","name":"md"}`.
    std::string json_part;  // a piece the JSON must hold, if any
  } cases[] = {
      {"3.3.0 refuses the newer version text",
       [] {
         // Calls the validator directly instead of going through Check, which would replace the
         // version text set on the next line. The duplicate walk is left out as well.
         v3_3::Config c;
         c.Plinth.Version = "3.4.0-experimental";
         return Outcome{
             context::ValidateWith(c, "json", context::DefaultValidatorFor(v3_3::ValidationRules()))
                 .String(),
             ""};
       },
       "error at $.plinth.version: unsupported config version\n", ""},
      {"3.4.0-experimental refuses 3.3.0",
       [] {
         v3_4_experimental::Config c;
         // The reverse of the case before: an older text is refused just like a newer one, so a
         // config has to carry the version text of the rules it is checked with.
         c.Plinth.Version = "3.3.0";
         return Outcome{
             context::ValidateWith(
                 c, "json", context::DefaultValidatorFor(v3_4_experimental::ValidationRules()))
                 .String(),
             ""};
       },
       "error at $.plinth.version: unsupported config version\n", ""},
      {"3.3.0: a link needs a target",
       SORREL_CHECK(v3_3, c.Storage.Links.push_back(MakeLink<v3_3::Link>("/a", false))),
       "error at $.storage.links.0.target: link target is required\n", ""},
      {"3.2.0: a link without target passes, written empty",
       SORREL_CHECK(v3_2, c.Storage.Links.push_back(MakeLink<v3_2::Link>("/a", false))), "",
       R"("links":[{"path":"/a","target":""}])"},
      {"3.2.0: an empty hard-link target is the link's own path",
       SORREL_CHECK(v3_2,
                    {
                      c.Storage.Links.push_back(MakeLink<v3_2::Link>("/a", true));
                      v3_2::Directory d;
                      d.Path = "/a";
                      c.Storage.Directories.push_back(d);
                    }),
       // A directory at the link's own path is also a second node there.
       "error at $.storage.links.0: duplicate entry defined\n"
       "error at $.storage.links.0: hard link target is a directory\n",
       ""},
      {"3.3.0: a raid without level",
       SORREL_CHECK(v3_3,
                    {
                      v3_3::Raid r;
                      r.Name = "md";
                      r.Devices.push_back(v3_3::Device("/dev/sda"));
                      c.Storage.Raid.push_back(r);
                    }),
       "error at $.storage.raid.0.level: raid level is required\n", ""},
      {"3.2.0: a raid without level or devices, devices written as null",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::Raid r;
                      r.Name = "md";
                      c.Storage.Raid.push_back(r);
                    }),
       "error at $.storage.raid.0.level: unrecognized raid level\n"
       "error at $.storage.raid.0.devices: raid devices required\n",
       R"("raid":[{"devices":null,"level":"","name":"md"}])"},
      {"3.2.0: an empty custom clevis beside tpm2 conflicts",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::Luks l;
                      l.Name = "root";
                      l.Device = "/dev/sda";
                      l.Clevis.emplace().Custom.emplace();
                      l.Clevis->Tpm2 = true;
                      c.Storage.Luks.push_back(l);
                    }),
       "error at $.storage.luks.0.clevis: cannot use custom clevis config with tpm2, tang, or "
       "threshold\n",
       R"("clevis":{"custom":{"config":"","pin":""},"tpm2":true})"},
      {"3.3.0: the same without a pin passes",
       SORREL_CHECK(v3_3,
                    {
                      v3_3::Luks l;
                      l.Name = "root";
                      l.Device = "/dev/sda";
                      l.Clevis.Tpm2 = true;
                      c.Storage.Luks.push_back(l);
                    }),
       "", ""},
      {"3.2.0: a present empty clevis is written",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::Luks l;
                      l.Name = "root";
                      l.Device = "/dev/sda";
                      l.Clevis.emplace();
                      c.Storage.Luks.push_back(l);
                    }),
       "", R"("clevis":{})"},
      {"3.2.0: a tpm2 pin without config",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::Luks l;
                      l.Name = "root";
                      l.Device = "/dev/sda";
                      l.Clevis.emplace().Custom.emplace().Pin = "tpm2";
                      c.Storage.Luks.push_back(l);
                    }),
       "error at $.storage.luks.0.clevis.custom.config: missing required custom clevis config\n",
       ""},
      {"3.2.0: needsNetwork alone asks for nothing; a config without pin is unsupported",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::Luks l;
                      l.Name = "root";
                      l.Device = "/dev/sda";
                      l.Clevis.emplace().Custom.emplace().NeedsNetwork = true;
                      c.Storage.Luks.push_back(l);
                      l.Name = "var";
                      l.Clevis->Custom->Config = "{}";
                      c.Storage.Luks.push_back(l);
                    }),
       "error at $.storage.luks.1.clevis.custom.pin: unsupported clevis pin\n", ""},
      {"3.2.0: format none is unknown",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::Filesystem f;
                      f.Device = "/dev/sda";
                      f.Format = "none";
                      c.Storage.Filesystems.push_back(f);
                    }),
       "error at $.storage.filesystems.0.format: invalid filesystem format\n", ""},
      {"3.1.0: gs is an unknown scheme",
       SORREL_CHECK(v3_1,
                    {
                      v3_1::File f;
                      f.Path = "/f";
                      f.Contents.Source = "gs://bucket/f";
                      c.Storage.Files.push_back(f);
                    }),
       "error at $.storage.files.0.contents.source: invalid url scheme\n", ""},
      {"3.2.0: gs is known",
       SORREL_CHECK(v3_2,
                    {
                      v3_2::File f;
                      f.Path = "/f";
                      f.Contents.Source = "gs://bucket/f";
                      c.Storage.Files.push_back(f);
                    }),
       "", ""},
      {"3.0.0: sha256 is an unknown hash function",
       SORREL_CHECK(v3_0,
                    {
                      v3_0::File f;
                      f.Path = "/f";
                      f.Contents.Source = "https://example.com/f";
                      f.Contents.Verification.Hash = "sha256-" + std::string(64, 'a');
                      c.Storage.Files.push_back(f);
                    }),
       "error at $.storage.files.0.contents.verification.hash: unrecognized hash function\n", ""},
      {"3.1.0: sha256 is known",
       SORREL_CHECK(v3_1,
                    {
                      v3_1::File f;
                      f.Path = "/f";
                      f.Contents.Source = "https://example.com/f";
                      f.Contents.Verification.Hash = "sha256-" + std::string(64, 'a');
                      c.Storage.Files.push_back(f);
                    }),
       "", ""},
      {"3.0.0: a merge entry without source passes, written as null",
       SORREL_CHECK(v3_0, c.Plinth.Config.Merge.emplace_back()), "",
       R"("config":{"merge":[{"source":null}]})"},
      {"3.1.0: a merge entry needs a source",
       SORREL_CHECK(v3_1, c.Plinth.Config.Merge.emplace_back()),
       "error at $.plinth.config.merge.0: source is required\n", ""},
      {"3.0.0: an empty certificate authority source has no scheme",
       SORREL_CHECK(v3_0, c.Plinth.Security.TLS.CertificateAuthorities.emplace_back()),
       "error at $.plinth.security.tls.certificateAuthorities.0.source: invalid url scheme\n", ""},
      {"3.0.0: file contents keep the resource checks",
       SORREL_CHECK(v3_0,
                    {
                      v3_0::File f;
                      f.Path = "/f";
                      f.Contents.Compression = "xz";
                      f.Contents.Verification.Hash = "sha512-" + std::string(128, 'a');
                      f.Overwrite = true;
                      c.Storage.Files.push_back(f);
                    }),
       "error at $.storage.files.0.overwrite: overwrite must be false if source is unspecified\n"
       "error at $.storage.files.0.contents.compression: invalid compression method\n"
       "error at $.storage.files.0.contents.verification.hash: source must be specified if "
       "verification is specified\n",
       ""},
      {"3.0.0: the same contents appended twice",
       SORREL_CHECK(v3_0,
                    {
                      v3_0::File f;
                      f.Path = "/f";
                      f.Append.emplace_back().Source = "data:,x";
                      f.Append.push_back(f.Append[0]);
                      c.Storage.Files.push_back(f);
                    }),
       "", R"("append":[{"source":"data:,x"},{"source":"data:,x"}])"},
      {"3.0.0: the format-empty check without mount options",
       SORREL_CHECK(v3_0,
                    {
                      v3_0::Filesystem f;
                      f.Device = "/dev/sda";
                      f.Options.push_back(v3_0::FilesystemOption("-b"));
                      c.Storage.Filesystems.push_back(f);
                    }),
       "error at $.storage.filesystems.0.format: format cannot be empty when path, label, uuid, "
       "wipeFilesystem, options, or mountOptions is specified\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = c.run();
    // A mismatch here does not end the case, so the JSON below is still compared and one run shows
    // both differences.
    EXPECT_EQ(o.report, c.report);
    if (!c.json_part.empty()) {
      // Prints the whole JSON on failure, as the searched piece alone would not tell what was
      // written instead.
      EXPECT_NE(o.json.find(c.json_part), std::string::npos) << o.json;
    }
  }
}

}  // namespace
}  // namespace sorrel::plinth
