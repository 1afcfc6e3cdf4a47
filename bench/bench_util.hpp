// What the benchmarks share: libyaml's bare event parse, the yardstick the
// loader and the translation are measured against, and the best-of-n timing
// their summaries print (the machine may be shared; the best run is the one
// least disturbed by others).
#pragma once

#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace sorrel::bench {

inline void BareParse(const std::string& doc) {
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
  yaml_event_t ev;
  bool done = false;
  while (!done && yaml_parser_parse(&parser, &ev)) {
    done = ev.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&ev);
  }
  yaml_parser_delete(&parser);
}

template <typename F>
double BestSeconds(F f, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace sorrel::bench
