#include "plinth/config/v3_4_experimental/types/resource.hpp"

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/url_check.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;
namespace {

// The characters a header name may hold (an HTTP token).
bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// "content-TYPE" is "Content-Type". A name that is no token at all is left
// as written: changing its case could not make it valid, only different.
std::string CanonicalHeaderName(std::string_view name) {
  for (char c : name) {
    if (!IsTokenChar(static_cast<unsigned char>(c))) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    upper = c == '-';
  }
  return out;
}

}  // namespace

Report HTTPHeader::Validate(const ContextPath& path) const {
  Report r;
  if (Name.empty()) r.AddOnError(path.Append("name"), Err(errors::ErrHTTPHeaderNameEmpty));
  // An absent value is left to whoever fills it in later; a present empty
  // one would send a header that says nothing.
  if (Value && Value->empty()) {
    r.AddOnError(path.Append("value"), Err(errors::ErrHTTPHeaderUnparsable));
  }
  return r;
}

Result<std::map<std::string, std::vector<std::string>>> Parse(const HTTPHeaders& headers) {
  std::map<std::string, std::vector<std::string>> out;
  for (const HTTPHeader& h : headers) {
    if (h.Name.empty()) return Err(errors::ErrHTTPHeaderNameEmpty);
    if (!h.Value || h.Value->empty()) return Err(errors::ErrHTTPHeaderUnparsable);
    out[CanonicalHeaderName(h.Name)].push_back(h.Value->str());
  }
  return out;
}

Report Verification::Validate(const ContextPath& path, const util::Rules& rules) const {
  Report r;
  if (Status s = util::validateHash(Hash, rules.Hashes)) r.AddOnError(path.Append("hash"), s);
  return r;
}

Report validateFetched(const ContextPath& path, std::optional<std::string_view> compression,
                       std::optional<std::string_view> hash,
                       std::optional<std::string_view> source, const util::Rules& rules,
                       bool encoded) {
  Report r;
  if (compression && !compression->empty() && *compression != "gzip") {
    r.AddOnError(path.Append("compression"), Err(errors::ErrCompressionInvalid));
  }
  // A present empty source means empty contents, which a hash still
  // verifies; only a missing one leaves it nothing to check.
  if (hash && !source) {
    r.AddOnError(path.Append({"verification", "hash"}), Err(errors::ErrVerificationWithoutSource));
  }
  // Decoding a data URL is the dearest check of a config, and one the
  // translator wrote cannot fail it.
  if (!encoded) {
    if (Status s = util::validateURLNilOK(source, rules.URLs)) r.AddOnError(path.Append("source"), s);
  }
  return r;
}

Report Resource::Validate(const ContextPath& path, const util::Rules& rules) const {
  Report r = validateFetched(path, Compression, Verification.Hash, Source, rules, SourceEncoded);
  if (!HTTPHeaders.empty()) {
    if (Status s = util::validateHTTPHeadersSource(Source)) {
      r.AddOnError(path.Append("httpHeaders"), s);
    }
  }
  return r;
}

}  // namespace sorrel::plinth::v3_4_experimental
