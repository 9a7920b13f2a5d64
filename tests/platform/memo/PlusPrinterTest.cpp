// Printing: page breaks as a model, the layout of a fixture on a page of a
// given size, pages painted, a PDF printed and the preview.

#include "support/PdfPages.h"
#include "support/QtPrinters.h"
#include "MemoViewSupport.h"

#include "platform/memo/PlusPrinter.h"

#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <set>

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
    printer.OnPreview = [](QPrintPreviewDialog& dialog) { QTimer::singleShot(0, &dialog, &QDialog::accept); };
    EXPECT_EQ(printer.Preview(), int(QDialog::Accepted));
    EXPECT_EQ(printer.PageCount(), 1);
}
