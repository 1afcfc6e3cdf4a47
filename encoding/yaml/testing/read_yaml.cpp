#include "encoding/yaml/testing/read_yaml.hpp"

#include <yaml.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorrel::encoding::testing {

namespace {

bool Matches(const std::string& s, const char* pattern) {
  static std::map<const char*, std::regex> compiled;
  auto it = compiled.find(pattern);
  if (it == compiled.end()) it = compiled.emplace(pattern, std::regex(pattern)).first;
  return std::regex_match(s, it->second);
}

// A scalar as the YAML 1.2 core schema resolves it.
struct Resolved {
  Value::Kind kind = Value::Kind::kText;
  bool boolean = false;
  double number = 0;
  std::string integer;  // the digits of an integer; empty for other numbers
};

// How a plain scalar resolves, by the YAML 1.2 core schema. A plain text
// that a YAML 1.1 reader would take for something else fails, as the output
// must read back alike under both.
Result<Resolved> ResolvePlain(const std::string& s) {
  // Every pattern below that is not a word starts with a digit, a sign or a
  // dot; any other text is spared the regular expressions, which would take
  // seconds over a document of many thousand scalars.
  static const std::set<std::string, std::less<>> kWords = {
      "null", "Null", "NULL", "~",   "true", "True", "TRUE", "false", "FALSE", "False",
      "y",    "Y",    "yes",  "Yes", "YES",  "n",    "N",    "no",    "No",    "NO",
      "on",   "On",   "ON",   "off", "Off",  "OFF",  "<<",   "="};
  auto number = [](double d) {
    Resolved r;
    r.kind = Value::Kind::kNumber;
    r.number = d;
    return r;
  };
  if (!s.empty() && std::string_view("0123456789+-.").find(s[0]) == std::string_view::npos &&
      !kWords.contains(s)) {
    return Resolved{};
  }
  if (Matches(s, "null|Null|NULL|~|")) return Resolved{Value::Kind::kNull, false, 0, ""};
  if (Matches(s, "true|True|TRUE")) return Resolved{Value::Kind::kBool, true, 0, ""};
  if (Matches(s, "false|False|FALSE")) return Resolved{Value::Kind::kBool, false, 0, ""};
  if (Matches(s, "0x[0-9a-fA-F]+")) return number(static_cast<double>(std::stoll(s, nullptr, 16)));
  if (Matches(s, "0o[0-7]+")) return number(static_cast<double>(std::stoll(s.substr(2), nullptr, 8)));
  if (Matches(s, R"([-+]?\.(inf|Inf|INF))")) return number(s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
  if (Matches(s, R"(\.(nan|NaN|NAN))")) return number(std::nan(""));
  // An integer keeps its digits, so that a test sees any digit lost.
  if (Matches(s, "[-+]?[0-9]+")) {
    Resolved r = number(0);
    r.integer = s[0] == '+' ? s.substr(1) : s;
    const bool negative = r.integer[0] == '-';
    const size_t first = r.integer.find_first_not_of('0', negative ? 1 : 0);
    r.integer = (negative ? "-" : "") +
                (first == std::string::npos ? std::string("0") : r.integer.substr(first));
    if (r.integer == "-0") r.integer = "0";
    return r;
  }
  if (Matches(s, R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)")) {
    return number(std::strtod(s.c_str(), nullptr));
  }
  static const char* const yaml11[] = {
      "y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF",
      "[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|"
      "[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+",
      R"([-+]?([0-9][0-9_]*)?\.[0-9.]*([eE][-+][0-9]+)?|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*)",
      "[0-9]{4}-[0-9]{2}-[0-9]{2}|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:"
      "[0-9]{2}(\\.[0-9]*)?(([ \t]*)Z|[-+][0-9]{1,2}(:[0-9]{2})?)?",
      "<<|=",
  };
  for (const char* p : yaml11) {
    if (Matches(s, p)) return Error("plain " + s + " is not a text in YAML 1.1");
  }
  return Resolved{};
}

}  // namespace

Result<Tree> ReadYAML(const std::string& text) {
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  TreeBuilder builder;
  // Per open collection: whether it is a mapping whose next scalar is a key.
  struct Frame {
    bool mapping;
    bool key_next;
  };
  std::vector<Frame> stack;
  bool root = false;
  int documents = 0;
  std::optional<Error> error;
  // A node begins: in a mapping, keys and values take turns.
  auto next_is_key = [&]() {
    if (stack.empty()) {
      root = true;
      return false;
    }
    Frame& f = stack.back();
    if (!f.mapping) return false;
    const bool key = f.key_next;
    f.key_next = !key;
    return key;
  };
  for (bool done = false; !done && !error;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      error = Error(std::string("YAML parse error: ") + parser.problem);
      break;
    }
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        ++documents;
        break;
      case YAML_SCALAR_EVENT: {
        std::string s(reinterpret_cast<const char*>(event.data.scalar.value),
                      event.data.scalar.length);
        const bool key = next_is_key();
        if (event.data.scalar.tag != nullptr) {
          error = Error("explicit tag");
          break;
        }
        Resolved r;
        if (event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE) {
          auto resolved = ResolvePlain(s);
          if (!resolved.ok()) {
            error = resolved.error();
            break;
          }
          r = std::move(*resolved);
        }
        if (key && r.kind != Value::Kind::kText) {
          error = Error("a key reads as a " + std::string(KindName(r.kind)));
          break;
        }
        switch (r.kind) {
          case Value::Kind::kNull:
            builder.Null();
            break;
          case Value::Kind::kBool:
            builder.Bool(r.boolean);
            break;
          case Value::Kind::kNumber:
            if (r.integer.empty()) {
              builder.Number(r.number);
            } else {
              builder.Integer(r.integer);
            }
            break;
          default:
            builder.Text(s);
        }
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT:
        if (next_is_key()) {
          error = Error("a key reads as a collection");
          break;
        }
        stack.push_back(Frame{event.type == YAML_MAPPING_START_EVENT, true});
        builder.Open(event.type == YAML_MAPPING_START_EVENT ? Value::Kind::kObject
                                                            : Value::Kind::kArray);
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        stack.pop_back();
        builder.Close();
        break;
      case YAML_ALIAS_EVENT:
        error = Error("alias");
        break;
      case YAML_STREAM_END_EVENT:
        done = true;
        break;
      default:
        break;
    }
    yaml_event_delete(&event);
  }
  yaml_parser_delete(&parser);
  if (error) return *error;
  if (documents != 1 || !root) return Error(std::to_string(documents) + " documents");
  return std::move(builder).Finish();
}

}  // namespace sorrel::encoding::testing
