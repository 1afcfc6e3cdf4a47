// Test help: a base config (or any record) read from YAML the way the
// pipeline reads it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "context/yaml/document.hpp"
#include "decode/decode.hpp"

namespace sorrel::base::testing {

template <typename T>
T DecodeYAML(std::string_view yaml) {
  T value;
  auto doc = context::yaml::Document::Load(yaml);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().text);
  if (doc.ok()) {
    Status s = decode::Decode(*doc, value);
    EXPECT_FALSE(s.has_value()) << (s ? s->text : "");
  }
  return value;
}

}  // namespace sorrel::base::testing
