// The JSON Schemas (draft-07) that editors check a Sorrel document against
// while it is written: one per registered version, and one for every
// version at once that picks a version's schema by the document's own
// `variant` and `version`.
//
//   for (const schema::Document& d : schema::Documents())
//     Write(schema::SchemaFileName(d), schema::JSONSchema(d));  // skua-1.5.0-experimental.json
//   Write("sorrel.json", schema::DispatcherSchema(schema::Documents()));
//
// A schema says what decoding reads: every record is a definition whose
// properties are its keys in decoding order, each with its meaning as the
// description an editor shows on hover; a key the record lacks is refused
// (`additionalProperties`), as the decoder warns of it. Every value may be
// null, which reads as absent. A schema sees values once a YAML reader has
// typed them, and readers differ where Sorrel goes by the field's kind: a
// boolean also takes the YAML 1.1 words ("yes", "off", ...), texts to an
// editor reading YAML 1.2, and a free text takes a boolean, which a plain
// "yes" is to a reader of YAML 1.1. A number stays refused for a text
// (Sorrel would read a plain `123` there as the text "123"), so that a
// number where a name belongs is underlined.
// Fixed sets of texts, patterns and ranges come from what the version's
// checks accept. The texts are indented JSON ending in a newline, the same
// bytes for the same descriptions.
#pragma once

#include <span>
#include <string>

#include "schema/model.hpp"

namespace sorrel::schema {

// The schema of one version's documents.
std::string JSONSchema(const Document& doc);

// One schema for all of `docs`, each embedded whole: a document is checked
// against the schema of its variant and version, and either of them unknown
// is refused with the known ones listed.
std::string DispatcherSchema(std::span<const Document> docs);

// "<variant>-<version>.json", the file a version's schema is installed as.
std::string SchemaFileName(const Document& doc);

}  // namespace sorrel::schema
