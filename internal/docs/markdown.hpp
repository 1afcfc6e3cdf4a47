// A file format's page (program_doc.hpp's FormatDoc) as a Markdown document,
// for reading in a repository browser: the same blocks FormatPage writes in
// roff, with a contents list that links to the sections and subsections.
//
//   std::string md = MarkdownPage(ConfigManual(schema::Documents(), runs));
//
// Every text that does not come from this file goes through MarkdownEscape.
#pragma once

#include <string>
#include <string_view>

#include "internal/docs/program_doc.hpp"

namespace sorrel::internal::docs {

// Text made safe for a Markdown paragraph, list item or heading: the
// characters that would start markup (emphasis, links, code, HTML, math,
// strike-through) are escaped with a backslash, as is what would start a
// block at the start of the text (a heading, list, quote); brackets that
// cannot make a link and underscores inside a word stay as they are, so
// that places such as storage.files[].size_mib read and search as
// written. Line breaks become spaces; bytes that are not UTF-8 and control
// characters are dropped.
std::string MarkdownEscape(std::string_view text);

std::string MarkdownPage(const FormatDoc& doc);

}  // namespace sorrel::internal::docs
