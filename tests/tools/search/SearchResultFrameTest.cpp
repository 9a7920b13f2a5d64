// The results tree of search in files: the marked runs of a hit line, the
// nodes it keeps, and the double click that selects a hit in its document,
// on real editors of both kinds loaded from files in each encoding.

#include "SearchTestSupport.h"

#include "core/codec/TextEncoding.h"
#include "platform/codepage/CodePage.h"
#include "tools/search/SearchResultFrameU.h"

#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// A host whose pages can be made current, recording what the tree asks.
class TResultsHost : public TRecordingSearchHost
{
public:
    int OpenFile(const QString& fileName) override
    {
        Opened << fileName;
        return OpenAnswer;
    }
    int CurrentPageIndex() override { return CurrentIndex; }
    void ActivatePage(int index) override
    {
        Activated.push_back(index);
        CurrentIndex = index;
        Current = Pages[size_t(index)];
    }
    void MarkGotoLine(TBrnCustomMemo* editor) override { GotoMarked.push_back(editor); }

    void AddPage(TBrnCustomMemo& editor)
    {
        Pages.push_back({editor.MemoKind == mkAnsi ? 2 : 1, &editor, nullptr, &editor});
    }
    void MakeCurrent(int index)
    {
        CurrentIndex = index;
        Current = Pages[size_t(index)];
    }

    QStringList Opened;
    int OpenAnswer = 1;
    int CurrentIndex = -1;
    std::vector<int> Activated;
    std::vector<TBrnCustomMemo*> GotoMarked;
};

QString Runs(const QList<TTextSegment>& segments)
{
    QString text;
    for (const TTextSegment& segment : segments)
        text += segment.Marked ? u'[' + segment.Text + u']' : segment.Text;
    return text;
}

TSearchResults Hit(const QString& fileName, const QString& searchText, qint64 offset, const QString& line,
                   int scope = 1)
{
    TSearchResults hit;
    hit.FileName = fileName;
    hit.SearchText = searchText;
    hit.LineText = line;
    hit.Scope = std::uint8_t(scope);
    hit.SetOffset(offset);
    return hit;
}

class SearchResultFrameTest : public SearchTest
{
protected:
    TResultsHost host;
    TSearchResultFrame frame{host};
};

} // namespace

TEST(HitSegments, MarksEveryOccurrenceInTheSearchTextsCase)
{
    const struct {
        const char16_t* line;
        const char16_t* search;
        const char16_t* runs; // [marked]
    } cases[] = {
        {u"if (a < b && c > \"d\")", u"x", u"if (a < b && c > \"d\")"},
        {u"if (a < b && c > \"d\")", u"&&", u"if (a < b [&&] c > \"d\")"},
        {u"<tag attr=\"v\">", u"\"", u"<tag attr=[\"]v[\"]>"},
        {u"Needle, NEEDLE and needle", u"nEEdle", u"[nEEdle], [nEEdle] and [nEEdle]"},
        {u"a &amp; b", u"amp", u"a &[amp]; b"},
        {u"a &amp; b", u"&", u"a [&]amp; b"},
        {u"a &lt; &quot; b", u"lt", u"a &[lt]; &quot; b"},
        {u"a &lt; &quot; b", u"quot", u"a &lt; &[quot]; b"},
        {u"aaaa", u"aa", u"[aa][aa]"},
        {u"needle", u"", u"needle"},
        {u"", u"x", u""},
        {u"foo bar", u"fo* AND bar", u"foo bar"},
        {u"a fo* b", u"fo*", u"a [fo*] b"}, // a literal occurrence still counts
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        const QString search = QString::fromUtf16(c.search);
        SCOPED_TRACE(QString(line + u" / " + search).toStdString());
        const QList<TTextSegment> segments = HitSegments(line, search);
        EXPECT_EQ(Runs(segments), QString::fromUtf16(c.runs));
        for (const TTextSegment& segment : segments)
            EXPECT_FALSE(segment.Text.isEmpty());
    }
}

TEST_F(SearchResultFrameTest, NodesFilesAndRepeats)
{
    frame.AddFile(u"/p/a <&>.txt"_s);
    frame.AddFile(u"/p/a <&>.txt"_s); // a repeat of the current file
    frame.AddHit(Hit(u"/p/a <&>.txt"_s, u"x"_s, 4, u"   x = 1;\t"_s));
    frame.AddHit(Hit(u"/p/a <&>.txt"_s, u"x"_s, 4, u"   x = 1;\t"_s)); // published twice in a row
    frame.AddHit(Hit(u"/p/a <&>.txt"_s, u"x"_s, 20, u"   x = 1;\t"_s)); // same line, another hit
    frame.AddHit(Hit(u"/p/a <&>.txt"_s, u"x"_s, 5000000000LL, u"y = x"_s));
    ASSERT_EQ(frame.ResultTreeView->topLevelItemCount(), 1);
    QTreeWidgetItem* file = frame.ResultTreeView->topLevelItem(0);
    EXPECT_TRUE(TSearchResultFrame::IsFileNode(file));
    EXPECT_EQ(file->text(0), u"/p/a <&>.txt"_s);
    ASSERT_EQ(file->childCount(), 3);
    EXPECT_EQ(file->child(0)->text(0), u"x = 1;"_s); // trimmed for display
    const auto first = TSearchResultFrame::HitOf(file->child(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->LineText, u"   x = 1;\t"_s);
    const auto big = TSearchResultFrame::HitOf(file->child(2));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->SplitOffset(), 5000000000LL);
    EXPECT_EQ(big->Scope, 1);

    // A new file starts afresh: the same offset and line count there.
    frame.AddFile(u"b"_s);
    frame.AddHit(Hit(u"b"_s, u"x"_s, 5000000000LL, u"y = x"_s));
    EXPECT_EQ(frame.ResultTreeView->topLevelItem(1)->childCount(), 1);

    frame.ClearResults();
    EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 0);
    EXPECT_EQ(frame.CurrentFileNode, nullptr);
    // After a clear the first file gets its node, even the name seen last.
    frame.AddFile(u"b"_s);
    EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 1);
}

// Batched hits land under their own files, and the column fits the widest
// line of a batch.
TEST_F(SearchResultFrameTest, BatchedHitsJoinTheirFiles)
{
    frame.BeginUpdate();
    frame.AddFile(u"a"_s);
    frame.AddHit(Hit(u"a"_s, u"x"_s, 1, u"x"_s));
    frame.AddHit(Hit(u"a"_s, u"x"_s, 2, u"a much longer line with x in it, wider than the rest"_s));
    frame.AddFile(u"b"_s);
    frame.AddHit(Hit(u"b"_s, u"x"_s, 3, u"x"_s));
    EXPECT_EQ(frame.ResultTreeView->topLevelItem(1)->childCount(), 0); // still gathered
    frame.EndUpdate();
    EXPECT_EQ(frame.ResultTreeView->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(frame.ResultTreeView->topLevelItem(1)->childCount(), 1);
    const QFontMetrics metrics(frame.ResultTreeView->font());
    EXPECT_GT(frame.ResultTreeView->columnWidth(0),
              metrics.horizontalAdvance(u"a much longer line with x in it, wider than the rest"_s));

    frame.BeginUpdate();
    frame.AddHit(Hit(u"b"_s, u"x"_s, 4, u"x again"_s));
    frame.ClearResults();
    frame.EndUpdate();
    EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 0);
}

// The column is as wide as the widest node needs as drawn (its indent,
// icon, margins and bold name): no file name or line is cut, whether the
// hits came one by one or in a batch.
TEST_F(SearchResultFrameTest, TheColumnFitsEveryNodeAsDrawn)
{
    frame.resize(300, 200);
    frame.show();
    frame.AddFile(u"/work/samples/encodings/utf16be.txt"_s);
    frame.AddHit(Hit(u"/work/samples/encodings/utf16be.txt"_s, u"x"_s, 1, u"x"_s));
    frame.BeginUpdate();
    frame.AddFile(u"/work/samples/encodings/a file with a much longer name, utf16le.txt"_s);
    frame.AddHit(Hit(u"b"_s, u"MARK"_s, 2, u"MARK one MARK two MARK three MARK four"_s));
    frame.EndUpdate();
    QTreeWidget& tree = *frame.ResultTreeView;
    tree.expandAll();
    QCoreApplication::processEvents();
    // What the view itself finds each node needs.
    EXPECT_GE(tree.columnWidth(0), static_cast<QAbstractItemView&>(tree).sizeHintForColumn(0));
}

TEST_F(SearchResultFrameTest, ExpandCurrentFileOpensTheSingleHit)
{
    frame.ExpandCurrentFile(); // nothing yet: no fault
    frame.AddFile(u"a"_s);
    frame.AddHit(Hit(u"a"_s, u"x"_s, 0, u"x"_s));
    EXPECT_FALSE(frame.CurrentFileNode->isExpanded());
    frame.ExpandCurrentFile();
    EXPECT_TRUE(frame.CurrentFileNode->isExpanded());
}

// The hit "needle" after non-ASCII text, twice on its line: a caret placed by
// the raw byte offset would land past the first and select the second.
TEST_F(SearchResultFrameTest, DoubleClickSelectsExactlyTheHitInEveryEncoding)
{
    const QString text = u"ééé\r\nçà needle and needle\r\n"_s;
    const qsizetype hitIndex = text.indexOf(u"needle"_s);
    const struct {
        const char* name;
        TBrnMemoKind kind;
        QByteArray bytes;
        QByteArray pattern;
    } cases[] = {
        {"UTF-8", mkUnicode, text.toUtf8(), "needle"},
        {"UTF-8 with its mark", mkUnicode, "\xEF\xBB\xBF" + text.toUtf8(), "needle"},
        {"UTF-16LE", mkUnicode,
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         QByteArray("n\0e\0e\0d\0l\0e\0", 12)},
        {"ANSI page", mkAnsi, TCodePage::System().Encode(text), "needle"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = Path(QStringLiteral("hit%1.txt").arg(n++));
        WriteBytes(fileName, c.bytes);
        auto other = MakeEditor(mkUnicode);
        other->Memo().SetText(u"needle elsewhere");
        other->DefaultName = u"Untitled1"_s;
        auto editor = MakeEditor(c.kind);
        ASSERT_TRUE(editor->LoadFile(fileName, c.kind == mkAnsi ? ekAnsi : ekDetect));
        editor->FileName = fileName;
        editor->DefaultName = fileName;

        TResultsHost pages;
        pages.AddPage(*other);
        pages.AddPage(*editor);
        pages.MakeCurrent(0);
        TSearchResultFrame results(pages);
        const qint64 offset = c.bytes.indexOf(c.pattern);
        ASSERT_GE(offset, hitIndex);
        results.AddFile(fileName);
        results.AddHit(Hit(fileName, u"NEEDLE"_s, offset, u"çà needle and needle"_s, 3));

        results.ClickedNode = results.CurrentFileNode->child(0);
        results.ResultTreeViewDblClick();
        EXPECT_EQ(pages.Activated, std::vector<int>{1}); // its tab came to the front
        EXPECT_TRUE(pages.Opened.isEmpty()); // open already: no open command
        EXPECT_EQ(editor->Memo().SelStart(), hitIndex + 6);
        EXPECT_EQ(editor->Memo().SelLength(), -6);
        EXPECT_EQ(other->Memo().SelStart(), 0);
        EXPECT_EQ(pages.GotoMarked, std::vector<TBrnCustomMemo*>{editor.get()});
        ASSERT_FALSE(pages.Focused.empty());
        EXPECT_EQ(pages.Focused.back(), editor.get());
    }
}

TEST_F(SearchResultFrameTest, CharIndexOfByteOffsetCountsTheStoredBytes)
{
    auto editor = MakeEditor(mkUnicode);
    editor->Memo().SetLineBreak(pbCRLF);
    editor->Memo().SetText(u"a\U0001F600é\nb"); // a, a surrogate pair, é, CR LF, b
    editor->SetEncoding(ekUTF8);
    const struct {
        qint64 offset;
        qsizetype index;
    } utf8[] = {{0, 0}, {1, 1}, {3, 3}, {5, 3}, {7, 4}, {8, 5}, {9, 6}, {10, 7}, {11, 7}, {999, 7}, {-5, 0}};
    for (const auto& c : utf8) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(CharIndexOfByteOffset(*editor, c.offset), c.index);
    }
    editor->SetEncoding(ekUTF16BE);
    EXPECT_EQ(CharIndexOfByteOffset(*editor, 2), 0); // the mark
    EXPECT_EQ(CharIndexOfByteOffset(*editor, 2 + 2 * 4), 4);
}

TEST_F(SearchResultFrameTest, AFileNodeOrAGoneDocumentChangesNothing)
{
    auto editor = MakeEditor(mkUnicode);
    editor->Memo().SetText(u"needle needle");
    editor->DefaultName = u"Untitled1"_s;
    editor->Memo().SetSelStart(3);
    host.AddPage(*editor);
    host.MakeCurrent(0);

    frame.resize(400, 200);
    frame.show();
    frame.AddFile(u"Untitled1"_s);
    frame.AddHit(Hit(u"Untitled1"_s, u"needle"_s, 7, u"needle needle"_s, 0));
    frame.ExpandCurrentFile();
    QWidget* viewport = frame.ResultTreeView->viewport();
    const QRect fileRow = frame.ResultTreeView->visualItemRect(frame.CurrentFileNode);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, fileRow.center());
    EXPECT_EQ(frame.ClickedNode, frame.CurrentFileNode);
    EXPECT_EQ(editor->Memo().SelStart(), 3);
    EXPECT_TRUE(host.GotoMarked.empty());

    // A scope-0 hit whose document was closed: the open page stays current
    // and keeps its caret, and no file is opened in its place.
    const std::vector<TSearchPage> before = host.Pages;
    frame.AddHit(Hit(u"Untitled7"_s, u"needle"_s, 7, u"needle"_s, 0));
    frame.ClickedNode = frame.CurrentFileNode->child(1);
    frame.ResultTreeViewDblClick();
    EXPECT_FALSE(frame.OpenHitDocument(u"Untitled7"_s, 0));
    EXPECT_TRUE(host.Activated.empty());
    EXPECT_TRUE(host.Opened.isEmpty());
    EXPECT_EQ(editor->Memo().SelStart(), 3);
    EXPECT_TRUE(host.GotoMarked.empty());

    // The hit of the open document, through the mouse as well (the double
    // click on the file node folded it).
    frame.ExpandCurrentFile();
    const QRect hitRow = frame.ResultTreeView->visualItemRect(frame.CurrentFileNode->child(0));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, hitRow.center());
    EXPECT_EQ(editor->Memo().SelStart(), 13);
    EXPECT_EQ(host.GotoMarked.size(), 1u);
}

TEST_F(SearchResultFrameTest, OpenHitDocumentLooksAmongOpenDocumentsFirst)
{
    auto first = MakeEditor(mkUnicode);
    first->DefaultName = u"/p/one.txt"_s;
    first->FileName = u"/p/one.txt"_s;
    auto unsaved = MakeEditor(mkAnsi);
    unsaved->DefaultName = u"Untitled2"_s;
    host.AddPage(*first);
    host.AddPage(*unsaved);
    host.MakeCurrent(0);

    EXPECT_TRUE(frame.OpenHitDocument(u"Untitled2"_s, 1)); // the open command could not open it
    EXPECT_EQ(host.Activated, std::vector<int>{1});
    EXPECT_TRUE(frame.OpenHitDocument(u"Untitled2"_s, 0)); // already current: no switch
    EXPECT_EQ(host.Activated.size(), 1u);
    EXPECT_TRUE(host.Opened.isEmpty());

    EXPECT_FALSE(frame.OpenHitDocument(u"/p/ONE.txt"_s, 0)); // names are compared exactly
    EXPECT_FALSE(frame.OpenHitDocument(u"/p/two.txt"_s, 3));
    host.OpenAnswer = 0;
    EXPECT_TRUE(frame.OpenHitDocument(u"/p/two.txt"_s, 3));
    EXPECT_EQ(host.Opened, (QStringList{u"/p/two.txt"_s, u"/p/two.txt"_s}));
}

TEST_F(SearchResultFrameTest, OnlyTheOccurrencesArePaintedRed)
{
    frame.resize(400, 120);
    frame.show();
    frame.AddFile(u"a"_s);
    frame.AddHit(Hit(u"a"_s, u"needle"_s, 0, u"xx needle xx"_s));
    frame.AddHit(Hit(u"a"_s, u"needle"_s, 50, u"a needless line"_s));
    frame.AddHit(Hit(u"a"_s, u"ne*le"_s, 90, u"plain text"_s));
    frame.ExpandCurrentFile();
    const QImage image = frame.ResultTreeView->viewport()->grab().toImage();
    const auto redIn = [&image](const QRect& row) {
        int red = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    QTreeWidgetItem* file = frame.CurrentFileNode;
    EXPECT_EQ(redIn(frame.ResultTreeView->visualItemRect(file)), 0);
    EXPECT_GT(redIn(frame.ResultTreeView->visualItemRect(file->child(0))), 0);
    EXPECT_GT(redIn(frame.ResultTreeView->visualItemRect(file->child(1))), 0);
    EXPECT_EQ(redIn(frame.ResultTreeView->visualItemRect(file->child(2))), 0);
}

// A hit shows its line number before its text, never marked, even when the
// number holds the search text; a hit without a known line shows none.
TEST_F(SearchResultFrameTest, TheLineNumberStandsBeforeTheHit)
{
    frame.resize(400, 120);
    frame.show();
    frame.AddFile(u"a"_s);
    TSearchResults numbered = Hit(u"a"_s, u"12"_s, 0, u"12 x"_s);
    numbered.Line = 12;
    frame.AddHit(numbered);
    frame.AddHit(Hit(u"a"_s, u"12"_s, 50, u"12 y"_s));
    frame.ExpandCurrentFile();
    QTreeWidgetItem* file = frame.CurrentFileNode;
    ASSERT_EQ(file->childCount(), 2);
    EXPECT_EQ(TSearchResultFrame::HitOf(file->child(0))->Line, 12);
    const QImage image = frame.ResultTreeView->viewport()->grab().toImage();
    // Where the red mark of a row begins, and how many red columns it has.
    const auto red = [&image](const QRect& row) {
        int first = -1;
        int columns = 0;
        for (int x = row.left(); x <= row.right(); ++x) {
            bool any = false;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                any = any || (c.red() > 180 && c.green() < 90 && c.blue() < 90);
            }
            if (any && first < 0)
                first = x;
            columns += any;
        }
        return std::pair{first, columns};
    };
    const auto [withNumber, numberedColumns] = red(frame.ResultTreeView->visualItemRect(file->child(0)));
    const auto [without, plainColumns] = red(frame.ResultTreeView->visualItemRect(file->child(1)));
    ASSERT_GE(without, 0);
    EXPECT_GT(withNumber, without + 8) << "the number comes first";
    EXPECT_EQ(numberedColumns, plainColumns) << "only the text's own \"12\" is marked";
}
