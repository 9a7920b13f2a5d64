#pragma once
// Builds a paragraph buffer from text that still holds its line breaks: the
// way a loaded file arrives, decoded piece by piece. Runs on any thread; the
// finished buffer is handed to the document, which adopts it at once.

#include "platform/memo/ParagraphBuffer.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

class TCodePage;

struct TBuildOptions {
    // The text ends at its first NUL (the memo's NullReplacement 0).
    bool StopAtNul = false;
    // For the ANSI memo: characters this code page cannot hold become "?".
    const TCodePage* CodePage = nullptr;
    TBlockLimits Limits;
};

// The kinds of line break a text held, as bits.
enum TBreakKindBits : int {
    bkCRLF = 1,
    bkCR = 2,
    bkLF = 4,
};

class TParagraphBuilder
{
public:
    explicit TParagraphBuilder(const TBuildOptions& options = {});

    // The same steps as the codec's text target. A new text begins; sizeHint
    // is an upper bound of its UTF-16 length, or 0 when unknown.
    void BeginText(qsizetype sizeHint);
    // A piece of the text, with CR LF, CR and LF still in it; a CR LF may be
    // cut between two pieces.
    void AppendText(QStringView piece);
    // A piece of the text as bytes of a code page, decoded a little at a
    // time: the text is written once, straight into the blocks.
    void AppendBytes(QByteArrayView piece, const TCodePage& codePage);
    // The text is complete, or (complete false) abandoned: then the buffer is
    // left holding one empty paragraph.
    void EndText(bool complete);

    // The finished buffer; the builder starts over empty.
    TParagraphBuffer Take();
    // The kinds of break met since the text began (TBreakKindBits): a file
    // with more than one cannot be written back as it was.
    int BreakKinds() const { return m_breakKinds; }

    // A whole text at once.
    static TParagraphBuffer Build(QStringView text, const TBuildOptions& options = {});
    static TParagraphBuffer Build(QByteArrayView bytes, const TCodePage& codePage, const TBuildOptions& options = {});

private:
    void AppendChecked(QStringView piece, bool fitsCodePage);

    TBuildOptions m_options;
    TBlockWriter m_writer;
    bool m_pendingCR = false; // the last piece ended in CR; an LF first belongs to it
    bool m_stopped = false; // a NUL ended the text
    int m_breakKinds = 0;
};

// The paragraphs of a text split at CR LF, CR and LF; a break at the end
// gives an empty last piece, and an empty text one empty piece. The views
// point into text.
std::vector<QStringView> PlusSplitParagraphs(QStringView text);

// The text with every character the code page cannot hold replaced by "?"
// (a surrogate pair by one); text itself when it fits.
QString PlusRestrictToCodePage(QStringView text, const TCodePage& codePage);
// Whether the code page holds every character of text.
bool PlusFitsCodePage(QStringView text, const TCodePage& codePage);
