#include "platform/memo/PlusPrinter.h"

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusPrintPreview.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/Colors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<TPlusPageStart> PlusPaginate(const std::vector<int>& lineCounts, int linesPerPage)
{
    linesPerPage = std::max(linesPerPage, 1);
    std::vector<TPlusPageStart> pages{{0, 0}};
    int used = 0; // lines of the current page
    for (qsizetype par = 0; par < qsizetype(lineCounts.size()); ++par) {
        const int lines = std::max(lineCounts[size_t(par)], 1);
        for (int line = 0; line < lines;) {
            if (used == linesPerPage) {
                pages.push_back({par, line});
                used = 0;
            }
            const int take = std::min(lines - line, linesPerPage - used);
            used += take;
            line += take;
        }
    }
    return pages;
}

// What a layout is made for: its fonts and the page's measures.
struct TPlusPrinter::TMetrics {
    QFont Font;
    QFont AltFont;
    // The font resolved for the layout's device: a layout sizes its glyphs
    // for the screen otherwise, while the lines are as far apart as the
    // device's metrics say, and the text came out a tenth of its size on a
    // printer. Kept, so that a page painted on the screen through a scale is
    // laid out as it was for the printer.
    QFont DeviceFont;
    qreal PageWidth = 0;
    qreal PageHeight = 0;
    qreal BlankWidth = 1;
    qreal IndentUnit = 1; // the width of "W"
    int BaseLine = 0;
    QTextOption Option;
};

// Text as a layout takes it: its formats in order, none overlapping.
struct TPlusLaidText {
    QString Text;
    QList<QTextLayout::FormatRange> Formats;
    // Which way the paragraph runs, as Qt decides it for the whole of it.
    Qt::LayoutDirection Direction = Qt::LeftToRight;
};

// Where a layout run is: the paragraph it lays out and how far, and the
// lines on the last page.
struct TPlusPrinter::TWalk {
    qsizetype Par = 0; // the paragraph laid out, or the next one
    qint64 Done = 0; // the text before it, its break counting one
    int Used = 0; // lines on the last page
    bool Open = false; // Par has lines still to come
    int Lines = 0; // Par's lines so far
    qsizetype LineStart = 0; // where its last line starts
    qsizetype LineEnd = 0; // and ends
    bool Anywhere = false;
    qreal Left = 0;
    qreal Width = 0;
    bool KeepCounts = false;
    bool Ended = false;
    TPlusColor Background = pcNoColor;
    TPlusColor Foreground = pcNoColor;
    // The layout its lines break on: of all its text, or of a stretch of it
    // from Offset on, as Qt goes through the whole of a text before its
    // first line (a second for a line of 4 MB); and then the paragraph.
    TPlusStyledParagraph Paragraph;
    qsizetype Length = 0;
    TPlusLaidText Laid;
    QTextLayout Layout;
    qsizetype Offset = 0;
    int Index = 0; // the layout's lines so far
    // The last line as it is drawn: the layout of its own text, or the
    // layout above where that is all of its text.
    QTextLayout LineLayout;
    const QTextLayout* Drawn = nullptr;
};

TPlusPrinter::TPlusPrinter() = default;
TPlusPrinter::~TPlusPrinter() = default;

namespace {

// The font as the printer draws it: sized in points, so that it keeps its
// size on paper whatever the device's resolution.
QFont PrintFont(const QFont& font)
{
    QFont printed(font);
    printed.setPointSizeF(PlusFontPoints(font));
    return printed;
}

// Paragraphs shorter than this are not looked at for a word break: Qt's
// search for one costs little on them.
constexpr qsizetype kLongParagraph = 1024;


// Whether some stretch of the text longer than kLongParagraph has nowhere
// to break: a word that long breaks anywhere in any case. Qt's search for
// the places a line may break costs (40 ms over 2 MB), so it looks only
// between the places where a line surely may break, a blank between two
// plain letters or digits, that are further apart than that.
bool HasLongUnbreakableStretch(QStringView text)
{
    auto longStretch = [](QStringView part) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, part);
        qsizetype last = 0;
        for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
            if (next - last > kLongParagraph)
                return true;
            last = next;
        }
        return part.size() - last > kLongParagraph;
    };
    auto plain = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    qsizetype from = 0;
    for (qsizetype at = 2; at < text.size(); ++at) {
        if (text[at - 1] != u' ' || !plain(text[at]) || !plain(text[at - 2]))
            continue;
        if (at - from > kLongParagraph && longStretch(text.mid(from, at - from)))
            return true;
        from = at;
    }
    return text.size() - from > kLongParagraph && longStretch(text.mid(from));
}

// The tab stop distance that puts a layout's tabs in font this far apart.
// Qt takes the distance as given for the screen and scales it by the
// font's resolution over the screen's: on a printer of 1,200 dpi the
// memo's tabs stood twelve and a half times as far apart as they should
// against a screen of 96 dpi, and closer on a device of less than the
// screen's. The scale is read off a tab laid out.
qreal TabStopDistance(const QFont& font, qreal wanted)
{
    if (wanted <= 0)
        return wanted;
    QTextLayout probe(QStringLiteral("\tx"), font);
    QTextOption option;
    option.setTabStopDistance(wanted);
    option.setWrapMode(QTextOption::NoWrap);
    probe.setTextOption(option);
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    const qreal laid = line.isValid() ? line.cursorToX(1) : 0;
    return laid > 0 ? wanted * wanted / laid : wanted;
}

// Whether the paragraph runs right to left, as Qt decides it for a whole
// text: by its first letter of a strong direction, isolates left out.
bool RunsRightToLeft(const TPlusStyledParagraph& paragraph)
{
    int isolates = 0;
    for (const TPlusSpan& span : paragraph.Spans) {
        for (const QChar c : span.Text) {
            switch (c.direction()) {
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI: ++isolates; break;
            case QChar::DirPDI: isolates = std::max(isolates - 1, 0); break;
            case QChar::DirL:
                if (isolates == 0)
                    return false;
                break;
            case QChar::DirR:
            case QChar::DirAL:
                if (isolates == 0)
                    return true;
                break;
            default: break;
            }
        }
    }
    return false;
}


// The faults tests stand in for: the folders that refuse new files, as one
// made immutable does (EPERM), and the room left on the disk of the file
// printed to (< 0: as much as it has).
QStringList s_refusingFolders;
qint64 s_diskRoom = -1;

// A new file of a name of its own in folder, "<folder>/<stem>.<random>.part",
// made with mode, or with that of the file modeOf where there is one: its
// name, or "" when the folder makes none, with errno's value in why.
QString MakeNewFile(const QString& folder, const QString& stem, mode_t mode, int& why, const QByteArray& modeOf = {})
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty() && s_refusingFolders.contains(canonical)) {
        why = EPERM;
        return {};
    }
    why = EEXIST;
    for (int tries = 0; tries < 16; ++tries) {
        const QString name = QStringLiteral("%1/%2.%3.part")
                                 .arg(folder, stem)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            struct stat existing{};
            if (!modeOf.isEmpty() && ::stat(modeOf.constData(), &existing) == 0)
                ::fchmod(fd, existing.st_mode & 07777);
            ::close(fd);
            return name;
        }
        why = errno;
        if (why != EEXIST)
            break;
    }
    return {};
}

// Room on the disk for size bytes of the file, before a byte of it
// changes, so that a disk too full for them leaves it as it was. A file
// system that makes no room ahead is written as it comes.
bool MakeRoom(int fd, off_t size)
{
    if (s_diskRoom >= 0 && size > s_diskRoom) {
        errno = ENOSPC;
        return false;
    }
    int made = 0;
    do
        made = size > 0 ? ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) : 0;
    while (made != 0 && errno == EINTR);
    return made == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Copies the bytes of the file from into the file to, written in place, on
// the disk before it returns: it keeps its own mode and owner. False when
// it cannot, or the copy fails on its way, with errno's value in why, and
// whether a byte of the file had changed by then in touched.
bool CopyInto(const QString& from, const QString& to, int& why, bool& touched)
{
    touched = false;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = in >= 0 ? ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CLOEXEC) : -1;
    struct stat pages{};
    bool copied = out >= 0 && ::fstat(in, &pages) == 0 && MakeRoom(out, pages.st_size);
    why = copied ? 0 : errno;
    off_t done = 0;
    char buffer[64 * 1024];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            why = copied ? 0 : errno;
            break;
        }
        for (ssize_t put = 0; copied && put < got;) {
            const ssize_t n = ::write(out, buffer + put, size_t(got - put));
            touched = touched || n > 0;
            if (n < 0 && errno == EINTR)
                continue;
            copied = n > 0;
            why = n < 0 ? errno : n == 0 ? ENOSPC : 0;
            put += std::max<ssize_t>(n, 0);
        }
        done += got;
    }
    // What the file held past the pages goes.
    touched = touched || copied;
    if (copied && (::ftruncate(out, done) != 0 || ::fsync(out) != 0)) {
        copied = false;
        why = errno;
    }
    if (out >= 0 && ::close(out) != 0 && copied) {
        copied = false;
        why = errno;
    }
    if (in >= 0)
        ::close(in);
    return copied;
}

// Whether the PDF file at path is there whole. The PDF printer counts the
// bytes it sends, not those that reach the disk, and reports no write that
// failed: a disk that filled, or a limit on a file's size, left a file cut
// short or with a hole while the print ended as if it were complete. Its
// last lines say where its table of objects starts, counted that way; a
// file that lost bytes has that table elsewhere, or no such lines.
bool PrintedPdfWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(5) != "%PDF-")
        return false;
    constexpr qint64 kTail = 64;
    const qint64 size = file.size();
    if (size < kTail || !file.seek(size - kTail))
        return false;
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = end.match(QString::fromLatin1(file.read(kTail)));
    bool number = false;
    const qint64 table = match.hasMatch() ? match.captured(1).toLongLong(&number) : -1;
    return number && table > 0 && table < size && file.seek(table) && file.read(4) == "xref";
}

// Where a print to a file goes while it prints: a new file beside the one
// chosen, which takes the chosen name only once the print is complete. A
// print that is cancelled, that fails or that the end of the session stops
// leaves the file that was there before, or none, rather than the pages
// printed so far under the chosen name (and the PDF printer finishes a file
// it is told to abort).
//
// A folder that lets the file chosen be written but makes no new file in
// it (one of someone else's) has the pages go to a new file in the
// temporary folder, copied into the file chosen once the print is
// complete. Where neither folder makes a new file, the print does not
// start, and Error() says why: written in place, a print stopped on its
// way left its first pages under the name of the file that was there.
// A device or a pipe is written as it is.
class TPrintFile
{
public:
    explicit TPrintFile(QPrinter& printer) : m_printer(printer), m_chosen(printer.outputFileName())
    {
        if (m_chosen.isEmpty())
            return;
        QFileInfo target(m_chosen);
        // A link stays: what it names is replaced.
        if (target.isSymLink() && !target.symLinkTarget().isEmpty())
            target = QFileInfo(target.symLinkTarget());
        if (target.exists() && !target.isFile())
            return;
        const QByteArray path = QFile::encodeName(target.absoluteFilePath());
        m_final = target.absoluteFilePath();
        // Made with the mode a new file gets; an existing file's is kept.
        int beside = 0;
        m_partial = MakeNewFile(target.absolutePath(), u'.' + target.fileName(), 0666, beside, path);
        if (m_partial.isEmpty() && target.exists()) {
            if (::access(path.constData(), W_OK) != 0) {
                const int unwritable = errno;
                Fail(QStringLiteral("its folder makes no new file (%1), and the file cannot be written (%2).")
                         .arg(SystemErrorText(beside), SystemErrorText(unwritable)));
                return;
            }
            // Readable by the user alone, as it lies in a folder of all.
            int temp = 0;
            const QString tempFolder = QDir::tempPath();
            m_partial = MakeNewFile(tempFolder, QStringLiteral("orvanta-print"), 0600, temp);
            m_copy = !m_partial.isEmpty();
            if (!m_copy) {
                Fail(QStringLiteral("there is nowhere to put the pages while they are printed: its folder makes no "
                                    "new file (%1), nor does the temporary folder \"%2\" (%3).")
                         .arg(SystemErrorText(beside), QDir::toNativeSeparators(tempFolder), SystemErrorText(temp)));
                return;
            }
        }
        if (m_partial.isEmpty()) {
            Fail(QStringLiteral("its folder makes no new file (%1).").arg(SystemErrorText(beside)));
            return;
        }
        m_printer.setOutputFileName(m_partial);
    }
    ~TPrintFile()
    {
        if (m_partial.isEmpty())
            return;
        if (!m_committed || m_copy)
            ::unlink(QFile::encodeName(m_partial).constData());
        m_printer.setOutputFileName(m_chosen);
    }
    TPrintFile(const TPrintFile&) = delete;
    TPrintFile& operator=(const TPrintFile&) = delete;

    // The printer could not write all of the pages: says so, and why.
    const QString& WriteFailed()
    {
        if (m_partial.isEmpty())
            m_error.clear();
        else
            Fail(QStringLiteral("not all of the pages could be written in the folder \"%1\"; its disk may be full.")
                     .arg(QDir::toNativeSeparators(QFileInfo(m_partial).absolutePath())));
        return m_error;
    }

    // Whether the print may start: false where its pages have nowhere to go
    // but the file chosen itself.
    bool Ready() const { return m_error.isEmpty(); }
    // Why the print could not start, or could not be completed: a sentence
    // for the user, "" where there is none.
    const QString& Error() const { return m_error; }

    // The print is complete, and the printer done with the file: once it
    // is there whole, it takes the chosen name, or its bytes go into the
    // file chosen, on the disk before it does. False when it cannot.
    bool Commit()
    {
        if (m_partial.isEmpty())
            return Ready();
        const QByteArray partial = QFile::encodeName(m_partial);
        if (!PrintedPdfWhole(m_partial)) {
            WriteFailed();
            return false;
        }
        int why = 0;
        bool touched = false;
        if (m_copy) {
            m_committed = CopyInto(m_partial, m_final, why, touched);
        } else {
            const int fd = ::open(partial.constData(), O_WRONLY | O_CLOEXEC);
            m_committed = fd >= 0 && ::fsync(fd) == 0;
            why = m_committed ? 0 : errno;
            if (fd >= 0)
                ::close(fd);
            if (m_committed && ::rename(partial.constData(), QFile::encodeName(m_final).constData()) != 0) {
                m_committed = false;
                why = errno;
            }
        }
        if (!m_committed)
            Fail(SystemErrorText(why) + u'.', touched);
        return m_committed;
    }

private:
    // Says why the print failed; touched: after part of the pages went
    // into the file (a copy that failed on its way), which is not kept quiet.
    void Fail(const QString& why, bool touched = false)
    {
        m_error = QStringLiteral("Could not print to the file \"%1\": %2")
                      .arg(QDir::toNativeSeparators(m_chosen), why);
        if (touched)
            m_error += QStringLiteral(" The file may hold part of the pages.");
        else if (QFileInfo::exists(m_chosen))
            m_error += QStringLiteral(" The file is left as it was.");
        qWarning("print: %s", qPrintable(m_error));
    }

    QPrinter& m_printer;
    QString m_chosen;
    QString m_final;
    QString m_partial;
    // The pages are copied into the file, not renamed over it.
    bool m_copy = false;
    bool m_committed = false;
    QString m_error;
};

// Columns from..to of text.
TPlusLaidText Slice(const TPlusLaidText& text, qsizetype from, qsizetype to)
{
    TPlusLaidText slice;
    slice.Direction = text.Direction;
    slice.Text = text.Text.mid(from, to - from);
    // The first format that ends past from, and those after it that start
    // before to.
    auto format = std::lower_bound(text.Formats.begin(), text.Formats.end(), from,
                                   [](const QTextLayout::FormatRange& range, qsizetype col) {
                                       return range.start + range.length <= col;
                                   });
    for (; format != text.Formats.end() && format->start < to; ++format) {
        const qsizetype begin = std::max<qsizetype>(format->start, from);
        const qsizetype end = std::min<qsizetype>(format->start + format->length, to);
        if (begin < end)
            slice.Formats.append({int(begin - from), int(end - begin), format->format});
    }
    return slice;
}

} // namespace

void TPlusPrinter::PrepareLayout(const QPaintDevice& device, const QSizeF& pageSize)
{
    TCustomPlusMemo& memo = *m_memo;
    m_metrics = std::make_unique<TMetrics>();
    TMetrics& m = *m_metrics;
    m.Font = PrintFont(memo.Font());
    m.AltFont = PrintFont(memo.AltFont());
    m.DeviceFont = QFont(m.Font, &device);
    m.PageWidth = std::max<qreal>(pageSize.width(), 1);
    m.PageHeight = std::max<qreal>(pageSize.height(), 1);
    const QFontMetricsF metrics(m.Font, &device);
    m.BlankWidth = std::max<qreal>(metrics.horizontalAdvance(u' '), 1);
    m.IndentUnit = std::max<qreal>(metrics.horizontalAdvance(u'W'), 1);
    m_lineHeight = std::max(int(std::ceil(metrics.lineSpacing())), 1);
    m.BaseLine = int(std::lround((m_lineHeight - metrics.height()) / 2 + metrics.ascent()));
    m.Option.setTabStopDistance(TabStopDistance(m.DeviceFont, memo.TabStops() * m.BlankWidth));
    m.Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m.Option.setAlignment(memo.Alignment() == taCenter         ? Qt::AlignHCenter
                          : memo.Alignment() == taRightJustify ? Qt::AlignRight
                                                               : Qt::AlignLeft);
    m_linesPerPage = std::max(int(m.PageHeight / m_lineHeight), 1);
}

int TPlusPrinter::Layout(QPaintDevice& device, const QSizeF& pageSize)
{
    BeginLayout(device, pageSize);
    if (m_memo) {
        m_walk->KeepCounts = true;
        m_lineCounts.reserve(size_t(m_memo->ParagraphCount()));
    }
    LayOutMore({});
    return PageCount();
}

void TPlusPrinter::BeginLayout(const QPaintDevice& device, const QSizeF& pageSize)
{
    m_lineCounts.clear();
    m_pages.clear();
    m_wraps.clear();
    m_pageWraps.clear();
    m_walk = std::make_unique<TWalk>();
    if (!m_memo) {
        m_walk->Ended = true;
        return;
    }
    const TPlusDocument& document = m_memo->Document();
    PrepareLayout(device, pageSize);
    m_total = qint64(document.TextLength()) + document.ParagraphCount();
    m_changeCount = document.ChangeCount();
    m_pages.push_back({0, 0});
    m_pageWraps.push_back(0);
}

bool TPlusPrinter::LayOutMore(const std::function<bool()>& pause)
{
    if (!m_walk || m_walk->Ended)
        return true;
    TWalk& walk = *m_walk;
    // Its pages would be of another text: it stops where it is.
    if (LayoutOutdated()) {
        walk.Ended = true;
        return true;
    }
    auto linesOf = [&] {
        while (NextLine(walk))
            if (pause && pause())
                return false;
        EndParagraph(walk);
        return true;
    };
    if (walk.Open && !linesOf())
        return false;
    // Each part begins a paragraph at least: one whose styled text takes
    // longer to make than a part may run was never begun.
    bool begun = false;
    bool paused = false;
    PlusVisitStyledText(*m_memo, walk.Par, m_memo->ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        if (begun && pause && pause()) {
            paused = true;
            return false;
        }
        begun = true;
        BeginParagraph(walk, paragraph);
        paused = !linesOf();
        return !paused;
    });
    walk.Ended = !paused;
    return walk.Ended;
}

bool TPlusPrinter::LayoutComplete() const
{
    return !m_walk || m_walk->Ended;
}

qint64 TPlusPrinter::LayoutDone() const
{
    if (!m_walk)
        return 0;
    return m_walk->Ended ? m_total : std::min(m_walk->Done + (m_walk->Open ? m_walk->LineStart : 0), m_total);
}

bool TPlusPrinter::LayoutOutdated() const
{
    return !m_memo || m_memo->Document().ChangeCount() != m_changeCount;
}

QTextCharFormat TPlusPrinter::FormatOf(const TPlusLook& look) const
{
    const TMetrics& m = *m_metrics;
    QTextCharFormat format;
    if (look.AltFont()) {
        format.setFontFamilies(m.AltFont.families());
        format.setFontPointSize(m.AltFont.pointSizeF());
    }
    if (look.Style & psBold)
        format.setFontWeight(QFont::Bold);
    if (look.Style & psItalic)
        format.setFontItalic(true);
    if (look.Style & psUnderline)
        format.setFontUnderline(true);
    if (const QColor c = ColorToQColor(look.Foreground); c.isValid())
        format.setForeground(c);
    if (const QColor c = ColorToQColor(look.Background); c.isValid())
        format.setBackground(c);
    return format;
}

std::pair<qreal, qreal> TPlusPrinter::LineBand(qsizetype par) const
{
    const TMetrics& m = *m_metrics;
    const TPlusDocument& document = m_memo->Document();
    qreal left = std::max(document.ParLeftIndent(par), 0) * m.IndentUnit;
    qreal right = std::max(document.ParRightIndent(par), 0) * m.IndentUnit;
    // Lines keep four blanks of room, or the page's width where it is
    // narrower: indents that leave less give way, the right one first. A
    // left indent wider than the page put every line past its edge.
    const qreal least = std::min(4 * m.BlankWidth, m.PageWidth);
    right = std::min(right, std::max<qreal>(m.PageWidth - left - least, 0));
    left = std::min(left, m.PageWidth - least - right);
    return {left, m.PageWidth - left - right};
}


TPlusLaidText TPlusPrinter::LaidText(const TPlusStyledParagraph& paragraph, Qt::LayoutDirection direction,
                                     qsizetype from, qsizetype to) const
{
    TPlusLaidText laid;
    laid.Direction = direction;
    qsizetype length = 0;
    for (const TPlusSpan& span : paragraph.Spans)
        length += span.Text.size();
    from = std::clamp<qsizetype>(from, 0, length);
    to = to < 0 ? length : std::clamp(to, from, length);
    laid.Text.reserve(to - from);
    qsizetype at = 0; // where the span starts in the paragraph
    for (const TPlusSpan& span : paragraph.Spans) {
        const qsizetype begin = std::max(at, from);
        const qsizetype end = std::min(at + span.Text.size(), to);
        if (begin < end) {
            if (!(span.Look == TPlusLook{}))
                laid.Formats.append({int(laid.Text.size()), int(end - begin), FormatOf(span.Look)});
            laid.Text += QStringView(span.Text).mid(begin - at, end - begin);
        }
        at += span.Text.size();
        if (at >= to)
            break;
    }
    return laid;
}

void TPlusPrinter::SetUpLayout(QTextLayout& layout, const TPlusLaidText& text, bool anywhere) const
{
    QTextOption option = m_metrics->Option;
    if (anywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    // Part of a paragraph runs the way the whole does.
    option.setTextDirection(text.Direction);
    layout.clearLayout();
    layout.setText(text.Text);
    layout.setFont(m_metrics->DeviceFont);
    layout.setTextOption(option);
    layout.setFormats(text.Formats);
    layout.setCacheEnabled(true);
}

qreal TPlusPrinter::SetUpLine(QTextLayout& layout, const TPlusLaidText& text, qsizetype from, qsizetype to,
                              qreal left, qreal width) const
{
    // The blanks that end it are left out: they may hang over the edge, and
    // show nothing.
    while (to > from && text.Text[to - 1].isSpace())
        --to;
    if (from == 0 && to == text.Text.size())
        SetUpLayout(layout, text, false);
    else
        SetUpLayout(layout, Slice(text, from, to), false);
    QTextOption option = layout.textOption();
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Laid out at the line's start, where the tab stops count from, and then
    // put in its place.
    line.setLineWidth(width);
    line.setPosition(QPointF(left, m_metrics->BaseLine - line.ascent()));
    layout.endLayout();
    return line.naturalTextWidth();
}

void TPlusPrinter::BeginParagraph(TWalk& walk, const TPlusStyledParagraph& paragraph)
{
    walk.Par = paragraph.Par;
    std::tie(walk.Left, walk.Width) = LineBand(paragraph.Par);
    walk.Lines = 0;
    walk.Index = 0;
    walk.LineStart = 0;
    walk.LineEnd = 0;
    walk.Offset = 0;
    walk.Open = true;
    walk.Drawn = nullptr;
    walk.Background = paragraph.Background;
    walk.Foreground = paragraph.Foreground;
    walk.Length = 0;
    for (const TPlusSpan& span : paragraph.Spans)
        walk.Length += span.Text.size();
    const Qt::LayoutDirection direction = RunsRightToLeft(paragraph) ? Qt::RightToLeft : Qt::LeftToRight;
    const bool inStretches = walk.Length > PageStretch;
    walk.Laid = LaidText(paragraph, direction, 0, inStretches ? PageStretch : -1);
    // Its next stretches are made after the part that began it returned.
    walk.Paragraph = inStretches ? paragraph : TPlusStyledParagraph();
    // A paragraph holding a word longer than many lines breaks that word
    // anywhere in any case; said so, it breaks at the same places without
    // Qt looking for the word's end again on every line, which made a line
    // of 200,000 letters take seconds (and one of 400,000 with a word after
    // them four). Its other words may then break anywhere too.
    walk.Anywhere = walk.Length > kLongParagraph &&
                    HasLongUnbreakableStretch(walk.Laid.Text.size() == walk.Length ? walk.Laid.Text : paragraph.Text());
    SetUpLayout(walk.Layout, walk.Laid, walk.Anywhere);
    walk.Layout.beginLayout();
}

bool TPlusPrinter::NextLine(TWalk& walk)
{
    auto layOutLine = [&](QTextLine& line) {
        line = walk.Layout.createLine();
        if (!line.isValid())
            return false;
        line.setLineWidth(walk.Width);
        return true;
    };
    QTextLine line;
    bool laidOut = layOutLine(line);
    // In stretches, a line breaks where it does in the whole paragraph when
    // the stretch holds BreakLookahead after it; else it is laid out again
    // from a stretch that starts with it, or from all of the rest.
    for (int again = 0; again < 2; ++again) {
        const qsizetype built = walk.Layout.text().size();
        if (walk.Offset + built >= walk.Length ||
            (laidOut && line.textStart() + line.textLength() <= built - BreakLookahead))
            break;
        const qsizetype at = walk.Offset + (laidOut ? line.textStart() : built);
        walk.Layout.endLayout();
        walk.Laid = LaidText(walk.Paragraph, walk.Laid.Direction, at, again == 0 ? at + PageStretch : -1);
        SetUpLayout(walk.Layout, walk.Laid, walk.Anywhere);
        walk.Offset = at;
        walk.Index = 0;
        walk.Layout.beginLayout();
        laidOut = layOutLine(line);
    }
    walk.Drawn = nullptr;
    if (!laidOut) {
        walk.Layout.endLayout();
        walk.Open = false;
        walk.Paragraph = {};
        walk.Laid = {};
        // An empty paragraph takes a line too.
        if (walk.Lines > 0)
            return false;
    } else {
        FitLine(walk, line);
    }
    walk.LineStart = laidOut ? walk.Offset + line.textStart() : 0;
    walk.LineEnd = laidOut ? walk.LineStart + line.textLength() : 0;
    if (walk.Lines > 0)
        m_wraps.push_back({walk.Par, walk.LineStart});
    if (walk.Used == m_linesPerPage) {
        m_pages.push_back({walk.Par, walk.Lines});
        m_pageWraps.push_back(m_wraps.size() - (walk.Lines > 0 ? 1 : 0));
        walk.Used = 0;
    }
    ++walk.Used;
    ++walk.Lines;
    ++walk.Index;
    return laidOut;
}

void TPlusPrinter::FitLine(TWalk& walk, QTextLine& line)
{
    // Qt breaks a line where its own measure says, and draws a line whose
    // first piece of text began on the line before (a CJK or emoji run, a
    // word broken anywhere) with its tabs worked out from the glyphs of the
    // text before the line, counted as if each character were one glyph: a
    // line holding tabs after emoji or decomposed accents came out wider
    // than measured, by advances read from past that text's glyphs (which
    // changed as more of the paragraph was laid out), and what was past the
    // page was lost. So a line is drawn from a layout of its own text, as it is
    // measured here; where that is wider than the band, the line is broken
    // narrower. A paragraph of one line is that layout already. A line of
    // one character wider than the band stays as it is.
    constexpr qreal kSlack = 0.01;
    const TMetrics& m = *m_metrics;
    const QString& text = walk.Layout.text();
    const qreal least = std::min(m.BlankWidth / 2, walk.Width);
    qreal asked = walk.Width;
    for (int tries = 0; tries < 256; ++tries) {
        const qsizetype start = line.textStart();
        const qsizetype end = start + line.textLength();
        qreal drawn = 0;
        if (start == 0 && end == text.size() && walk.Offset + end == walk.Length && (end == 0 || !text[end - 1].isSpace())) {
            line.setPosition(QPointF(walk.Left, qreal(walk.Index) * m_lineHeight + m.BaseLine - line.ascent()));
            walk.Drawn = &walk.Layout;
            drawn = line.naturalTextWidth();
        } else {
            drawn = SetUpLine(walk.LineLayout, walk.Laid, start, end, walk.Left, walk.Width);
            walk.Drawn = &walk.LineLayout;
        }
        const qreal over = drawn - walk.Width;
        if (over <= kSlack)
            return;
        const int length = line.textLength();
        asked = std::max(asked - std::max(over, m.BlankWidth / 2), least);
        line.setLineWidth(asked);
        if (asked == least && line.textLength() >= length)
            return;
    }
}

void TPlusPrinter::EndParagraph(TWalk& walk)
{
    if (walk.KeepCounts)
        m_lineCounts.push_back(walk.Lines);
    walk.Done += m_memo->Document().ParagraphLength(walk.Par) + 1;
    ++walk.Par;
}

void TPlusPrinter::PaintLine(QPainter& painter, TPlusColor background, TPlusColor foreground,
                             const QTextLayout* layout, int y) const
{
    const TMetrics& m = *m_metrics;
    const bool caretLine = !PlusIsNoColor(CaretLineColor) && background == CaretLineColor;
    if (const QColor c = ColorToQColor(background); c.isValid() && !caretLine)
        painter.fillRect(QRectF(0, y, m.PageWidth, m_lineHeight), c);
    if (!layout || layout->lineCount() == 0)
        return;
    QColor color = ColorToQColor(foreground);
    if (!color.isValid())
        color = ColorToQColor(m_memo->FontColor());
    painter.setPen(color.isValid() ? color : QColor(Qt::black));
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    line.draw(&painter, QPointF(0, y - line.y() + m.BaseLine - line.ascent()));
}

void TPlusPrinter::PaintPage(QPainter& painter, int page)
{
    if (!m_memo || !m_metrics || !m_walk || page < 0 || page >= PageCount())
        return;
    TCustomPlusMemo& memo = *m_memo;
    const TPlusPageStart start = m_pages[size_t(page)];
    const TWalk& walk = *m_walk;
    size_t wrap = m_pageWraps[size_t(page)];
    int row = 0;
    QTextLayout layout;
    painter.save();
    // What strays past the page stays off the margins.
    painter.setClipRect(QRectF(0, 0, m_metrics->PageWidth, qreal(m_linesPerPage) * m_lineHeight), Qt::IntersectClip);
    PlusVisitStyledText(memo, start.Par, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        const qsizetype par = paragraph.Par;
        // Of a layout still going on, the lines laid out so far.
        const bool open = !walk.Ended && walk.Open && walk.Par == par;
        if (!walk.Ended && par >= walk.Par && !open)
            return false;
        // The page's lines of the paragraph: where each starts, and where
        // the last one ends.
        std::vector<qsizetype> starts;
        if (par == start.Par && start.Line > 0) {
            if (wrap >= m_wraps.size())
                return false;
            starts.push_back(m_wraps[wrap++].Col);
        } else {
            starts.push_back(0);
        }
        for (; int(starts.size()) < m_linesPerPage - row && wrap < m_wraps.size() && m_wraps[wrap].Par == par; ++wrap)
            starts.push_back(m_wraps[wrap].Col);
        qsizetype length = 0;
        for (const TPlusSpan& span : paragraph.Spans)
            length += span.Text.size();
        const bool more = wrap < m_wraps.size() && m_wraps[wrap].Par == par;
        const qsizetype end = more ? m_wraps[wrap].Col : open ? walk.LineEnd : length;
        if (open && walk.Lines == 0)
            return false;
        const Qt::LayoutDirection direction = RunsRightToLeft(paragraph) ? Qt::RightToLeft : Qt::LeftToRight;
        const TPlusLaidText laid = LaidText(paragraph, direction, starts.front(), end);
        const auto [left, width] = LineBand(par);
        for (size_t i = 0; i < starts.size(); ++i, ++row) {
            const qsizetype from = starts[i] - starts.front();
            const qsizetype to = (i + 1 < starts.size() ? starts[i + 1] : end) - starts.front();
            const bool empty = laid.Text.isEmpty();
            if (!empty)
                SetUpLine(layout, laid, from, to, left, width);
            PaintLine(painter, paragraph.Background, paragraph.Foreground, empty ? nullptr : &layout,
                      row * m_lineHeight);
        }
        return row < m_linesPerPage && !open;
    });
    painter.restore();
}

bool TPlusPrinter::Going(qint64 done)
{
    if (m_cancelled)
        return false;
    if (!CarryOn)
        return true;
    const bool go = CarryOn(std::clamp<qint64>(done, 0, m_total), m_total);
    // The window's events may have run: the memo may be gone, or its text
    // changed under the walk.
    if (!go || LayoutOutdated())
        m_cancelled = true;
    return !m_cancelled;
}

void TPlusPrinter::PrepareDevice(QPrinter& printer) const
{
    printer.setDocName(Title);
    printer.setPageMargins(Margins, QPageLayout::Millimeter);
}

void TPlusPrinter::SetFileFaultsForTesting(const QStringList& refusingFolders, qint64 room)
{
    s_refusingFolders.clear();
    for (const QString& folder : refusingFolders)
        s_refusingFolders << QFileInfo(folder).canonicalFilePath();
    s_diskRoom = room;
}

bool TPlusPrinter::PrintPages(QPrinter& printer)
{
    m_cancelled = false;
    m_error.clear();
    TPrintFile file(printer);
    // Pages that could only be written into the file itself are not
    // printed at all: a print stopped on its way would leave part of them
    // under its name.
    if (!file.Ready()) {
        m_error = file.Error();
        return false;
    }
    bool deviceFailed = false;
    if (!PaintRun(printer, deviceFailed)) {
        if (deviceFailed)
            m_error = file.WriteFailed();
        return false;
    }
    if (!file.Commit()) {
        m_error = file.Error();
        return false;
    }
    return true;
}

bool TPlusPrinter::PaintRun(QPrinter& printer, bool& deviceFailed)
{
    m_cancelled = false;
    BeginLayout(printer, printer.pageLayout().paintRectPixels(printer.resolution()).size());
    if (!m_memo)
        return false;
    TCustomPlusMemo& memo = *m_memo;
    TWalk& walk = *m_walk;
    walk.KeepCounts = true;
    m_lineCounts.reserve(size_t(memo.ParagraphCount()));
    int first = 0;
    int last = std::numeric_limits<int>::max();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::max(printer.toPage(), printer.fromPage()) - 1;
    }

    // The painter begins with the first page printed: a range past the end
    // prints nothing, not an empty page.
    QPainter painter;
    bool failed = false;
    auto paintOn = [&](int page) {
        if (page < first || page > last || failed)
            return false;
        failed = painter.isActive() ? !printer.newPage() : !painter.begin(&printer);
        if (failed)
            return false;
        // What strays past the page stays off the margins.
        painter.setClipRect(QRectF(0, 0, m_metrics->PageWidth, qreal(m_linesPerPage) * m_lineHeight));
        return true;
    };

    int page = 0; // the page painted on
    bool painting = paintOn(0);
    if (Going(0) && !failed) {
        // Each line is painted as it is laid out, on the page the walk
        // counted it on.
        PlusVisitStyledText(memo, 0, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
            BeginParagraph(walk, paragraph);
            for (;;) {
                const int lines = walk.Lines;
                const bool laidOut = NextLine(walk);
                if (walk.Lines > lines) {
                    const int onPage = PageCount() - 1;
                    if (onPage > last)
                        return false;
                    if (onPage != page) {
                        page = onPage;
                        painting = paintOn(page);
                        if (failed)
                            return false;
                    }
                    if (painting)
                        PaintLine(painter, walk.Background, walk.Foreground, walk.Drawn,
                                  (walk.Used - 1) * m_lineHeight);
                }
                // Progress line by line: a paragraph of one long word costs
                // Qt a scan of the rest of it for every line, so even one
                // paragraph can take seconds.
                if (!laidOut)
                    break;
                if (!Going(walk.Done + walk.LineStart))
                    return false;
            }
            EndParagraph(walk);
            return Going(walk.Done);
        });
    }
    if (!m_cancelled && !failed)
        Going(m_total);
    // A run that failed is over too: its progress goes.
    else if (failed && CarryOn)
        CarryOn(m_total, m_total);
    deviceFailed = failed;
    // A stopped print is dropped where the printer can drop what it was sent.
    if (m_cancelled && painter.isActive())
        printer.abort();
    const bool ended = !painter.isActive() || painter.end();
    return !m_cancelled && !failed && ended && page >= first;
}

bool TPlusPrinter::PrintApart(QPrinter& printer)
{
    TPlusPrinter apart;
    apart.m_memo = m_memo;
    apart.Title = Title;
    apart.Margins = Margins;
    apart.CaretLineColor = CaretLineColor;
    apart.CarryOn = CarryOn;
    apart.PageStretch = PageStretch;
    apart.BreakLookahead = BreakLookahead;
    const bool printed = apart.PrintPages(printer);
    m_cancelled = apart.m_cancelled;
    m_error = apart.m_error;
    return printed;
}

bool TPlusPrinter::Print(QPrinter& printer)
{
    PrepareDevice(printer);
    return PrintPages(printer);
}

bool TPlusPrinter::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    return Print(printer);
}

int TPlusPrinter::Preview(QWidget* parent)
{
    m_cancelled = false;
    QPrinter printer(QPrinter::HighResolution);
    PrepareDevice(printer);
    TPlusPrintPreview dialog(*this, printer, parent);
    dialog.setWindowTitle(Title);
    if (OnPreview)
        OnPreview(dialog);
    return dialog.exec();
}
