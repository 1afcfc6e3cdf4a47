/* The yardstick of the whole-process benchmarks: a process that reads a YAML
 * file and runs libyaml's bare event parse over it, nothing else.
 *
 *   bare_parse FILE    exit 0: parsed to the end of the stream
 *                      exit 1: unreadable, or a parse error (message on stderr)
 *                      exit 2: wrong arguments
 *
 * Like sorrel, it reads the whole input first and parses it from memory, so
 * the two processes do the same reading. */
#include <stdio.h>
#include <stdlib.h>
#include <yaml.h>

static int read_file(const char *name, unsigned char **data, size_t *size) {
  FILE *f = fopen(name, "rb");
  if (!f) return 0;
  size_t cap = 1 << 16, len = 0;
  unsigned char *buf = malloc(cap);
  for (;;) {
    if (!buf) { fclose(f); return 0; }
    len += fread(buf + len, 1, cap - len, f);
    if (len < cap) break;
    cap *= 2;
    unsigned char *grown = realloc(buf, cap);
    if (!grown) free(buf);
    buf = grown;
  }
  int ok = !ferror(f);
  fclose(f);
  if (!ok) { free(buf); return 0; }
  *data = buf;
  *size = len;
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bare_parse FILE\n");
    return 2;
  }
  unsigned char *data = NULL;
  size_t size = 0;
  if (!read_file(argv[1], &data, &size)) {
    perror(argv[1]);
    return 1;
  }

  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) {
    fprintf(stderr, "bare_parse: cannot initialize the parser\n");
    return 1;
  }
  yaml_parser_set_input_string(&parser, data, size);
  int status = 0;
  for (;;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      fprintf(stderr, "%s: line %lu col %lu: %s\n", argv[1],
              (unsigned long)parser.problem_mark.line + 1,
              (unsigned long)parser.problem_mark.column + 1,
              parser.problem ? parser.problem : "parse error");
      status = 1;
      break;
    }
    int end = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    if (end) break;
  }
  yaml_parser_delete(&parser);
  free(data);
  return status;
}
