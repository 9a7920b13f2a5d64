// HTML and RTF export of a memo with its highlighter runs, static formats
// and paragraph colours.

#include "support/QtPrinters.h"
#include "HighlightTestSupport.h"
#include "MemoViewSupport.h"

#include "platform/memo/PlusExport.h"
#include "platform/posix/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "platform/memo/PlusStaticFormat.h"
#include "platform/memo/PlusStyledText.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A memo whose engine knows one keyword: "<a & b>", bold and navy.
class Export : public ::testing::Test
{
protected:
    Export() : engine(memo)
    {
        engine.RequestIdle = [] {};
        hilit.Keywords().Add(QStringLiteral("<a & b>"), woMatchCase, psBold, tkKeyword, 0, 0, 0, pcClNone, clNavy);
        engine.SetHighlighter(&hilit);
        engine.SetStyleSink(&memo);
        memo.SetStyleSource(&engine);
        memo.SetFontColor(clBlack);
        memo.SetColor(clWhite);
    }
    ~Export() override
    {
        memo.SetStyleSource(nullptr);
        engine.SetStyleSink(nullptr);
    }

    TPlusMemoU memo;
    TPlusHighlightEngine engine;
    TCustomExtHighlighterU hilit;
};

} // namespace

TEST_F(Export, HtmlPutsEscapedTextInsideTheKeywordsSpan)
{
    memo.SetText(u"x <a & b> \"y\"\r\n\tz");
    TPlusHTMLExporter html;
    html.Title = QStringLiteral("a<b>&\"c\".txt");
    const QString page = QString::fromUtf8(html.Export(memo));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>a&lt;b&gt;&amp;&quot;c&quot;.txt</title>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<pre>\nx <span class=\"s1\">&lt;a &amp; b&gt;</span> &quot;y&quot;\n\tz</pre>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral(".s1 { font-weight: bold; color: #000080 }"))) << page.toStdString();
}

TEST_F(Export, HtmlShowsStaticFormatsAndParagraphColoursAndKeepsFontNamesInside)
{
    memo.SetStaticFormat(true);
    memo.SetText(u"a\x02" "b\r\nc\x02" "d");
    memo.SetParBackground(1, clYellow);
    QFont font = memo.Font();
    font.setFamily(QStringLiteral("X'</style><script>"));
    memo.SetFont(font);
    TPlusHTMLExporter html;
    QString page = QString::fromUtf8(html.Export(memo));
    // Bold from the code to the next code, across the break; no code written.
    EXPECT_TRUE(page.contains(QStringLiteral("a<span class=\"s1\">b</span>\n<span style=\"background-color: #ffff00\">"
                                             "<span class=\"s1\">c</span>d</span></pre>")))
        << page.toStdString();
    EXPECT_FALSE(page.contains(u'\x02'));
    EXPECT_FALSE(page.contains(QStringLiteral("</style><script>")));
    // With static formats off the codes are shown as their pictures.
    memo.SetStaticFormat(false);
    page = QString::fromUtf8(html.Export(memo));
    EXPECT_TRUE(page.contains(QStringLiteral("a\u2402b"))) << page.toStdString();
}

// The caret line's mark is a paragraph colour of the view, not of the text:
// neither export writes it, while other paragraph colours stay.
TEST_F(Export, TheCaretLinesMarkIsNotExported)
{
    memo.SetText(u"one\r\ntwo\r\nthree");
    memo.SetParBackground(0, clYellow);
    memo.SetParBackground(1, clAqua); // the caret line's colour
    TPlusHTMLExporter html;
    TPlusRTFExporter rtf;
    html.CaretLineColor = rtf.CaretLineColor = clAqua;
    const QString page = QString::fromUtf8(html.Export(memo));
    EXPECT_TRUE(page.contains(QStringLiteral("<span style=\"background-color: #ffff00\">one</span>\ntwo\nthree")))
        << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("#00ffff"))) << page.toStdString();
    const QByteArray data = rtf.Export(memo);
    EXPECT_TRUE(data.contains("{\\highlight2 one}\\par\r\ntwo\\par")) << data.toStdString();
    EXPECT_FALSE(data.contains("\\green255\\blue255")) << data.toStdString();
}

TEST_F(Export, RtfEscapesBracesBackslashesAndUnicode)
{
    memo.SetText(u"{\u00e9}\\\t\uFF21\r\n<a & b>");
    TPlusRTFExporter rtf;
    const QByteArray data = rtf.Export(memo);
    EXPECT_TRUE(data.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(data.contains("\\{\\u233?\\}\\\\\\tab \\u-223?\\par\r\n")) << data.toStdString();
    // The keyword's run in its own group, bold, in the navy of the colour table.
    EXPECT_TRUE(data.contains("{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue128;}")) << data.toStdString();
    EXPECT_TRUE(data.contains("{\\b\\cf2 <a & b>}")) << data.toStdString();
    const bool ascii = std::all_of(data.begin(), data.end(), [](char c) { return c > 0; });
    EXPECT_TRUE(ascii);
}

TEST_F(Export, SaveToFileWritesWholeOrReportsWhy)
{
    memo.SetText(u"text");
    QTemporaryDir dir;
    TPlusRTFExporter rtf;
    const QString path = dir.filePath(QStringLiteral("out.rtf"));
    QString error;
    ASSERT_TRUE(rtf.SaveToFile(memo, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), rtf.Export(memo));
    EXPECT_FALSE(rtf.SaveToFile(memo, dir.filePath(QStringLiteral("missing/out.rtf")), &error));
    EXPECT_FALSE(error.isEmpty());

    // Over an existing file on a disk without room, HTML as RTF: the file
    // stays byte for byte and the reason comes back.
    const QByteArray old(600, 'o');
    TPlusHTMLExporter html;
    for (const TPlusExporter* exporter : {static_cast<const TPlusExporter*>(&rtf),
                                          static_cast<const TPlusExporter*>(&html)}) {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly | QIODevice::Truncate));
        existing.write(old);
        existing.close();
        const QString answer = RunWithFileSizeLimit(10, [&]() -> QString {
            QString reason;
            return exporter->SaveToFile(memo, path, &reason) ? QStringLiteral("written") : reason;
        });
        EXPECT_EQ(answer, SystemErrorText(EFBIG));
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), old);
        existing.close();
    }
}

TEST_F(Export, SpansTakeTheHighlightAndAlternativeFontColours)
{
    // Highlighting wins over a run's colours; the alternative font brings its
    // colour unless the run has one; the paragraph's text colour fills in.
    TPlusStyleRun run;
    run.Start = 0;
    run.Length = 2;
    run.Info.Foreground = clRed;
    run.Info.Background = clBlue;
    const TPlusLookColors colors{clGreen, clWhite, clBlack};
    std::vector<TPlusSpan> spans;
    PlusStyledSpans(u"ab\x03" "cd\x04" "ef", {run}, true, 0, clMaroon, colors, spans);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].Text, QStringLiteral("ab"));
    EXPECT_EQ(spans[0].Look, (TPlusLook{0, clRed, clBlue}));
    EXPECT_EQ(spans[1].Text, QStringLiteral("cd"));
    EXPECT_EQ(spans[1].Look, (TPlusLook{psHighlight, clWhite, clBlack}));
    EXPECT_EQ(spans[2].Text, QStringLiteral("ef"));
    EXPECT_EQ(spans[2].Look, (TPlusLook{psHighlight | psAltFont, clWhite, clBlack}));
    PlusStyledSpans(u"a\x04" "b", {}, true, 0, clMaroon, colors, spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].Look, (TPlusLook{0, clMaroon, pcNoColor}));
    EXPECT_EQ(spans[1].Look, (TPlusLook{psAltFont, clGreen, pcNoColor}));
}
