/*
 * Maps encodings and line breaks between their numberings, names and characters through stateless
 * switches, where each default decides what an unlisted number yields.
 */
#include "core/codec/TextEncoding.h"

int EncodingKindFromIndex(int index, int current)
{
    switch (index) {
    case eiAnsi: return ekAnsi;
    case eiUTF8: return ekUTF8;
    case eiUTF16LE: return ekUTF16LE;
    case eiUTF16BE: return ekUTF16BE;
    default: return current;
    }
}

// Kinds 4 and 5 become eiKeep, so passing the result to EncodingKindFromIndex with the same kind
// as current returns that kind unchanged.
int EncodingIndexFromKind(int kind)
{
    switch (kind) {
    case ekUTF8: return eiUTF8;
    case ekUTF16LE: return eiUTF16LE;
    case ekUTF16BE: return eiUTF16BE;
    case ekAnsi: return eiAnsi;
    default: return eiKeep;
    }
}

QString EncodingName(int kind)
{
    switch (kind) {
    case ekUTF8: return QStringLiteral("UTF-8");
    case ekUTF16LE: return QStringLiteral("UTF-16LE");
    case ekUTF16BE: return QStringLiteral("UTF-16BE");
    case ekAnsi: return QStringLiteral("ANSI");
    default: return QString();
    }
}

// The views point at string literals, so they stay valid without an owner. Kind 3 has a text here
// but no name in LineBreakName.
QStringView LineBreakText(int kind)
{
    switch (kind) {
    case 0:
    case 3: return u"\r\n";
    case 1: return u"\r";
    case 2: return u"\n";
    default: return u"\u2028";
    }
}

QString LineBreakName(int kind)
{
    switch (kind) {
    case lbWindows: return QStringLiteral("Windows");
    case lbMacintosh: return QStringLiteral("Macintosh");
    case lbUnix: return QStringLiteral("Unix");
    default: return QString();
    }
}

// A sample without a break, or one stopped at a NUL, decides nothing and leaves current as it was.
int LineBreakKindFromBreakType(int breakType, int current)
{
    switch (breakType) {
    case btCRLF: return lbWindows;
    case btCR: return lbMacintosh;
    case btLF: return lbUnix;
    default: return current;
    }
}
