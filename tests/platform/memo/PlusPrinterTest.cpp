// Printing: page breaks as a model, the layout of a fixture on a page of a
// given size, pages painted, a PDF printed, every character kept on the
// page, a print run as a printer sees it, the layout in parts, and the
// preview.

#include "support/PdfPages.h"
#include "support/QtPrinters.h"
#include "MemoViewSupport.h"

#include "platform/memo/PlusPrintPreview.h"
#include "platform/memo/PlusPrinter.h"
#include "platform/ui/FakeDialogService.h"
#include "platform/ui/Dialogs.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <climits>
#include <csignal>
#include <functional>
#include <map>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>

inline std::ostream& operator<<(std::ostream& out, const TPlusPageStart& start)
{
    return out << "(" << start.Par << "," << start.Line << ")";
}

TEST(PlusPrinterModel, PageBreaksOfParagraphLineCounts)
{
    struct TCase {
        std::vector<int> Lines;
        int PerPage;
        std::vector<TPlusPageStart> Pages;
    } cases[] = {
        {{}, 5, {{0, 0}}},
        {{1, 1, 1}, 5, {{0, 0}}},
        {{1, 1, 1, 3, 1}, 5, {{0, 0}, {3, 2}}}, // a paragraph goes on over the break
        {{5, 5}, 5, {{0, 0}, {1, 0}}}, // an exactly full page: no empty page
        {{12}, 5, {{0, 0}, {0, 5}, {0, 10}}},
        {{0, 2}, 0, {{0, 0}, {1, 0}, {1, 1}}}, // at least a line a paragraph, a line a page
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlusPaginate(c.Lines, c.PerPage), c.Pages) << "per page " << c.PerPage;
}

namespace {

// While it lives, a file of this process may hold no more than bytes: a
// write past them fails (EFBIG), as one on a full disk does.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        if (bytes == RLIM_INFINITY)
            return;
        m_set = true;
        // The signal would end the process rather than fail the write.
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        if (!m_set)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    bool m_set = false;
    void (*m_oldSignal)(int) = SIG_DFL;
};

class Print : public MemoViewTest
{
protected:
    // A page image at the screen's resolution, laid out for the given size.
    QImage Page(QSizeF size)
    {
        QImage image(size.toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        printer.Layout(image, size);
        return image;
    }

    TPlusPrinter printer;
};

} // namespace

TEST_F(Print, LongLinesWrapAtThePageWidthAndPagesHoldWholeLines)
{
    const QString xs(100, u'x');
    memo.SetText(QString(u"one\r\ntwo\r\nthree\r\n" + xs + u"\r\n" + xs + u"\r\nsix"));
    memo.SetParIndents(4, 4, 10, 0);
    printer.SetMemoToPrint(&memo);
    QImage probe = Page({400, 400});
    const int lineHeight = printer.LineHeight();
    QFont font = memo.Font();
    font.setPointSizeF(9); // the memo's 12 pixels on paper
    const qreal charWidth = QFontMetricsF(font, &probe).horizontalAdvance(u'x');

    // Forty characters a line, five lines a page.
    const QSizeF page(40 * charWidth + 1, 5 * lineHeight + lineHeight / 2);
    QImage image = Page(page);
    EXPECT_EQ(printer.LinesPerPage(), 5);
    // 100 characters: 40 + 40 + 20; indented by ten "W" (as wide as "x"
    // here), 30 + 30 + 30 + 10.
    EXPECT_EQ(printer.LineCounts(), (std::vector<int>{1, 1, 1, 3, 4, 1}));
    EXPECT_EQ(printer.Pages(), (std::vector<TPlusPageStart>{{0, 0}, {3, 2}, {5, 0}}));

    // The second page starts with the last line of paragraph 3.
    memo.SetParBackground(3, clYellow);
    image = Page(page);
    QPainter painter(&image);
    printer.PaintPage(painter, 1);
    painter.end();
    EXPECT_EQ(Pixel(image, int(page.width()) - 2, lineHeight / 2), QColor(Qt::yellow));
    EXPECT_EQ(Pixel(image, int(page.width()) - 2, lineHeight + lineHeight / 2), QColor(Qt::white));
    bool inked = false;
    for (int x = 0; x < int(20 * charWidth); ++x)
        inked = inked || Pixel(image, x, lineHeight / 2) != QColor(Qt::yellow);
    EXPECT_TRUE(inked) << "the 20 x of the line are drawn on the band";
}

TEST_F(Print, PrintsEveryPageOrTheRangeAskedForToAPdf)
{
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("line %1").arg(i);
    memo.SetText(lines.join(u"\r\n"));
    printer.SetMemoToPrint(&memo);
    printer.Title = QStringLiteral("fixture");
    QTemporaryDir dir;
    auto pagesIn = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pdf = file.readAll();
        if (!pdf.startsWith("%PDF"))
            return -1;
        return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
    };

    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
    ASSERT_TRUE(printer.Print(pdf));
    ASSERT_GE(printer.PageCount(), 2);
    EXPECT_EQ(pagesIn(dir.filePath(QStringLiteral("all.pdf"))), printer.PageCount());

    QPrinter range(QPrinter::HighResolution);
    range.setOutputFormat(QPrinter::PdfFormat);
    range.setPageSize(QPageSize(QPageSize::A4));
    range.setOutputFileName(dir.filePath(QStringLiteral("second.pdf")));
    range.setPrintRange(QPrinter::PageRange);
    range.setFromTo(2, 2);
    ASSERT_TRUE(printer.Print(range));
    EXPECT_EQ(pagesIn(dir.filePath(QStringLiteral("second.pdf"))), 1);

    TPlusPrinter nothing;
    EXPECT_FALSE(nothing.Print(pdf)) << "no memo, nothing printed";
}


// A print to a file is written beside it and takes its name only once it
// is complete: a print stopped on its way leaves the file that was there
// before, as it was, or none, where the PDF printer finished the pages it
// had under the name chosen. One that completes replaces the file, keeping
// its mode, or what a link names. Nothing else is left in the folder, and
// the printer keeps the name chosen. Where the folder refuses new files
// (one of someone else's, holding a file the user may write), the pages go
// to the temporary folder and are copied into the file once complete, and
// nothing of them stays there; a disk with no room for them says so and
// leaves the file as it was. Where the temporary folder refuses new files
// too, the print does not start and says why: written in place, it left
// its first pages under the file's name. Pages that could not all be
// written (a disk that filled, here a limit on a file's size) are not
// taken for a print, wherever they went, and a print that failed on its
// way says it is over, as one that completed does. One from the preview
// that cannot write its file says so.
TEST_F(Print, APrintToAFileReplacesItOnlyOnceComplete)
{
    printer.SetMemoToPrint(&memo);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    const QString linked = dir.filePath(QStringLiteral("linked.pdf"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The temporary folder of this test alone, to see what is left in it.
    QTemporaryDir temp;
    const QByteArray tempBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    struct TRestore {
        QByteArray Temp;
        ~TRestore()
        {
            TPlusPrinter::SetFileFaultsForTesting({});
            if (Temp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", Temp);
        }
    } restore{tempBefore};
    enum TRefused { rNone, rFolder, rBoth };
    struct TCase {
        const char* What;
        bool Before; // a file of that name
        bool Link; // the name is a link to linked.pdf
        bool Stop;
        TRefused Refused = rNone; // the folders that refuse new files
        qint64 Room = -1; // the bytes left on the disk
        rlim_t Limit = RLIM_INFINITY; // the bytes a file may hold
        const char* Error = ""; // what the print says of its failure
        int Lines = 300; // of the text printed
    } cases[] = {
        {"no file, stopped", false, false, true},
        {"a file, stopped", true, false, true},
        {"no file, complete", false, false, false},
        {"a file, complete", true, false, false},
        {"a link, complete", true, true, false},
        {"a file in a folder that refuses new files, stopped", true, false, true, rFolder},
        {"a file in a folder that refuses new files, complete", true, false, false, rFolder},
        {"a link in a folder that refuses new files, complete", true, true, false, rFolder},
        {"a file in a folder that refuses new files, no room on the disk", true, false, false, rFolder, 1000,
         RLIM_INFINITY, "No space left on device. The file is left as it was."},
        {"a file, the temporary folder refusing new files too, stopped", true, false, true, rBoth, -1, RLIM_INFINITY,
         "there is nowhere to put the pages while they are printed: its folder makes no new file (Operation not "
         "permitted), nor does the temporary folder \"%TEMP%\" (Operation not permitted). The file is left as it was."},
        {"a file, the temporary folder refusing new files too, complete", true, false, false, rBoth, -1,
         RLIM_INFINITY, "there is nowhere to put the pages"},
        {"a link, the temporary folder refusing new files too", true, true, false, rBoth, -1, RLIM_INFINITY,
         "there is nowhere to put the pages"},
        {"no file in a folder that refuses new files", false, false, false, rFolder, -1, RLIM_INFINITY,
         "its folder makes no new file (Operation not permitted)."},
        {"a file, its pages cut short", true, false, false, rNone, -1, 8192,
         "not all of the pages could be written in the folder \"%DIR%\"; its disk may be full. The file is left as "
         "it was."},
        {"a file in a folder that refuses new files, its pages cut short", true, false, false, rFolder, -1, 8192,
         "not all of the pages could be written in the folder \"%TEMP%\""},
        // Past what the file's buffer holds, the printer finds the failed
        // write at a page's start and stops.
        {"a file, its pages cut short on their way", true, false, false, rNone, -1, 8192,
         "not all of the pages could be written in the folder \"%DIR%\"; its disk may be full. The file is left as "
         "it was.",
         3000},
    };
    auto contents = [](const QString& file) {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        memo.SetText(NumberedLines(c.Lines));
        QFile::remove(path);
        QFile::remove(linked);
        QStringList refusing;
        if (c.Refused != rNone)
            refusing << dir.path();
        if (c.Refused == rBoth)
            refusing << temp.path();
        TPlusPrinter::SetFileFaultsForTesting(refusing, c.Room);
        const bool started = c.Refused != rBoth && (c.Before || c.Refused == rNone);
        const bool printed = started && !c.Stop && c.Room < 0 && c.Limit == RLIM_INFINITY;
        const QString written = c.Link ? linked : path;
        if (c.Before) {
            QFile before(written);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly));
            before.write("the file before");
            before.close();
            ASSERT_EQ(::chmod(QFile::encodeName(written).constData(), 0640), 0);
            if (c.Link) {
                ASSERT_TRUE(QFile::link(linked, path));
            }
        }
        bool untouched = true;
        bool ran = false;
        bool ended = false; // the last call said the run was over
        printer.CarryOn = [&](qint64 done, qint64 total) {
            ran = true;
            ended = done == total;
            untouched = untouched && contents(written) == (c.Before ? QByteArray("the file before") : QByteArray());
            return !c.Stop || done < total / 2;
        };
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setOutputFileName(path);
        {
            // A file may hold no more than the limit; a write past it fails,
            // as on a full disk.
            const TFileSizeLimit limit(c.Limit);
            EXPECT_EQ(printer.Print(pdf), printed);
        }
        EXPECT_EQ(ran, started);
        // Also a print that failed on its way says it is over, so that what
        // shows its progress goes.
        EXPECT_EQ(ended, started && !c.Stop);
        EXPECT_EQ(printer.Cancelled(), started && c.Stop);
        EXPECT_EQ(pdf.outputFileName(), path);
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_TRUE(untouched) << "the file chosen stays as it was while the print runs";
        QStringList left{QStringLiteral("out.pdf")};
        if (c.Link)
            left.prepend(QStringLiteral("linked.pdf"));
        if (!c.Before && !printed)
            left.clear();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  left);
        if (c.Link) {
            EXPECT_TRUE(QFileInfo(path).isSymLink());
        }
        if (!printed) {
            EXPECT_EQ(contents(written), c.Before ? QByteArray("the file before") : QByteArray());
        } else {
            EXPECT_TRUE(contents(written).startsWith("%PDF"));
            struct stat mode{};
            ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &mode), 0);
            EXPECT_EQ(mode.st_mode & 0777, c.Before ? 0640u : 0666u & ~mask);
        }
        // A failure says why, naming the file chosen; a print that went
        // out or was stopped has nothing to say.
        if (*c.Error) {
            const QString error = QString::fromUtf8(c.Error)
                                      .replace(QStringLiteral("%TEMP%"), QDir(temp.path()).canonicalPath())
                                      .replace(QStringLiteral("%DIR%"), QFileInfo(path).absolutePath());
            EXPECT_TRUE(printer.ErrorText().startsWith(QStringLiteral("Could not print to the file \"%1\": ").arg(path)))
                << printer.ErrorText().toStdString();
            EXPECT_TRUE(printer.ErrorText().contains(error)) << printer.ErrorText().toStdString();
        } else {
            EXPECT_EQ(printer.ErrorText(), QString()) << printer.ErrorText().toStdString();
        }
    }

    // A print from the preview that cannot write its file says so, and why.
    TPlusPrinter::SetFileFaultsForTesting({});
    TFakeDialogService dialogs;
    const TScopedDialogService use(&dialogs);
    printer.CarryOn = nullptr;
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    TPlusPrintPreview preview(printer, device);
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.pdf"));
    preview.OnChoosePrinter = [&](QPrinter& chosen) {
        chosen.setOutputFileName(nowhere);
        return true;
    };
    EXPECT_FALSE(preview.Print());
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Message.Message,
              QStringLiteral("Could not print to the file \"%1\": its folder makes no new file (No such file or "
                             "directory).")
                  .arg(nowhere));
}

// The text prints at the size of the memo's fonts (a layout made for the
// screen came out a tenth of it on a printer), and the caret line's colour,
// which only marks the caret, stays off the paper.
TEST_F(Print, PrintsAtTheFontSizeWithoutTheCaretLineColour)
{
    QFont alt(QStringLiteral("DejaVu Sans Mono"));
    alt.setPixelSize(16); // 12 points
    memo.SetAltFont(alt);
    memo.SetStaticFormat(true);
    memo.SetText(u"plain \x04" "alternative\x04\r\nthe caret's line\r\nmarked");
    memo.SetParBackground(1, clYellow);
    memo.SetParBackground(2, clAqua);
    printer.SetMemoToPrint(&memo);
    printer.CaretLineColor = clYellow;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setOutputFileName(path);
    ASSERT_TRUE(printer.Print(pdf));

    const QList<QByteArray> contents = PdfPageContents(path);
    ASSERT_EQ(contents.size(), 1);
    const QString page = QString::fromLatin1(contents.first());
    // Device pixels to points: the page's matrix "s 0 0 -s x y cm".
    const QRegularExpressionMatch matrix =
        QRegularExpression(QStringLiteral("([0-9.]+) 0 0 -[0-9.]+ [0-9.]+ [0-9.]+ cm")).match(page);
    ASSERT_TRUE(matrix.hasMatch()) << page.left(300).toStdString();
    const double scale = matrix.captured(1).toDouble();
    std::set<long> points;
    QRegularExpressionMatchIterator fonts = QRegularExpression(QStringLiteral("/F\\d+ ([0-9.]+) Tf")).globalMatch(page);
    while (fonts.hasNext())
        points.insert(std::lround(fonts.next().captured(1).toDouble() * scale));
    EXPECT_EQ(points, (std::set<long>{9, 12})) << "the memo's 12 pixels and the alternative font's 16";

    // Aqua is filled, yellow is not.
    EXPECT_TRUE(page.contains(QStringLiteral("0 1 1 scn")));
    EXPECT_FALSE(page.contains(QStringLiteral("1 1 0 scn")));
}

TEST_F(Print, PreviewLaysOutAndShowsThePages)
{
    memo.SetText(u"a\r\nb");
    printer.SetMemoToPrint(&memo);
    printer.OnPreview = [](TPlusPrintPreview& dialog) { QTimer::singleShot(0, &dialog, &QDialog::accept); };
    EXPECT_EQ(printer.Preview(), int(QDialog::Accepted));
    EXPECT_EQ(printer.PageCount(), 1);
}

namespace {

// A printer that keeps what is drawn on it: the text of every text item with
// its base line, page by page, and whether the job was aborted. It prints at
// 72 dots an inch on a page of a given size in points, without margins.
class TRecordingPrintEngine : public QPaintEngine, public QPrintEngine
{
public:
    struct TPlaced {
        qreal X = 0;
        qreal Width = 0;
        QString Text;
    };
    struct TPage {
        std::vector<std::pair<qreal, QString>> Items; // base line, text
        std::vector<TPlaced> Placed; // the same, where they start and how wide
    };

    explicit TRecordingPrintEngine(QSizeF points)
        : QPaintEngine(QPaintEngine::AllFeatures),
          m_layout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                   QMarginsF())
    {
    }

    std::vector<TPage> Pages;
    bool Aborted = false;

    // Each page's lines: the text items on one base line, joined.
    std::vector<QStringList> PageLines() const
    {
        std::vector<QStringList> lines;
        for (const TPage& page : Pages) {
            std::map<qreal, QString> byLine;
            for (const auto& [y, text] : page.Items)
                byLine[y] += text;
            QStringList texts;
            for (const auto& [y, text] : byLine)
                texts << text;
            lines.push_back(texts);
        }
        return lines;
    }

    // QPaintEngine
    bool begin(QPaintDevice*) override
    {
        Pages.assign(1, {});
        m_state = QPrinter::Active;
        return true;
    }
    bool end() override
    {
        m_state = QPrinter::Idle;
        return true;
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        Pages.back().Items.emplace_back(p.y(), item.text());
        Pages.back().Placed.push_back({p.x(), item.width(), item.text()});
    }
    Type type() const override { return QPaintEngine::User; }

    // QPrintEngine
    void setProperty(PrintEnginePropertyKey, const QVariant&) override {}
    QVariant property(PrintEnginePropertyKey key) const override
    {
        switch (key) {
        case PPK_QPageLayout: return QVariant::fromValue(m_layout);
        case PPK_Resolution: return 72;
        case PPK_FullPage: return true;
        default: return {};
        }
    }
    bool newPage() override
    {
        Pages.emplace_back();
        return true;
    }
    bool abort() override
    {
        Aborted = true;
        m_state = QPrinter::Aborted;
        return true;
    }
    int metric(QPaintDevice::PaintDeviceMetric metric) const override
    {
        const QRect page = m_layout.paintRectPixels(72);
        switch (metric) {
        case QPaintDevice::PdmWidth: return page.width();
        case QPaintDevice::PdmHeight: return page.height();
        case QPaintDevice::PdmWidthMM: return int(page.width() * 25.4 / 72);
        case QPaintDevice::PdmHeightMM: return int(page.height() * 25.4 / 72);
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY: return 72;
        case QPaintDevice::PdmNumColors: return INT_MAX;
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
    QPrinter::PrinterState printerState() const override { return m_state; }

private:
    QPageLayout m_layout;
    QPrinter::PrinterState m_state = QPrinter::Idle;
};

class TRecordingPrinter : public QPrinter
{
public:
    explicit TRecordingPrinter(QSizeF points) : Engine(points) { setEngines(&Engine, &Engine); }
    TRecordingPrintEngine Engine;
};

// Counts how often each paragraph's styles are asked for: once each time the
// paragraph is laid out.
class TCountingStyleSource : public IPlusStyleSource
{
public:
    void StyleRuns(qsizetype paragraph, std::vector<TPlusStyleRun>& runs) override
    {
        ++Asked[paragraph];
        runs.clear();
    }
    std::map<qsizetype, int> Asked;
};

// Forty characters to a line and five lines to a page, on the recording
// printer: a paragraph of 100 words of four letters and a blank wraps into
// eight words a line, thirteen lines over three pages.
class PrintRun : public MemoViewTest
{
protected:
    void SetUp() override
    {
        MemoViewTest::SetUp();
        QStringList words;
        for (int i = 0; i < 100; ++i)
            words << QStringLiteral("w%1").arg(i, 3, 10, QChar(u'0'));
        for (int line = 0; line < 13; ++line)
            longLines << words.mid(line * 8, 8).join(u' ');
        memo.SetText(QString(u"head\r\n" + words.join(u' ') + u"\r\ntail"));
        memo.SetStyleSource(&source);
        printer.SetMemoToPrint(&memo);

        TRecordingPrinter probe({600, 600});
        printer.Layout(probe, {600, 600});
        const qreal charWidth = QFontMetricsF(QFont(printedFont(), &probe), &probe).horizontalAdvance(u'x');
        page = QSizeF(std::ceil(40 * charWidth + 1), 5 * printer.LineHeight() + printer.LineHeight() / 2);
        source.Asked.clear();
    }
    void TearDown() override { memo.SetStyleSource(nullptr); }

    QFont printedFont() const
    {
        QFont font = memo.Font();
        font.setPointSizeF(9); // the memo's 12 pixels on paper
        return font;
    }

    TPlusPrinter printer;
    TCountingStyleSource source;
    QStringList longLines;
    QSizeF page;
};

} // namespace

namespace {

// Paragraphs of runs of letters, digits, CJK, emoji, decomposed accents,
// Hebrew and Arabic,
// a run up to 150 long, with now and then a blank or a tab: a run breaks
// over lines, and a line holding a tab may begin within one. The same for a
// seed.
QString RandomDocument(quint32 seed)
{
    static const QStringList pieces{QStringLiteral("a"),   QStringLiteral("word"), QStringLiteral("164218584"),
                                    QStringLiteral("中文字"), QString::fromUtf8("😀"), QString::fromUtf8("e\u0301"),
                                    QStringLiteral("xy"), QString::fromUtf8("שלום"), QString::fromUtf8("مرحبا")};
    QRandomGenerator random(seed);
    QStringList paragraphs;
    for (int par = random.bounded(1, 5); par > 0; --par) {
        QString text;
        const int blanks = random.bounded(2, 8); // a piece in this many is a blank or a tab
        for (int piece = random.bounded(1, 200); piece > 0; --piece) {
            if (random.bounded(blanks) == 0)
                text += random.bounded(2) ? u' ' : u'\t';
            else
                text += pieces[random.bounded(int(pieces.size()))].repeated(random.bounded(1, 150));
        }
        paragraphs << text;
    }
    return paragraphs.join(u"\r\n");
}

} // namespace

// The pages a print run paints are the pages of the layout: the same breaks
// and the same lines on each, a paragraph going on over two page breaks, and
// only a page's own lines drawn on it. Each paragraph is laid out once.
TEST_F(PrintRun, PaintsEachPagesOwnLinesLayingEachParagraphOutOnce)
{
    TRecordingPrinter out(page);
    ASSERT_TRUE(printer.Print(out));
    EXPECT_EQ(printer.LinesPerPage(), 5);
    EXPECT_EQ(printer.LineCounts(), (std::vector<int>{1, 13, 1}));
    EXPECT_EQ(printer.Pages(), (std::vector<TPlusPageStart>{{0, 0}, {1, 4}, {1, 9}}));
    const std::vector<QStringList> expected{
        QStringList{QStringLiteral("head")} + longLines.mid(0, 4), longLines.mid(4, 5), longLines.mid(9, 4) + QStringList{QStringLiteral("tail")}};
    EXPECT_EQ(out.Engine.PageLines(), expected);
    EXPECT_EQ(source.Asked, (std::map<qsizetype, int>{{0, 1}, {1, 1}, {2, 1}}));

    // A page painted on its own shows the same lines.
    TRecordingPrinter single(page);
    EXPECT_EQ(printer.Layout(single, page), 3);
    QPainter painter(&single);
    printer.PaintPage(painter, 1);
    painter.end();
    EXPECT_EQ(single.Engine.PageLines(), std::vector<QStringList>{expected[1]});

    // A range: the second page alone.
    TRecordingPrinter range(page);
    range.setPrintRange(QPrinter::PageRange);
    range.setFromTo(2, 2);
    ASSERT_TRUE(printer.Print(range));
    EXPECT_EQ(range.Engine.PageLines(), std::vector<QStringList>{expected[1]});
}

// A paragraph of one long word breaks at the page's width, wherever that
// falls; so does one whose long word has a short one after it, or before it.
TEST_F(PrintRun, OneLongWordBreaksAtThePageWidth)
{
    for (const QString& head : {QString(), QStringLiteral("x ")}) {
        for (const QString& tail : {QString(), QStringLiteral(" x")}) {
            SCOPED_TRACE(QString(head + u'|' + tail).toStdString());
            const QString text = head + QString(50 * 40 + 3, u'e') + tail;
            memo.SetText(text);
            TRecordingPrinter out(page);
            ASSERT_TRUE(printer.Print(out));
            EXPECT_EQ(printer.LineCounts(), std::vector<int>{51 + int(head.size() + tail.size()) / 40});
            std::vector<QStringList> expected(1);
            for (qsizetype at = 0; at < text.size(); at += 40) {
                if (expected.back().size() == 5)
                    expected.emplace_back();
                expected.back() << text.mid(at, 40);
            }
            EXPECT_EQ(out.Engine.PageLines(), expected);
        }
    }
}

// Tabs stand where the memo has them, at multiples of its tab stops times
// the width of a blank, whatever the printer's resolution (Qt takes the
// distance as given for the screen, and scaled it by the printer's
// resolution over the screen's): in the print and in the preview's pages.
TEST_F(PrintRun, TabsStandAtTheMemosTabStops)
{
    TRecordingPrinter probe(page);
    const qreal blank = QFontMetricsF(QFont(printedFont(), &probe), &probe).horizontalAdvance(u' ');
    for (const int stops : {8, 3}) {
        SCOPED_TRACE(stops);
        memo.SetTabStops(stops);
        memo.SetText(QStringLiteral("ab\tc\tde\r\n\tf"));
        TRecordingPrinter out(page);
        ASSERT_TRUE(printer.Print(out));
        TRecordingPrinter single(page);
        QPainter painter(&single);
        printer.PaintPage(painter, 0);
        painter.end();
        for (const TRecordingPrinter* printed : {&out, &single}) {
            std::map<QString, qreal> at;
            for (const TRecordingPrintEngine::TPlaced& item : printed->Engine.Pages.front().Placed)
                at[item.Text.trimmed()] = item.X;
            EXPECT_NEAR(at[QStringLiteral("c")], stops * blank, 0.1);
            EXPECT_NEAR(at[QStringLiteral("de")], 2 * stops * blank, 0.1);
            EXPECT_NEAR(at[QStringLiteral("f")], stops * blank, 0.1);
        }
    }
}

// A run says how far it got, line by line, and stops when told: no page
// after that is painted, the job is aborted, and the run says it was stopped.
TEST_F(PrintRun, ReportsProgressAndStopsWhenTold)
{
    std::vector<std::pair<qint64, qint64>> reports;
    printer.CarryOn = [&](qint64 done, qint64 total) {
        reports.emplace_back(done, total);
        return true;
    };
    TRecordingPrinter out(page);
    ASSERT_TRUE(printer.Print(out));
    EXPECT_FALSE(printer.Cancelled());
    ASSERT_GT(reports.size(), 13u) << "at least a report a line";
    const qint64 total = reports.front().second;
    EXPECT_EQ(reports.front().first, 0);
    EXPECT_EQ(reports.back(), std::make_pair(total, total));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_TRUE(std::all_of(reports.begin(), reports.end(), [&](const auto& r) { return r.second == total; }));

    // Stopped at the end of the long paragraph (after "head" and its break,
    // 499 characters and its break): its three pages are painted, "tail" is not.
    printer.CarryOn = [&](qint64 done, qint64) { return done < 5 + 499 + 1; };
    TRecordingPrinter stopped(page);
    EXPECT_FALSE(printer.Print(stopped));
    EXPECT_TRUE(printer.Cancelled());
    EXPECT_TRUE(stopped.Engine.Aborted);
    ASSERT_EQ(stopped.Engine.PageLines().size(), 3u);
    EXPECT_EQ(stopped.Engine.PageLines().back(), longLines.mid(9, 4));

    // A change of the text while the window's events run stops it too.
    printer.CarryOn = [&](qint64 done, qint64) {
        if (done > 0)
            memo.SetText(QStringLiteral("changed"));
        return true;
    };
    TRecordingPrinter changed(page);
    EXPECT_FALSE(printer.Print(changed));
    EXPECT_TRUE(printer.Cancelled());

    // The next run starts afresh.
    printer.CarryOn = nullptr;
    TRecordingPrinter again(page);
    EXPECT_TRUE(printer.Print(again));
    EXPECT_FALSE(printer.Cancelled());
    EXPECT_EQ(again.Engine.PageLines(), std::vector<QStringList>{{QStringLiteral("changed")}});
}

// Every character of the text prints within the page: on lines holding
// tabs after text in a fallback font (which Qt draws further right than it
// measured it when it broke the line), and on lines whose indents are wider
// than the page. None is left out or printed twice. Documents made at random
// (from fixed seeds), on pages of random widths, aligned every way,
// besides the cases below.
TEST_F(PrintRun, EveryCharacterPrintsWithinThePage)
{
    // Paragraphs of words, blanks, tabs, wide letters and emoji, the same
    // every run.
    QRandomGenerator random(72);
    const QStringList pieces{QStringLiteral("a"),  QStringLiteral("word"), QStringLiteral(" "),
                             QStringLiteral("\t"), QStringLiteral("中文"), QString::fromUtf8("😀"),
                             QStringLiteral("é"),  QStringLiteral("ABCDEFGHIJ")};
    QStringList paragraphs;
    for (int par = 0; par < 60; ++par) {
        QString text;
        for (int i = random.bounded(1, 120); i > 0; --i)
            text += pieces[random.bounded(int(pieces.size()))];
        paragraphs << text;
    }
    const QString mixed = paragraphs.join(u"\r\n");
    const QString indented = QStringLiteral("indented words\tthat wrap over several lines of the page");
    struct TCase {
        std::string What;
        QString Text;
        qreal Width;
        int LeftIndent = 0;
        int RightIndent = 0;
        int TabStops = 8;
        TPlusAlignment Alignment = taLeftJustify;
    };
    std::vector<TCase> cases{
        {"tabs after emoji", QString::fromUtf8("aaaaaaaa 😀😀😀😀😀😀\t\t,"), 83},
        {"tabs, wide letters and emoji", mixed, 200},
        {"the same on a wider page", mixed, 659},
        {"a left indent wider than the page", indented, 400, 80, 0},
        {"both indents wider than the page", indented, 400, 80, 80},
    };
    for (quint32 seed = 0; seed < 24; ++seed) {
        QRandomGenerator page(seed);
        const qreal width = page.bounded(80, 500);
        const int tabStops = page.bounded(2, 9);
        const TPlusAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
        cases.push_back({"document " + std::to_string(seed), RandomDocument(seed), width, 0, 0, tabStops,
                         alignments[seed % 3]});
    }
    TRecordingPrinter probe({100, 100});
    const qreal blank = QFontMetricsF(QFont(printedFont(), &probe), &probe).horizontalAdvance(u' ');
    auto ink = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        memo.SetTabStops(c.TabStops);
        memo.SetAlignment(c.Alignment);
        memo.SetText(c.Text);
        memo.SetParIndents(0, memo.ParagraphCount() - 1, c.LeftIndent, c.RightIndent);
        TRecordingPrinter out({c.Width, 600});
        ASSERT_TRUE(printer.Print(out));
        QString printed;
        int past = 0;
        for (const TRecordingPrintEngine::TPage& page : out.Engine.Pages) {
            for (const TRecordingPrintEngine::TPlaced& item : page.Placed) {
                printed += item.Text;
                if (ink(item.Text).isEmpty())
                    continue;
                // The blanks that end an item may hang over the edge.
                qsizetype blanks = 0;
                while (item.Text[item.Text.size() - 1 - blanks].isSpace())
                    ++blanks;
                EXPECT_GE(item.X, -0.01) << item.Text.toStdString();
                if (item.X + item.Width - qreal(blanks) * blank > c.Width + 0.01 && past++ == 0)
                    ADD_FAILURE() << item.Text.toStdString() << " at " << item.X << " to " << item.X + item.Width
                                  << " on a page " << c.Width << " wide";
            }
        }
        // In the order drawn, which is not the text's where it runs right
        // to left.
        auto sorted = [&](const QString& text) {
            QString characters = ink(text);
            std::sort(characters.begin(), characters.end());
            return characters;
        };
        EXPECT_TRUE(sorted(printed) == sorted(c.Text)) << "each character printed once";
    }
}

// The preview shows the printed pages. Laid out in parts of a few lines
// (ending within paragraphs, between them and across pages), or of as
// little as a part can hold, the text gets the pages of the print; each page
// painted on its own shows the lines the print printed on it, none missing
// or shown twice at a break: deep in a paragraph of many pages, after tabs,
// in a word that breaks anywhere, in a paragraph of letters and emoji (whose
// lines, laid out again from a page's first line, broke elsewhere), and in
// documents made at random on pages of random sizes, aligned every way.
TEST_F(PrintRun, LaidOutInPartsAndEachPagePaintedAloneAsPrinted)
{
    const QString words = longLines.join(u' ');
    const QString tabbed = QString(words).replace(QStringLiteral(" w02"), QStringLiteral("\tw02"));
    struct TCase {
        std::string What;
        QString Text;
        QSizeF Page;
    };
    std::vector<TCase> cases{
        {"words, tabs and a long word",
         QString(u"head\r\n" + words + u"\r\n\r\nx\ty\tz " + tabbed + u"\r\n" + QString(450, u'e') + u" tail\r\nend"),
         page},
        {"letters and emoji", QString(1100, u'a') + u' ' + QString::fromUtf8("😀").repeated(1580), {272, 416}},
    };
    for (quint32 seed = 0; seed < 16; ++seed) {
        QRandomGenerator size(seed);
        cases.push_back({"document " + std::to_string(seed), RandomDocument(seed),
                         QSizeF(size.bounded(80, 500), size.bounded(60, 600))});
    }
    int turn = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TPlusAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
        memo.SetAlignment(alignments[turn++ % 3]);
        memo.SetText(c.Text);
        TRecordingPrinter out(c.Page);
        ASSERT_TRUE(printer.Print(out));
        const std::vector<TPlusPageStart> pages = printer.Pages();
        const std::vector<QStringList> printed = out.Engine.PageLines();
        ASSERT_EQ(printed.size(), pages.size());

        TRecordingPrinter device(c.Page);
        for (const int partLines : {3, 1}) {
            int lines = 0;
            int parts = 1;
            printer.BeginLayout(device, c.Page);
            while (!printer.LayOutMore([&] { return ++lines % partLines == 0; }))
                ++parts;
            EXPECT_GT(parts, 2);
            EXPECT_TRUE(printer.LayoutComplete());
            EXPECT_EQ(printer.Pages(), pages);
            EXPECT_TRUE(printer.LineCounts().empty()) << "a layout in parts keeps no line counts";
        }
        // Where each piece of text is drawn, too.
        auto placed = [](const TRecordingPrintEngine::TPage& page) {
            QStringList items;
            for (const TRecordingPrintEngine::TPlaced& item : page.Placed)
                items << QStringLiteral("%1 %2").arg(std::lround(item.X * 100)).arg(item.Text);
            return items;
        };
        int differ = 0;
        for (int i = 0; i < printer.PageCount(); ++i) {
            TRecordingPrinter single(c.Page);
            QPainter painter(&single);
            printer.PaintPage(painter, i);
            painter.end();
            if (single.Engine.PageLines().front() != printed[size_t(i)] && differ++ == 0)
                ADD_FAILURE() << "page " << i + 1 << " shows "
                              << single.Engine.PageLines().front().join(u'|').toStdString() << "\nprinted "
                              << printed[size_t(i)].join(u'|').toStdString();
            EXPECT_EQ(placed(single.Engine.Pages.front()), placed(out.Engine.Pages[size_t(i)])) << "page " << i + 1;
        }
        EXPECT_EQ(differ, 0) << "pages that differ from the printed ones";
    }
}

// A paragraph of many pages is laid out a stretch of its text at a time,
// each line laid out again from all of the rest where the text after it in
// the stretch is too short to tell where it breaks. Through stretches of
// every size, a print and a layout get the pages and lines of a layout of
// the whole paragraph, and each page painted on its own shows its lines.
// Paragraphs of words and tabs, and of a word that breaks anywhere.
TEST_F(PrintRun, ALongParagraphIsLaidOutAndPaintedAStretchAtATime)
{
    QString words;
    for (int i = 0; words.size() < 20000; ++i)
        words += QStringLiteral("w%1%2").arg(i % 1000).arg(i % 7 ? u' ' : u'\t');
    memo.SetText(QString(words + u"\r\n" + QString(20000, u'e')));
    printer.PageStretch = 1 << 20;
    TRecordingPrinter whole(page);
    ASSERT_TRUE(printer.Print(whole));
    const std::vector<TPlusPageStart> pages = printer.Pages();
    const std::vector<QStringList> printed = whole.Engine.PageLines();
    ASSERT_GT(printed.size(), 150u);
    for (const qsizetype stretch : {qsizetype(2000), qsizetype(230), qsizetype(190), qsizetype(150)}) {
        SCOPED_TRACE(stretch);
        printer.PageStretch = stretch;
        printer.BreakLookahead = 50;
        TRecordingPrinter out(page);
        ASSERT_TRUE(printer.Print(out));
        EXPECT_EQ(printer.Pages(), pages);
        EXPECT_EQ(out.Engine.PageLines(), printed);
        TRecordingPrinter probe(page);
        printer.BeginLayout(probe, page);
        EXPECT_TRUE(printer.LayOutMore({}));
        EXPECT_EQ(printer.Pages(), pages);
        for (size_t i = 0; i < printed.size(); i += 7) {
            TRecordingPrinter single(page);
            QPainter painter(&single);
            printer.PaintPage(painter, int(i));
            painter.end();
            EXPECT_EQ(single.Engine.PageLines(), std::vector<QStringList>{printed[i]}) << "page " << i + 1;
        }
    }
}

namespace {

// Lets the events run until done() or five seconds have gone.
bool RunUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Each page's lines of NumberedLines at five lines a page.
std::vector<QStringList> NumberedPages(int lines)
{
    std::vector<QStringList> pages;
    for (int line = 0; line < lines; ++line) {
        if (line % 5 == 0)
            pages.emplace_back();
        pages.back() << QStringLiteral("line %1").arg(line);
    }
    return pages;
}

} // namespace

// The preview shows with its first pages before the text is laid out, lays
// the rest out in parts while it shows, and paints only the pages in view:
// the first ones, then the last one gone to, none between. Printed from the
// preview, on the printer the print dialog gives, every page comes out,
// and the preview keeps its pages meanwhile.
TEST_F(PrintRun, ThePreviewShowsAtOncePaintsThePagesInViewAndPrintsThemAll)
{
    memo.SetText(NumberedLines(200));
    TRecordingPrinter device(page);
    TPlusPrinter whole;
    whole.SetMemoToPrint(&memo);
    ASSERT_EQ(whole.Layout(device, page), 40);

    TPlusPrintPreview preview(printer, device);
    preview.PartLines = 7;
    std::set<int> painted;
    QObject::connect(&preview, &TPlusPrintPreview::PagePainted, [&](int shown) { painted.insert(shown); });
    preview.resize(300, 400);
    preview.show();
    EXPECT_GE(preview.PageCount(), 1);
    EXPECT_FALSE(preview.LayoutComplete()) << "shown before the text is laid out";
    ASSERT_TRUE(RunUntil([&] { return preview.LayoutComplete() && painted.count(0); }));
    EXPECT_EQ(printer.Pages(), whole.Pages());
    EXPECT_LT(*painted.rbegin(), 10) << "the pages in view only";

    preview.SetCurrentPage(39);
    ASSERT_TRUE(RunUntil([&] { return painted.count(39) > 0; }));
    EXPECT_EQ(preview.CurrentPage(), 39);
    EXPECT_EQ(painted.count(20), 0u);

    QPrinter* asked = nullptr;
    preview.OnChoosePrinter = [&](QPrinter& chosen) {
        asked = &chosen;
        return true;
    };
    // Its pages stay while the print lays the text out for the printer.
    bool kept = true;
    printer.CarryOn = [&](qint64, qint64) {
        kept = kept && printer.Pages() == whole.Pages();
        return true;
    };
    EXPECT_TRUE(preview.Print());
    EXPECT_EQ(asked, &device);
    EXPECT_EQ(device.Engine.PageLines(), NumberedPages(200));
    EXPECT_TRUE(kept);
    EXPECT_EQ(preview.result(), int(QDialog::Accepted));
}

// A change of the text while the preview shows lays its pages out anew, on
// the page shown before; the memo going closes the preview.
TEST_F(PrintRun, ThePreviewFollowsTheTextAndClosesWhenTheMemoGoes)
{
    memo.SetText(NumberedLines(200));
    TRecordingPrinter device(page);
    {
        TPlusPrintPreview preview(printer, device);
        preview.resize(300, 400);
        preview.show();
        ASSERT_TRUE(RunUntil([&] { return preview.LayoutComplete(); }));
        ASSERT_EQ(preview.PageCount(), 40);
        preview.SetCurrentPage(2);
        memo.SetText(NumberedLines(100));
        ASSERT_TRUE(RunUntil([&] { return preview.LayoutComplete() && preview.PageCount() == 20; }));
        EXPECT_EQ(preview.CurrentPage(), 2);
    }

    auto going = std::make_unique<TPlusMemoU>();
    going->SetText(NumberedLines(50));
    TPlusPrinter goingPrinter;
    goingPrinter.SetMemoToPrint(going.get());
    goingPrinter.OnPreview = [&](TPlusPrintPreview& dialog) {
        QTimer::singleShot(0, &dialog, [&] { going.reset(); });
        // Accepted if it stays, so that a failure does not hang the test.
        QTimer::singleShot(3000, &dialog, &QDialog::accept);
    };
    EXPECT_EQ(goingPrinter.Preview(), int(QDialog::Rejected));
}

