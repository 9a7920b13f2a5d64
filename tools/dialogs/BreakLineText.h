#pragma once
// Text routines of the break-line dialog: breaking lines at a character, and
// laying XML out one element a line, indented by depth. The XML is read by a
// small reader of our own that keeps every character's place, so that what
// is not layout (text, CDATA, comments, instructions, the declaration and
// doctype, references, attributes with their order and quotes) comes back
// exactly as written; the text stays Unicode throughout.

#include <QString>

#include <optional>

// Inserts lineBreak after every occurrence of ch; the character stays. Text
// without the character comes back unchanged.
QString BreakLines(const QString& text, QChar ch, const QString& lineBreak);

// What is wrong with XML that cannot be laid out: the fault, and where it
// lies in the text (1-based line and column, columns in UTF-16 units).
struct TXmlLayoutError
{
    QString What;
    qsizetype Line = 0;
    qsizetype Column = 0;
};

// Lays out XML (a whole document or a fragment with several elements) the
// way a formatting XML tool does: only the white space between markup is
// changed. An element whose content is elements, comments and instructions
// with nothing but white space between them has each child on a line of its
// own, one indent unit (tabCount TABs) deeper than itself, and its end tag on
// a line of its own; an element that holds any other text or CDATA (mixed
// content), that holds only white space, or that asks for xml:space
// "preserve", is kept as written with everything inside it. Markup at the
// top goes on lines of its own, unless text other than white space stands
// there too. White space before the first markup is kept; white space after
// the last becomes one lb when it holds a line break. Lines get no trailing
// blanks from the layout. Nothing, and *error filled, when the XML is not
// well-formed.
std::optional<QString> ReindentXML(const QString& text, const QString& lb, int tabCount,
                                   TXmlLayoutError* error = nullptr);

// The layout without indentation: every element on a line of its own, lb
// between them; nothing when the XML is not well-formed.
std::optional<QString> BreakXML(const QString& text, const QString& lb);

// The layout indented by depth, tabCount TABs a level, with the text's own
// line break (CR LF when it has none); malformed XML comes back unchanged.
QString IndentXML(const QString& text, int tabCount);

// Shown when the XML cannot be re-indented: what is wrong and where.
QString XMLReindentRefusedMessage(const TXmlLayoutError& error);
