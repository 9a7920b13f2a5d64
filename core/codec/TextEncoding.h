#pragma once

#include <QString>
#include <QStringView>

// The numbers by which the editors, the codec and the dispatcher name encodings
// and line breaks. Two numberings of encodings exist side by side: the encoding
// kind of a document and the index of the encoding choice in the save dialogs.
// They are easy to mix up, so each has its own type and one mapping each way.

enum TEncodingKind : int {
    ekUTF8 = 0,
    ekUTF16LE = 1,
    ekUTF16BE = 2,
    ekAnsi = 3,
    ekNone = 4,   // none or other
    ekDetect = 5, // not yet known: only an input of a load, which detects it
};

enum TEncodingIndex : int {
    eiKeep = 0, // keep the document's encoding
    eiAnsi = 1,
    eiUTF8 = 2,
    eiUTF16LE = 3,
    eiUTF16BE = 4,
};

// The kind an encoding index stands for; an index outside 1-4 keeps current.
int EncodingKindFromIndex(int index, int current);

// The index of an encoding kind 0-3; 0 (keep) for the others.
int EncodingIndexFromKind(int kind);

// "UTF-8", "UTF-16LE", "UTF-16BE", "ANSI"; empty for the other kinds.
QString EncodingName(int kind);

// Line-break kinds of an editor.
enum TLineBreakKind : int {
    lbWindows = 0, // CR LF
    lbMacintosh = 1, // CR
    lbUnix = 2, // LF
};

// The text written between two paragraphs for a line-break kind: CR LF for 0
// and 3, CR for 1, LF for 2 and the line separator U+2028 for any other value.
QStringView LineBreakText(int kind);

// "Windows", "Macintosh", "Unix"; empty for the other kinds.
QString LineBreakName(int kind);

// Results of TBrnStreamer::GetBreakType.
enum TBreakType : int {
    btNone = 0, // no line break in the sample
    btCRLF = 1,
    btCR = 2,
    btLF = 3,
    btStopped = 4, // the scan met a NUL before the end of the sample
};

// The editor's line-break kind for a break-type result: 1 -> 0, 2 -> 1, 3 -> 2;
// the other results keep current.
int LineBreakKindFromBreakType(int breakType, int current);
