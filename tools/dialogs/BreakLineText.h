#pragma once
// Text routines of the break-line dialog: breaking lines at a character, and
// putting XML on one tag per line indented by depth. They work on the text
// alone, without an XML parser, so that fragments a parser would refuse can
// still be laid out; the text stays Unicode throughout.

#include <QString>

#include <optional>

// Inserts lineBreak after every occurrence of ch; the character stays. Text
// without the character comes back unchanged.
QString BreakLines(const QString& text, QChar ch, const QString& lineBreak);

// The text without CR, LF and TAB: what the XML layout starts from, and what
// its result must still hold.
QString StripXMLLayout(const QString& text);

// The layout pass as it has always worked: one tag (or an element with its
// text only) per line, with lb between. It can drop text at the end (the last
// character is never looked at, and a closing tag after one of the same name
// is only written in some cases); BreakXML checks for that.
QString BreakXMLUnchecked(const QString& text, const QString& lb);

// The layout pass with nothing lost: its output when that holds the whole
// stripped text, the output with the lost tail on a line of its own when the
// output is a start of it, and nothing when the text cannot be laid out
// without losing or repeating some of it.
std::optional<QString> BreakXML(const QString& text, const QString& lb);

// Indents lines by tag depth, tabCount TABs per level. Empty lines are
// dropped; every line is followed by CR LF. The first line is never indented,
// and a line keeps its own leading blanks behind the added tabs.
QString IndentXML(const QString& text, int tabCount);

// BreakXML, then IndentXML; nothing when BreakXML refuses the text.
std::optional<QString> ReindentXML(const QString& text, const QString& lb, int tabCount);

// Shown when the XML cannot be re-indented without losing text.
QString XMLReindentRefusedMessage();
