#pragma once
// Commenting out and uncommenting a block of lines in one of five styles.
// The dialog's preview and its OK result both come from CommentText(), so the
// preview always shows what OK writes. The text stays Unicode throughout.

#include <QString>
#include <QStringList>

enum TCommentStyle : int {
    csSlash = 0, // "//" before every line
    csC = 1, // "(*" ... "*)"
    csCpp = 2, // "/*" ... "*/"
    csPascal = 3, // "{" ... "}"
    csCustom = 4, // the user's own begin and end texts
};

inline constexpr int CommentStyleCount = 5;

// The markers of a built-in style; empty for the custom style and for numbers
// out of range.
QString CommentBeginMarker(int style);
QString CommentEndMarker(int style);

// Styles 1 to 3 (and the custom style with both texts) wrap the block: the
// begin marker before the first line and the end marker after the last.
// Style 0 and the custom style without an end text mark every line; the
// custom style without a begin text changes nothing. No lines, no change.
QStringList comment(const QStringList& lines, int style, const QString& customBegin = QString(),
                    const QString& customEnd = QString());

// The reverse: a marker goes only where it stands at the line's edge (blanks
// aside); the custom style is never removed, since nothing tells its markers
// apart from the user's text.
QStringList uncomment(const QStringList& lines, int style, const QString& customBegin = QString(),
                      const QString& customEnd = QString());

// A begin marker is cut (its first occurrence) when the line, trimmed of blanks
// at both ends, starts with it; what stands before it stays.
QString RemoveBeginMarker(const QString& line, const QString& marker);
// An end marker is cut, with the blanks behind it, when the line without its
// trailing blanks ends with it.
QString RemoveEndMarker(const QString& line, const QString& marker);

// The text split into lines at CR LF, CR or LF; a final break makes no extra
// empty line, and an empty text has no lines.
QStringList SplitCommentLines(const QString& text);

// What the dialog writes in place of the selection: the input's lines,
// commented or uncommented, each followed by CR LF (also the last one).
QString CommentText(const QString& input, bool uncommentMode, int style, const QString& customBegin = QString(),
                    const QString& customEnd = QString());
