// Reading rich-text (RTF 1.x) documents into coloured text, as text views
// load the rich-text resources of a program.
//
// What is read: plain text; paragraph and line breaks (\par, \line, \sect,
// \page, a backslash before a line end) as "\n" and \tab as "\t";
// characters given as \'hh (Windows-1252) or \uN (with the fallback
// characters that \ucN counts skipped); the named typographic characters
// (\emdash, \bullet, \lquote and kin); and text colour: the colour table
// (\colortbl) with \cfN and \plain. Other formatting is skipped, and so
// are the groups that hold no shown text (font table, style sheet,
// document info, pictures, headers and footers, any "\*" group).
#pragma once

#include <string_view>

#include "ui/text_view.h"
#include "ui/ui_api.h"

namespace ui {

// Groups nested deeper than this make the document unreadable.
inline constexpr int kRtfMaxGroupDepth = 64;

// The document's text (UTF-8) and colour runs into `out`. False, with
// `out` untouched, when the data does not start with "{\rtf" (white space
// before it allowed) or nests groups too deep. A document cut short is
// read as far as it goes.
UI_API bool ReadRtf(std::string_view data, AttributedText& out);

}  // namespace ui
