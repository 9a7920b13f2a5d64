// A new editor from the editor preferences, and the small state operations:
// display name, line counts, gutter width, encoding and line break.

#include "EditorTestSupport.h"

#include "editor/StreamWorker.h"

#include "core/codec/TextEncoding.h"
#include "core/settings/SettingsRowsU.h"
#include "platform/registry/Registry.h"

#include <QCursor>
#include <QImage>

namespace {

// Builds editors under chosen preferences and checks the state they start with, then drives the
// small state operations at their boundaries. Where preferences matter, the fixture's prefs are
// set before the editor is constructed, because the values under test are those it picks up while
// starting. Rows of inputs and expected results cover the edge cases. What outlasts an editor lies
// in prefs and in the registry key opened here, and the first-run test follows both from one
// editor to the next.
TRegistry EditorKey()
{
    TRegistry reg;
    reg.OpenKey(kProductKey + QStringLiteral("Application\\EditorPreferences"), true);
    return reg;
}

// Joins the pieces with line feeds and adds none at the end, so the text has exactly the asked
// number of paragraphs: 3 gives "x\nx\nx".
QString Repeat(int paragraphs)
{
    QStringList list;
    for (int i = 0; i < paragraphs; ++i)
        list << QStringLiteral("x");
    return list.join(u'\n');
}

} // namespace

using MemoStateTest = EditorTest;

TEST_F(MemoStateTest, NewEditorsStartFromThePreferences)
{
    prefs.DefaultLineBreak = lbUnix;
    prefs.LineColor = 0x123456;
    prefs.TabStops = 4;
    prefs.UseVirtualSpacing = true;
    prefs.InternalCopy = false;
    prefs.LeftMargin = 9;

    TBrnMemo unicode;
    EXPECT_EQ(unicode.MemoKind, mkUnicode);
    EXPECT_EQ(unicode.EncodingKind, ekUTF8);
    EXPECT_EQ(unicode.EncodingName, QStringLiteral("UTF-8"));
    EXPECT_EQ(unicode.EncodingIndex, eiUTF8);
    EXPECT_EQ(unicode.LineBreakKind, lbUnix);
    EXPECT_EQ(unicode.LineBreakName, QStringLiteral("Unix"));
    EXPECT_EQ(unicode.Memo().LineBreak(), pbLF);
    ASSERT_TRUE(unicode.History);
    // A new editor's history already holds one position, so a test that counts its own entries has
    // to clear it first.
    EXPECT_EQ(unicode.History->Count(), 1);
    EXPECT_EQ(unicode.CurrentLineColor, 0x123456);
    // The line colour is shown as the background of the paragraph with the caret, so the
    // preference has to reach the memo as well as the editor's own field.
    EXPECT_EQ(unicode.Memo().ParBackground(unicode.Memo().CaretPar()), 0x123456);
    EXPECT_EQ(unicode.DocClass, QStringLiteral("TXT"));
    EXPECT_TRUE(unicode.CodeCompletion);
    EXPECT_TRUE(unicode.Memo().StaticFormat());
    EXPECT_EQ(unicode.Memo().TabStops(), 4);
    EXPECT_EQ(unicode.Memo().LeftMargin(), 9);
    const TPlusMemoOptions options = unicode.Memo().Options();
    EXPECT_FALSE(options & pmoWrapCaret);
    // & binds tighter than &&, so the three flags are tested one by one and all of them must be
    // set.
    EXPECT_TRUE(options & pmoKeepColumnPos && options & pmoPutExtraSpaces && options & pmoPlainClipboard);
    EXPECT_NE(unicode.Memo().NullReplacement(), 0) << "NUL characters are kept";

    TBrnMemoAnsi ansi;
    EXPECT_EQ(ansi.MemoKind, mkAnsi);
    EXPECT_EQ(ansi.EncodingKind, ekAnsi);
    EXPECT_EQ(ansi.EncodingName, QStringLiteral("ANSI"));
    EXPECT_EQ(ansi.EncodingIndex, eiAnsi);
    EXPECT_EQ(ansi.Memo().Kind(), TPlusTextKind::Ansi);
}

TEST_F(MemoStateTest, CharacterSetFollowsTheCodePageIndex)
{
    const struct {
        int Index;
        // Indexes 19 and -1 both give 1, so an index of -1 still yields a definite character set.
        int Charset;
    } rows[] = {{0, 0}, {3, 77}, {18, 255}, {19, 1}, {-1, 1}};
    for (const auto& row : rows) {
        prefs.DefaultCodePageIndex = row.Index;
        TBrnMemo editor;
        EXPECT_EQ(editor.FontCharset, row.Charset) << row.Index;
    }
}

TEST_F(MemoStateTest, FirstRunStoresTheRightMarginOnce)
{
    // The version must still be 0 here, or the first editor would not store the margin and the
    // checks below would fail for another reason.
    ASSERT_EQ(prefs.Version, 0);
    {
        // The inner block destroys the first editor before the registry is read, so only prefs and
        // the registry carry anything over to the second one.
        TBrnMemo first;
        EXPECT_EQ(first.Memo().RightLinePos(), -600);
    }
    EXPECT_EQ(EditorKey().ReadInteger(QStringLiteral("RightMarginLine")), -600);
    EXPECT_EQ(prefs.Version, 1);
    // 77 differs from the first-run value, so a second write of -600 would show. With the version
    // now 1, the second editor must leave it alone.
    EditorKey().WriteInteger(QStringLiteral("RightMarginLine"), 77);
    TBrnMemo second;
    EXPECT_EQ(EditorKey().ReadInteger(QStringLiteral("RightMarginLine")), 77) << "written once only";
}

TEST_F(MemoStateTest, GutterWidthGrowsWithTheLineCount)
{
    // Each width is tested at both ends of its range. The step comes one line before a new digit
    // is needed: 8 lines give 15 and 9 give 20, 98 give 20 and 99 give 25. The steps are uneven,
    // 25 to 34 but 34 to 39, so no single width per digit would fit the rows.
    const std::pair<qsizetype, int> rows[] = {
        {1, 15},        {8, 15},         {9, 20},          {98, 20},          {99, 25},        {998, 25},
        {999, 34},      {9998, 34},      {9999, 39},       {99998, 39},       {99999, 46},     {999998, 46},
        {999999, 52},   {9999998, 52},   {9999999, 59},    {99999998, 59},    {99999999, 66},  {999999998, 66},
        {999999999, 73}};
    for (const auto& [lines, width] : rows)
        EXPECT_EQ(GutterWidthFor(lines), width) << lines;

    TBrnMemo editor;
    auto* gutter = new TFakeGutter;
    // The editor takes the gutter over here; the raw pointer is kept only to read its width and
    // visibility while the editor lives.
    editor.Gutter.reset(gutter);
    TFakeRuler ruler;
    ruler.SetVisible(true);
    editor.Ruler = &ruler;
    // Nine paragraphs are the fewest that need the second width, 20. The ruler must get the same
    // number as its inset to stay in line with the text.
    editor.Memo().SetText(Repeat(9));
    editor.ShowGutter(true);
    EXPECT_EQ(gutter->Width(), 20);
    EXPECT_EQ(ruler.Inset, 20);
    editor.Memo().SetText(Repeat(8));
    // After the text has shrunk to 8 paragraphs, this call brings the gutter back to 15.
    editor.CheckGutterIndent();
    EXPECT_EQ(gutter->Width(), 15);
    editor.ShowGutter(false);
    EXPECT_FALSE(gutter->Visible());
    EXPECT_EQ(ruler.Inset, 0);
}

TEST_F(MemoStateTest, LineCountsGoToTheStatusText)
{
    TBrnMemo editor;
    QString position;
    QString count;
    // The callback writes into the two local strings, so they hold the latest report after each
    // SetLineCounts.
    editor.OnStatusText = [&](TBrnCustomMemo*, const QString& p, const QString& c) {
        position = p;
        count = c;
    };
    // The unit changes at 2 and again at 9999, where the short form starts; 9998 is the last count
    // with the long one. The units bring their own leading space.
    const std::pair<int, const char*> units[] = {{1, " Line"}, {2, " Lines"}, {9998, " Lines"}, {9999, " Lns"}};
    for (const auto& [paragraphs, unit] : units) {
        editor.Memo().SetText(Repeat(paragraphs));
        editor.SetLineCounts();
        EXPECT_EQ(editor.LineCountUnit, QLatin1String(unit)) << paragraphs;
        EXPECT_EQ(count, QStringLiteral(" %1%2").arg(paragraphs).arg(QLatin1String(unit)));
    }
    editor.Memo().SetText(QStringList(12, QStringLiteral("abcdefgh")).join(u'\n'));
    // Paragraph and column count from 0 here but from 1 in the status text, so {2, 4} is reported
    // as "3:  5".
    editor.Memo().SetSelStart(editor.Memo().Document().OffsetOf({2, 4}));
    editor.SetLineCounts();
    EXPECT_EQ(position, QStringLiteral("3:  5"));
    EXPECT_EQ(count, QStringLiteral(" 12 Lines"));

    // Word wrap shows a long line on many display lines; the position still
    // names the line of the file and the column in it.
    TCustomPlusMemo& memo = editor.Memo();
    memo.resize(200, 100);
    memo.SetColumnWrap(0);
    memo.SetText(QString(QString(3000, u'w') + QStringLiteral("\nend")));
    memo.SetWordWrap(true);
    // Guards the checks below: if the long line did not wrap, they would pass without telling
    // display lines from paragraphs.
    ASSERT_GT(memo.LineCount(), 10);
    for (const auto& [pos, expected] : {std::pair{TPlusPos{0, 2500}, "1:  2501"}, std::pair{TPlusPos{1, 2}, "2:  3"}}) {
        memo.SetSelStart(memo.Document().OffsetOf(pos));
        editor.SetLineCounts();
        EXPECT_EQ(position, QLatin1String(expected));
    }
    // The count is of paragraphs too: two, although the memo shows more than ten display lines.
    EXPECT_EQ(count, QStringLiteral(" 2 Lines"));
}

TEST_F(MemoStateTest, DisplayNameCarriesTheModifiedMark)
{
    // Without Force the name is rebuilt only when Modified and MarkShown differ, and MarkShown
    // then takes the value of Modified. When they agree, "old" stays. With Force the rebuilt text
    // is the opposite of the shown mark, so an unmodified file gets " *", while MarkShown keeps
    // its value. An empty file name falls back to DefaultName.
    const struct {
        const char* FileName;
        bool Modified;
        bool MarkShown;
        bool Force;
        const char* DisplayName; // "" when it stays as it was ("old")
        bool MarkAfter;
    } rows[] = {
        {"/a/doc.txt", true, false, false, "/a/doc.txt *", true},
        {"/a/doc.txt", false, true, false, "/a/doc.txt", false},
        {"/a/doc.txt", false, false, false, "old", false},
        {"", true, false, false, "Document1 *", true},
        {"/a/doc.txt", false, false, true, "/a/doc.txt *", false},
        {"/a/doc.txt", true, true, true, "/a/doc.txt", true},
    };
    for (const auto& row : rows) {
        TBrnMemo editor;
        editor.DefaultName = QStringLiteral("Document1");
        editor.SetFileName(QString::fromLatin1(row.FileName));
        // Gives each row an unmodified start after the file name is set, so that only row.Modified
        // decides the state.
        editor.MarkSaved();
        if (row.Modified)
            editor.MarkModified();
        editor.ModifiedMarkShown = row.MarkShown;
        editor.DisplayName = QStringLiteral("old");
        editor.CalculateDisplayName(row.Force);
        EXPECT_EQ(editor.DisplayName, QString::fromLatin1(row.DisplayName)) << row.FileName << row.Modified;
        EXPECT_EQ(editor.ModifiedMarkShown, row.MarkAfter);
    }
}

TEST_F(MemoStateTest, LineHeightFollowsTheFontOrTheCustomHeight)
{
    const struct {
        bool Custom;
        const char* Font;
        int Size;
        int Height;
    } rows[] = {{true, "Courier New", 10, 21}, {false, "Courier New", 10, 14}, {false, "Terminal", 9, 12},
                {false, "DejaVu Sans Mono", 11, 22}};
    for (const auto& row : rows) {
        prefs.UseCustomLineHeight = row.Custom;
        // Set in every row, so the rows with Custom false also show that the height is ignored
        // while its switch is off.
        prefs.CustomLineHeight = 21;
        prefs.DefaultFont = QString::fromLatin1(row.Font);
        prefs.DefaultFontSize = row.Size;
        TBrnMemo editor;
        EXPECT_EQ(editor.Memo().LineHeight(), row.Height) << row.Font;
    }
}

TEST_F(MemoStateTest, EncodingAndLineBreakOperations)
{
    TBrnMemo editor;
    TEventLog events(editor);
    // Index 7 comes last on purpose: it sets the kind to ekNone but leaves the name from index 3,
    // which the check after the loop relies on.
    const std::pair<int, int> byIndex[] = {{0, ekAnsi}, {1, ekUTF8}, {2, ekUTF16LE}, {3, ekUTF16BE}, {7, ekNone}};
    for (const auto& [index, kind] : byIndex) {
        editor.SetEncodingByIndex(index);
        EXPECT_EQ(editor.EncodingKind, kind) << index;
    }
    EXPECT_EQ(editor.EncodingName, QStringLiteral("UTF-16BE")) << "kind 4 leaves the names";
    // The loop has raised events of its own, so the counter starts again. The kind is already
    // ekNone, which makes the next call a change to the same value.
    events.EncodingChanges = 0;
    editor.SetEncoding(ekNone);
    EXPECT_EQ(events.EncodingChanges, 0) << "no change, no event";

    // A new editor has the first-run line break, LF.
    editor.SetLineBreakByName(QStringLiteral("macintosh"));
    EXPECT_EQ(editor.Memo().LineBreak(), pbCR);
    EXPECT_EQ(editor.LineBreakKind, lbUnix) << "only the memo's setting";
    // Only this step brings the editor's kind and name in line with the memo's CR; the former kind
    // moves to PrevLineBreakKind.
    editor.CalculateLineBreakFormat(-1);
    EXPECT_EQ(editor.LineBreakKind, lbMacintosh);
    EXPECT_EQ(editor.LineBreakName, QStringLiteral("Macintosh"));
    EXPECT_EQ(editor.PrevLineBreakKind, lbUnix);

    // LF CR stays the memo's setting; a save writes CR LF, which reads back as one break.
    editor.SetLineBreakFormat(3);
    editor.CalculateLineBreakFormat(-1);
    // LF CR gives the editor no new kind, so the previous one stays, while GetLineBreakText
    // reports what the memo really holds.
    EXPECT_EQ(editor.LineBreakKind, lbMacintosh);
    EXPECT_EQ(editor.GetLineBreakText(), QStringLiteral("\n\r"));
    editor.Memo().SetText(u"a\nb");
    // The index loop left the kind at ekNone, so an encoding is chosen before saving. The expected
    // bytes also show that no byte order mark is written.
    editor.SetEncoding(ekUTF8);
    ASSERT_TRUE(editor.SaveToFile(Path(QStringLiteral("lfcr.txt"))));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("lfcr.txt"))), QByteArray("a\r\nb"));
}

TEST_F(MemoStateTest, PositionHistoryKeepsDistinctPositionsUpToItsCapacity)
{
    TBrnMemo editor;
    TUndo& history = *editor.History;
    history.Clear();
    history.Capacity = 3;
    // The second 5 repeats the newest entry and is dropped. 5, 6 and 7 then fill the three places,
    // and 8 pushes out 5, which leaves 6, 7, 8.
    for (int offset : {5, 5, 6, 7, 8})
        history.Add({0, offset, 0, 0});
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(history.Items().front().SelStart, 6) << "the oldest went";
    EXPECT_EQ(history.Items().back().SelStart, 8);
    // The text must be long enough for offsets 7 and 8 to exist when the history moves the caret
    // there.
    editor.Memo().SetText(QString(20, u'x'));
    EXPECT_TRUE(history.GoBack(true));
    EXPECT_EQ(editor.Memo().SelStart(), 7) << "the position before the newest";
    EXPECT_TRUE(history.GoForward(true));
    EXPECT_EQ(editor.Memo().SelStart(), 8);
    EXPECT_FALSE(history.GoForward(true));
}

TEST_F(MemoStateTest, MarkerModeShowsTheMarkerCursorInPlaceOfTheIBeam)
{
    TBrnMemo editor;
    QWidget& view = *editor.Memo().viewport();
    editor.SetMarkerMode(true);
    ASSERT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    const QImage picture = view.cursor().pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(view.cursor().hotSpot(), QPoint(8, 12));
    EXPECT_EQ(picture.pixelColor(8, 12), QColor(Qt::black)) << "the I-beam under the hot spot";
    EXPECT_EQ(picture.pixelColor(0, 31).alpha(), 0) << "transparent round it";

    editor.SetMemoCursor(-11);
    EXPECT_EQ(view.cursor().shape(), Qt::WaitCursor) << "other cursors stay as they are";
    // -4 asks for the I-beam, the one request seen here that marker mode answers with its own
    // picture.
    editor.SetMemoCursor(-4);
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    // Leaving the mode must bring back the I-beam at once, with no further SetMemoCursor call.
    editor.SetMarkerMode(false);
    EXPECT_EQ(view.cursor().shape(), Qt::IBeamCursor);
}
