// Resources: content that a Plinth config fetches from a URL (file contents,
// configs to merge, certificate authorities, key files), with the HTTP
// headers sent for it and the hash it is verified against.
//
//   Resource r;
//   r.Source = "https://example.com/motd";
//   r.Verification.Hash = "sha512-" + digest;
//   r.Key() == "https://example.com/motd"
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/util/validations.hpp"
#include "record/record.hpp"
#include "support/error.hpp"

namespace sorrel::plinth::v3_4_experimental {

using context::ContextPath;
using context::Report;

struct HTTPHeader {
  record::Text Name;
  record::Optional<record::Text> Value;

  std::string Key() const { return Name.str(); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(HTTPHeader);
};
SORREL_DESCRIBE(HTTPHeader, SORREL_JSON(Name, "name"), SORREL_JSON(Value, "value,omitempty"))

using HTTPHeaders = record::List<HTTPHeader>;

// The headers by canonical name ("content-type" is "Content-Type"), each
// with its values in order; "HTTP header name can't be empty" or "unable to
// parse HTTP header" for a header without name or value.
Result<std::map<std::string, std::vector<std::string>>> Parse(const HTTPHeaders& headers);

struct Verification {
  record::Optional<record::Text> Hash;

  // The function name and the digest; see util::HashParts.
  Result<util::HashSpec> HashParts() const { return util::HashParts(Hash); }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Verification);
};
SORREL_DESCRIBE(Verification, SORREL_JSON(Hash, "hash,omitempty"))

// The checks of anything fetched from a URL at `path`: its compression, a
// hash without source, the source URL by `rules` unless `encoded` (below).
Report validateFetched(const ContextPath& path, std::optional<std::string_view> compression,
                       std::optional<std::string_view> hash,
                       std::optional<std::string_view> source, const util::Rules& rules,
                       bool encoded);

struct Resource {
  record::Optional<record::Text> Compression;
  v3_4_experimental::HTTPHeaders HTTPHeaders;
  record::Optional<record::Text> Source;
  v3_4_experimental::Verification Verification;
  // Set by the translator where it wrote Source itself, as the data URL of
  // contents it encoded: that URL always decodes (every form the encoder
  // writes is checked in base/util/url_test.cpp), so its check as a URL is
  // spared; a source the user wrote is checked as ever. Not a field of the
  // description: never written, read or merged as one. Copying a whole
  // resource copies it with its Source, and whatever writes Source alone
  // writes into a fresh resource, where it is unset.
  bool SourceEncoded = false;

  std::string Key() const { return Source.value_or("").str(); }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_JSON(Compression, "compression,omitempty"),
                SORREL_JSON(HTTPHeaders, "httpHeaders,omitempty"),
                SORREL_JSON(Source, "source,omitempty"),
                SORREL_JSON(Verification, "verification,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
