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

// How a plain scalar resolves, by the YAML 1.2 core schema. A plain text
// that a YAML 1.1 reader would take for something else fails, as the output
// must read back alike under both.
Result<Value> ResolvePlain(const std::string& s) {
  // Every pattern below that is not a word starts with a digit, a sign or a
  // dot; any other text is spared the regular expressions, which would take
  // seconds over a document of many thousand scalars.
  static const std::set<std::string, std::less<>> kWords = {
      "null", "Null", "NULL", "~",   "true", "True", "TRUE", "false", "FALSE", "False",
      "y",    "Y",    "yes",  "Yes", "YES",  "n",    "N",    "no",    "No",    "NO",
      "on",   "On",   "ON",   "off", "Off",  "OFF",  "<<",   "="};
  if (!s.empty() && std::string_view("0123456789+-.").find(s[0]) == std::string_view::npos &&
      !kWords.contains(s)) {
    return Value(s);
  }
  if (Matches(s, "null|Null|NULL|~|")) return Value();
  if (Matches(s, "true|True|TRUE")) return Value(true);
  if (Matches(s, "false|False|FALSE")) return Value(false);
  if (Matches(s, "0x[0-9a-fA-F]+")) return Value(static_cast<double>(std::stoll(s, nullptr, 16)));
  if (Matches(s, "0o[0-7]+"))
    return Value(static_cast<double>(std::stoll(s.substr(2), nullptr, 8)));
  if (Matches(s, R"([-+]?\.(inf|Inf|INF))")) {
    return Value(s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
  }
  if (Matches(s, R"(\.(nan|NaN|NAN))")) return Value(std::nan(""));
  if (Matches(s, R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)")) {
    return Value(std::strtod(s.c_str(), nullptr));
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
  return Value(s);
}

}  // namespace

Result<Value> ReadYAML(const std::string& text) {
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  struct Frame {
    bool mapping;
    Value::Array elements;
    std::vector<Object::Member> members;
    std::optional<std::string> key;
  };
  std::vector<Frame> stack;
  std::optional<Value> root;
  int documents = 0;
  std::optional<Error> error;
  auto attach = [&](Value v) {
    if (stack.empty()) {
      root = std::move(v);
    } else if (!stack.back().mapping) {
      stack.back().elements.push_back(std::move(v));
    } else if (!stack.back().key) {
      if (v.kind() != Value::Kind::kText) {
        error = Error("a key reads as a " + std::string(KindName(v.kind())));
        return;
      }
      stack.back().key = v.text();
    } else {
      stack.back().members.emplace_back(*stack.back().key, std::move(v));
      stack.back().key.reset();
    }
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
        if (event.data.scalar.tag != nullptr) {
          error = Error("explicit tag");
        } else if (event.data.scalar.style != YAML_PLAIN_SCALAR_STYLE) {
          attach(Value(std::move(s)));
        } else if (auto v = ResolvePlain(s); v.ok()) {
          attach(std::move(*v));
        } else {
          error = v.error();
        }
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT:
        stack.push_back(Frame{event.type == YAML_MAPPING_START_EVENT, {}, {}, {}});
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        Frame f = std::move(stack.back());
        stack.pop_back();
        attach(f.mapping ? Value(Object(std::move(f.members))) : Value(std::move(f.elements)));
        break;
      }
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
  return std::move(*root);
}

}  // namespace sorrel::encoding::testing
