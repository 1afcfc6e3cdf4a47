// The checks of the top section: the spec version, the configs to merge or
// replace with, the certificate authorities and the proxies.
#include "plinth/config/v3_4_experimental/types/config.hpp"

#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

using testing::Source;
using testing::Validated;
using testing::ValidConfig;

TEST(PlinthTest, OnlyTheVersionsOwnTextPasses) {
  const std::string unparsable =
      "error at $.plinth.version: invalid config version (couldn't parse)\n";
  const std::string unsupported = "error at $.plinth.version: unsupported config version\n";
  // The version is parsed before it is compared, so "03.4.0-experimental" passes while a
  // difference in case or build metadata is unsupported. The length 19 keeps the NUL after the 18
  // characters of the valid text; without it the row would repeat the first one. The last row's
  // major number is 2^63, one more than a signed 64-bit integer holds.
  struct Case {
    std::string version;
    std::string want;
  } cases[] = {
      {"3.4.0-experimental", ""},
      {"3.4.0", unsupported},
      {"3.3.0", unsupported},
      {"3.4.0-experimental+build.1", unsupported},
      {"3.4.0-Experimental", unsupported},
      {"03.4.0-experimental", ""},  // the same version, written otherwise
      {"3.4", unparsable},
      {"", unparsable},
      {"v3.4.0-experimental", unparsable},
      {" 3.4.0-experimental", unparsable},
      {std::string("3.4.0-experimental\0", 19), unparsable},
      {"3.4.0-exp\xff", unparsable},
      {"9223372036854775808.0.0", unparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // A bare Config rather than ValidConfig(), since the version is what varies; the other
    // sections add no messages when empty.
    Config cfg;
    cfg.Plinth.Version = c.version;
    EXPECT_EQ(Validated(cfg), c.want);
  }
}

TEST(PlinthTest, VersionComesFromTheRules) {
  // A copy, because ValidationRules() returns a const reference to one shared object.
  util::Rules older = ValidationRules();
  older.SpecVersion = semver::Version{3, 3, 0, "", ""};
  Config c;
  c.Plinth.Version = "3.3.0";
  EXPECT_EQ(Validated(c, older), "");
  // The text that passes under the default rules fails here, which shows that the check reads the
  // rules it is given and not the namespace's constant.
  c.Plinth.Version = SpecVersion.String();
  EXPECT_EQ(Validated(c, older), "error at $.plinth.version: unsupported config version\n");
}

TEST(PlinthTest, EmptyConfigNeedsOnlyAVersion) {
  // The default version is an empty text, which doesn't parse. That this is the sole message lets
  // the other tests put down whatever else they see to the fields they set.
  EXPECT_EQ(Validated(Config{}),
            "error at $.plinth.version: invalid config version (couldn't parse)\n");
  EXPECT_EQ(Validated(ValidConfig()), "");
}

// A config to merge and a certificate authority must name a source; a bad
// one is reported by the list's owner and by the resource itself.
TEST(PlinthConfigTest, MergeAndAuthoritiesRequireASource) {
  // An absent and an empty source are reported only at the entry, because the resource's own check
  // accepts both. "data:," passes since the URL itself isn't empty, only its contents.
  struct Case {
    std::optional<std::string> source;
    std::string own;       // the message at the entry itself
    std::string resource;  // the message at its source
  } cases[] = {
      {"https://example.com/base.ign", "", ""},
      {"data:,", "", ""},
      {"gs://bucket/o", "", ""},
      {std::nullopt, "source is required", ""},
      {"", "source is required", ""},
      {"ftp://example.com/x", "invalid url scheme", "invalid url scheme"},
      {"/etc/base.ign", "invalid url scheme", "invalid url scheme"},
      {"http://exa mple.com/", "unable to parse url", "unable to parse url"},
      {"https://example.com/%zz", "unable to parse url", "unable to parse url"},
      {"s3://b/k?versionId=", "invalid S3 object VersionId", "invalid S3 object VersionId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.value_or("(absent)"));
    Resource r;
    r.Source = c.source;
    Config cfg = ValidConfig();
    // The valid first entry moves the tested one to index 1, so the expected path proves that the
    // entry's own index is reported.
    cfg.Plinth.Config.Merge = {Source("https://example.com/first"), r};
    cfg.Plinth.Security.TLS.CertificateAuthorities = {r};
    std::string want;
    auto add = [&](const std::string& at, const std::string& message) {
      if (!message.empty()) want += "error at $.plinth." + at + ": " + message + "\n";
    };
    // The comparison covers the whole report, so the lines are added in its order: the entry
    // before its source, the merge list before the authorities. The ftp row expects four lines,
    // the empty source two.
    add("config.merge.1", c.own);
    add("config.merge.1.source", c.resource);
    add("security.tls.certificateAuthorities.0", c.own);
    add("security.tls.certificateAuthorities.0.source", c.resource);
    EXPECT_EQ(Validated(cfg), want);
  }
}

TEST(PlinthConfigTest, ReplaceMayBeLeftWithoutSource) {
  Config c = ValidConfig();
  // Replace isn't passed to RequireSources, so a compression without a source is accepted, and the
  // bad scheme below is reported once instead of twice.
  c.Plinth.Config.Replace.Compression = "gzip";
  EXPECT_EQ(Validated(c), "");
  c.Plinth.Config.Replace.Source = "ftp://x/y";
  EXPECT_EQ(Validated(c), "error at $.plinth.config.replace.source: invalid url scheme\n");
}

TEST(PlinthConfigTest, SchemesComeFromTheRules) {
  util::Rules older = ValidationRules();
  // The same switch that the 3.1.0 rules turn off.
  older.URLs.AcceptGS = false;
  Config c = ValidConfig();
  c.Plinth.Config.Merge = {Source("gs://bucket/base.ign")};
  EXPECT_EQ(Validated(c), "");
  EXPECT_EQ(Validated(c, older),
            "error at $.plinth.config.merge.0: invalid url scheme\n"
            "error at $.plinth.config.merge.0.source: invalid url scheme\n");
}

TEST(ProxyTest, SchemesAndThePlainHTTPWarning) {
  struct Case {
    std::optional<std::string> http;
    std::optional<std::string> https;
    std::string want;
  } cases[] = {
      {std::nullopt, std::nullopt, ""},
      {"http://proxy:3128", "https://proxy:3129", ""},
      {"https://proxy", std::nullopt, ""},
      {"HTTP://proxy:3128", std::nullopt, ""},
      {std::nullopt, "http://proxy:3128",
       "warning at $.plinth.proxy.httpsProxy: insecure plaintext HTTP proxy specified for HTTPS "
       "resources\n"},
      {"socks5://proxy:1080", std::nullopt,
       "error at $.plinth.proxy.httpProxy: proxies must be http(s)\n"},
      {"", "",
       "error at $.plinth.proxy.httpProxy: proxies must be http(s)\n"
       "error at $.plinth.proxy.httpsProxy: proxies must be http(s)\n"},
      {"proxy:3128", std::nullopt, "error at $.plinth.proxy.httpProxy: proxies must be http(s)\n"},
      {"http://proxy:31a8", "http://[::1",
       "error at $.plinth.proxy.httpProxy: unable to parse url\n"
       "error at $.plinth.proxy.httpsProxy: unable to parse url\n"},
      {std::string("http://pro\0xy", 13), std::nullopt,
       "error at $.plinth.proxy.httpProxy: unable to parse url\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.http.value_or("(absent)") + " / " + c.https.value_or("(absent)"));
    Config cfg = ValidConfig();
    cfg.Plinth.Proxy.HTTPProxy = c.http;
    cfg.Plinth.Proxy.HTTPSProxy = c.https;
    EXPECT_EQ(Validated(cfg), c.want);
  }
}

TEST(ProxyTest, NoProxyEntriesAreNotChecked) {
  Config c = ValidConfig();
  // Proxy::Validate reads only the two proxy URLs. The explicit length makes the last entry a
  // single NUL character; a bare literal would give another empty string.
  c.Plinth.Proxy.NoProxy = {"", "*", "not a host \xff", std::string("\0", 1)};
  EXPECT_EQ(Validated(c), "");
}

// Timeouts and every other section hold no checks of their own, however
// extreme their values.
TEST(PlinthTest, TimeoutsTakeAnyNumber) {
  Config c = ValidConfig();
  // Negative values pass as well as huge ones, so code that uses the timeouts can't rely on
  // validation to bound them.
  c.Plinth.Timeouts.HTTPResponseHeaders = INT64_MIN;
  c.Plinth.Timeouts.HTTPTotal = INT64_MAX;
  EXPECT_EQ(Validated(c), "");
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
