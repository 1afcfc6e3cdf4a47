#include "plinth/config/util/url.hpp"

#include <cstdint>

#include "support/quote.hpp"

namespace sorrel::plinth::util {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
bool IsNonASCII(char c) { return static_cast<uint8_t>(c) >= 0x80; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Whether the "%" at text[i] begins a complete escape.
bool EscapeAt(std::string_view text, size_t i) {
  return i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]);
}

Error BadEscape(std::string_view text, size_t i) {
  return Error("invalid percent-encoding " + Quote(text.substr(i, 3)));
}

Status CheckEscapes(std::string_view text) {
  for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    if (!EscapeAt(text, i)) return BadEscape(text, i);
  }
  return std::nullopt;
}

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Four decimal numbers up to 255, as in an IPv6 address's last 32 bits.
bool IsIPv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    size_t len = 0;
    int value = 0;
    while (len < s.size() && len < 4 && IsDigit(s[len])) value = value * 10 + (s[len++] - '0');
    if (len == 0 || len > 3 || value > 255) return false;
    s.remove_prefix(len);
    if (part < 3) {
      if (s.empty() || s[0] != '.') return false;
      s.remove_prefix(1);
    }
  }
  return s.empty();
}

// Up to eight groups of one to four hexadecimal digits separated by ":", one
// "::" standing for one or more zero groups, the last 32 bits optionally
// written as an IPv4 address.
bool IsIPv6(std::string_view s) {
  const size_t n = s.size();
  int groups = 0;
  bool elided = false;
  size_t i = 0;
  if (s.substr(0, 2) == "::") {
    elided = true;
    i = 2;
  } else if (!s.empty() && s[0] == ':') {
    return false;
  }
  while (i < n) {
    size_t j = i;
    while (j < n && IsHex(s[j])) ++j;
    if (j < n && s[j] == '.') {
      if (!IsIPv4(s.substr(i))) return false;
      groups += 2;
      break;
    }
    if (j == i || j - i > 4) return false;
    ++groups;
    if (j == n) break;
    if (s[j] != ':') return false;
    if (j + 1 < n && s[j + 1] == ':') {
      if (elided) return false;
      elided = true;
      i = j + 2;
    } else {
      i = j + 1;
      if (i == n) return false;  // a single trailing ":"
    }
  }
  return elided ? groups <= 7 : groups == 8;
}

// The inside of "[...]": an IPv6 address with an optional zone ("%25" and
// the zone's name), or an IPvFuture literal ("v", a version, ".", text).
bool IsIPLiteral(std::string_view s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) {
    size_t dot = s.find('.');
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == s.size()) return false;
    for (size_t i = 1; i < dot; ++i) {
      if (!IsHex(s[i])) return false;
    }
    for (char c : s.substr(dot + 1)) {
      if (!IsUnreserved(c) && !IsSubDelim(c) && c != ':') return false;
    }
    return true;
  }
  size_t zone = s.find("%25");
  if (zone != std::string_view::npos) {
    std::string_view name = s.substr(zone + 3);
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '%') {
        if (!EscapeAt(name, i)) return false;
        i += 2;
      } else if (!IsUnreserved(name[i])) {
        return false;
      }
    }
    s = s.substr(0, zone);
  }
  return IsIPv6(s);
}

Status CheckPort(std::string_view port) {
  if (!AllDigits(port)) return Error("invalid port " + Quote(port));
  return std::nullopt;
}

// A registered name or IPv4 address. Non-ASCII bytes are let through for
// internationalised names written as they are.
Status CheckHostName(std::string_view host) {
  for (size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (c == '%') {
      if (!EscapeAt(host, i)) return BadEscape(host, i);
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && !IsNonASCII(c)) {
      return Error("invalid character " + Quote(std::string_view(&host[i], 1)) + " in host name");
    }
  }
  return std::nullopt;
}

Status ParseHostPort(std::string_view hostport, URL& u) {
  if (!hostport.empty() && hostport[0] == '[') {
    size_t close = hostport.find(']');
    if (close == std::string_view::npos) return Error("missing \"]\" in host");
    std::string_view after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return Error("invalid text " + Quote(after) + " after IP literal");
      if (auto err = CheckPort(after.substr(1))) return err;
      u.Port = after.substr(1);
    }
    std::string_view literal = hostport.substr(1, close - 1);
    if (!IsIPLiteral(literal)) return Error("invalid IP literal " + Quote(literal));
    u.Host = hostport.substr(0, close + 1);
    return std::nullopt;
  }
  std::string_view host = hostport;
  if (size_t colon = hostport.rfind(':'); colon != std::string_view::npos) {
    host = hostport.substr(0, colon);
    if (auto err = CheckPort(hostport.substr(colon + 1))) return err;
    u.Port = hostport.substr(colon + 1);
  }
  if (auto err = CheckHostName(host)) return err;
  u.Host = host;
  return std::nullopt;
}

}  // namespace

Result<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  // Contents can run to megabytes: copy the plain runs between escapes whole.
  auto next_special = [&](size_t from) {
    return plus_is_space ? text.find_first_of("%+", from) : text.find('%', from);
  };
  for (size_t next; (next = next_special(i)) != std::string_view::npos;) {
    out.append(text.substr(i, next - i));
    if (text[next] == '+') {
      out.push_back(' ');
      i = next + 1;
      continue;
    }
    if (!EscapeAt(text, next)) return BadEscape(text, next);
    out.push_back(static_cast<char>(HexValue(text[next + 1]) << 4 | HexValue(text[next + 2])));
    i = next + 3;
  }
  out.append(text.substr(i));
  return out;
}

Result<URL> ParseURL(std::string_view text) {
  for (char c : text) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7f) {
      return Error("invalid control character in URL");
    }
  }
  URL u;
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (auto err = CheckEscapes(fragment)) return *err;
    u.Fragment = fragment;
    rest = rest.substr(0, hash);
  }

  if (!rest.empty() && rest[0] == ':') return Error("missing scheme before \":\"");
  if (!rest.empty() && IsAlpha(rest[0])) {
    size_t i = 1;
    while (i < rest.size() && (IsAlpha(rest[i]) || IsDigit(rest[i]) || rest[i] == '+' ||
                               rest[i] == '-' || rest[i] == '.')) {
      ++i;
    }
    if (i < rest.size() && rest[i] == ':') {
      u.Scheme.reserve(i);
      for (char c : rest.substr(0, i)) {
        u.Scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
      rest.remove_prefix(i + 1);
    }
  }

  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    u.RawQuery = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }

  if (!u.Scheme.empty() && (rest.empty() || rest[0] != '/')) {
    // An opaque part is held to the path's rule on escapes, a data URL's
    // payload too: a text that is no URL is not judged as a data URL.
    if (auto err = CheckEscapes(rest)) return *err;
    u.Opaque = rest;
    return u;
  }
  if (u.Scheme.empty() && (rest.empty() || rest[0] != '/')) {
    // Without a scheme, "a:b" in front would be taken for one by the next reader.
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
      return Error("first path segment in a reference without scheme contains \":\"");
    }
  }

  if (rest.substr(0, 2) == "//") {
    u.HasAuthority = true;
    size_t end = rest.find('/', 2);
    std::string_view authority = rest.substr(2, end == std::string_view::npos ? end : end - 2);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    std::string_view hostport = authority;
    // The last "@" ends the user info: a password may hold an unescaped "@".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      if (auto err = CheckEscapes(userinfo)) return *err;
      u.UserInfo = userinfo;
      hostport = authority.substr(at + 1);
    }
    if (auto err = ParseHostPort(hostport, u)) return *err;
  }

  if (auto err = CheckEscapes(rest)) return *err;
  u.Path = rest;
  return u;
}

namespace {

// Percent-decoding of a query key or value, with "+" read as a space. A "%"
// that does not begin a complete escape stays as it is written: the query
// is not the checks' business, but a pair must not vanish because of it.
std::string DecodeQueryPart(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && EscapeAt(text, i)) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

QueryPairs ParseQuery(std::string_view raw_query) {
  QueryPairs pairs;
  for (size_t start = 0; start <= raw_query.size();) {
    size_t end = raw_query.find_first_of("&;", start);
    if (end == std::string_view::npos) end = raw_query.size();
    std::string_view piece = raw_query.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    pairs.emplace_back(DecodeQueryPart(piece.substr(0, eq)),
                       DecodeQueryPart(eq == std::string_view::npos ? "" : piece.substr(eq + 1)));
  }
  return pairs;
}

std::optional<std::string> QueryValue(const QueryPairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

}  // namespace sorrel::plinth::util
