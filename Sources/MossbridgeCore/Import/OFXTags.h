#pragma once

// Tag reading for OFX/QFX statements, in both the SGML form (values left unclosed, ended by a line break or
// the next tag) and the XML form (closed elements).
//
// This is a tag reader, not a document parser: it never expands entities and never builds a tree. Each
// operation behaves like the case-insensitive, dot-matches-all pattern named beside it, but runs in one
// forward pass over the text, so a damaged or hostile file of any size costs time linear in its length
// (a backtracking engine spends time quadratic in the number of unclosed elements on the same patterns).
//
// Tag names are ASCII; the text is UTF-8. Names match without regard to case (simple case folding per code
// point); "white space" after a name is tab, line feed, form feed, carriage return or any Unicode separator.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossbridge::OFXTags {

/// The contents of every `tag` element, in text order: like `<TAG(?:\s[^>]*)?>(.*?)</TAG\s*>`, group 1 of
/// each non-overlapping match. An element without its closing tag is swallowed into the next complete one,
/// or is not found when none follows. The views point into `text`.
std::vector<std::string_view> blocks(std::string_view tag, std::string_view text);

/// The raw value of the first `tag` element: like `<TAG(?:\s[^>]*)?>([^<\r\n]*)`, group 1 of the first match,
/// untrimmed. Absent when there is no such opening tag.
std::optional<std::string_view> rawValue(std::string_view tag, std::string_view text);

/// Where the value of the first `tag` element starts: just past the ">" of its opening tag, the position that
/// `rawValue` reads from. Absent when there is no such opening tag.
std::optional<std::size_t> valueStart(std::string_view tag, std::string_view text);

/// The number of non-overlapping opening tags `<TAG(?:\s[^>]*)?>` in the text.
std::size_t countOpenings(std::string_view tag, std::string_view text);

/// Whether the text holds `<TAG` followed at once by white space or `>` (no attribute scan).
bool containsTagMark(std::string_view tag, std::string_view text);

/// Whether `needle` (ASCII) occurs in `text` when ASCII letters are compared without regard to case.
bool containsIgnoringASCIICase(std::string_view text, std::string_view needle);

} // namespace mossbridge::OFXTags
