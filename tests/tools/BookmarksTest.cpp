// The stored bookmarks: the value format, store and restore on real editors,
// the gutter's menu and the panel's open and delete flows with scripted answers.

#include "editor/PartsTestSupport.h"

#include "editor/BrnPlusGutter.h"
#include "platform/ini/IniFiles.h"
#include "tools/bookmarks/BookMarkFrame.h"
#include "tools/bookmarks/BookMarkHandlerU.h"

#include <QMenu>
#include <QTreeWidget>

#include <map>

namespace {

// Stored dates are day, month and year without separators, so this clock appears as 05032024 in
// the values the tests expect.
const QDateTime kFixedClock(QDate(2024, 3, 5), QTime(10, 0));

} // namespace

// ---------------------------------------------------------------------------
// Values

TEST(BookmarkValue, FormatsAndParses)
{
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, \x01b would be a single character. Both control characters are dropped from the
    // stored text.
    EXPECT_EQ(FormatBookmarkValue(0, 0, 0, kFixedClock, QStringLiteral("a\x01" "b\x15" "c")),
              QStringLiteral("0:0:0:05032024;abc"));
    // What a line of the file could not hold back as written.
    EXPECT_EQ(FormatBookmarkValue(0, 0, 0, kFixedClock, QString::fromUtf16(u"  x\0y \t ", 8)),
              QStringLiteral("0:0:0:05032024;  x y"));
    // In the case above, the leading blanks survive, the NUL becomes a space and the trailing
    // blanks and tab go. Text made only of blanks therefore leaves nothing after the semicolon.
    EXPECT_EQ(FormatBookmarkValue(0, 0, 0, kFixedClock, QStringLiteral("   ")), QStringLiteral("0:0:0:05032024;"));

    struct TCase
    {
        QString Line;
        qint64 LineNo, Position, Column, Date;
        QString Text;
        QString Node;
    };
    const TCase cases[] = {
        {QStringLiteral("3=0:0:0:05032024;abc"), 0, 0, 0, 5032024, QStringLiteral("abc"),
         QStringLiteral("Line No. 1:  abc")},
        {QStringLiteral("3=5:120:3:01022024;a:b;c"), 5, 120, 3, 1022024, QStringLiteral("a:b;c"),
         QStringLiteral("Line No. 6:  a:b;c")},
        {QStringLiteral("3=5::"), 5, -1, -1, -1, QString(), QStringLiteral("Line No. 6:  ")},
        {QStringLiteral("3=x:1:2:3;t"), -1, -1, -1, -1, QStringLiteral("x:1:2:3;t"),
         QStringLiteral("Line No. 0:  x:1:2:3;t")},
        // A line without "=" is taken whole as the value.
        {QStringLiteral("7:8:2:01012024;t:u"), 7, 8, 2, 1012024, QStringLiteral("t:u"),
         QStringLiteral("Line No. 8:  t:u")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        const TBookmarkValue v = ParseBookmarkValue(c.Line);
        EXPECT_EQ(v.Line, c.LineNo);
        EXPECT_EQ(v.Position, c.Position);
        EXPECT_EQ(v.Column, c.Column);
        EXPECT_EQ(v.Date, c.Date);
        EXPECT_EQ(v.Text, c.Text);
        EXPECT_EQ(BookmarkNodeText(v), c.Node);
    }
}

// ---------------------------------------------------------------------------
// Store, restore, menu and panel on real editors

class BookmarksTest : public PartsTest
{
protected:
    BookmarksTest()
    {
        // The hooks are filled in before the handler is built from them. They read the fixture's
        // fields when called, so editors that a test opens later are found too.
        services.Now = [] { return kFixedClock; };
        services.OpenEditors = [this] { return open; };
        services.ShowGutter = [this] { ++gutterShown; };
        services.BringToFront = [this](TBrnCustomMemo& editor) { fronted.push_back(&editor); };
        services.FocusEditor = [this](TBrnCustomMemo& editor) { focused.push_back(&editor); };
        handler = std::make_unique<TBookMarkHandler>(IniPath(), services);
    }
    ~BookmarksTest() override
    {
        // The panel refers to the handler and goes first. Both are released here because the lists
        // declared after them would otherwise be destroyed earlier, while the hooks still refer to
        // those lists.
        panel.reset();
        handler.reset();
    }

    QString IniPath() const { return Path(QStringLiteral("BookMarks.ini")); }

    // An editor bound to the handler the way the page collection binds it.
    template <class TEditor = TBrnMemo>
    TEditor& Doc(const QString& fileName, const QString& text, bool listed = true)
    {
        TEditor& editor = Make<TEditor>();
        editor.Memo().SetText(text);
        editor.FileName = fileName;
        TBrnCustomPlusGutter* gutter = GutterOf(editor);
        // The gutter reports a new bookmark here, and the last argument false stores it. The
        // lambda keeps a reference to the editor, so it must not be called once the editor is
        // gone.
        gutter->OnBookmarkAdding = [this, &editor](TBrnCustomPlusGutter*, int index, bool& accept, TPlusAnchor* at) {
            accept = true;
            handler->StoreBookmark(editor, index, int(at->Par()), int(at->Offset()), int(at->Col()), false);
        };
        // The same call with true as its last argument takes the bookmark out of the file.
        gutter->OnBookmarkRemoved = [this, &editor](TBrnCustomPlusGutter*, int index, bool&, TPlusAnchor* at) {
            handler->StoreBookmark(editor, index, int(at->Par()), int(at->Offset()), int(at->Col()), true);
        };
        // With listed false, the editor stays out of the open list, so a test can add it itself
        // and mark it as the second half of a split.
        if (listed)
            open.push_back({&editor, false});
        return editor;
    }

    // Ctrl+Shift+digit at a text offset.
    static void Toggle(TBrnCustomMemo& editor, qsizetype offset, int number)
    {
        // The caret is moved first because the gutter works at the caret. Toggling the same number
        // again at the same place removes the bookmark.
        editor.Memo().SetSelStart(offset);
        GutterOf(editor)->ToggleBookmarkAtCaret(offset, number);
    }

    // The section's keys and values, read back from the file on disk.
    std::map<QString, QString> Section(const QString& name) const
    {
        // A new reader is made for each call, so the result is what reached the disk and not what
        // the handler holds in memory. Section names are case-sensitive because they are file
        // names.
        TMemIniFile file(IniPath(), TIniOptions{.CaseSensitiveSections = true});
        QStringList keys;
        file.ReadSection(name, keys);
        std::map<QString, QString> values;
        for (const QString& key : keys)
            values[key] = file.ReadString(name, key, {});
        return values;
    }
    static QList<int> Marks(TBrnCustomMemo& editor)
    {
        QList<int> marks;
        // Numbers are tried from 0 to 9, so the list is in ascending order whatever order the
        // bookmarks were set in.
        for (int n = 0; n < 10; ++n)
            if (GutterOf(editor)->IsBookmarkSet(n))
                marks << n;
        return marks;
    }
    void WriteIni(const QByteArray& text) { WriteBytes(IniPath(), text); }
    // The handler has to be told when a test changes the file directly; otherwise it could go on
    // working with what it read before.
    void Reload() { handler->ReloadIniFile(); }
    TBookmarker& Panel()
    {
        // The panel is made on first use, so tests that never ask for it run the handler without
        // one. TopNodes and Node use the pointer directly and need an earlier call to Panel.
        if (!panel)
            panel = std::make_unique<TBookmarker>(*handler);
        return *panel;
    }
    QStringList TopNodes() const
    {
        QStringList names;
        for (int i = 0; i < panel->BookmarkTreeView->topLevelItemCount(); ++i)
            names << panel->BookmarkTreeView->topLevelItem(i)->text(0);
        return names;
    }
    QTreeWidgetItem* Node(const QString& file, int child = -1) const
    {
        for (int i = 0; i < panel->BookmarkTreeView->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = panel->BookmarkTreeView->topLevelItem(i);
            // Files are found by the text of their top node. Without a child number the file node
            // itself is returned; an unknown file, or a child out of range, gives null.
            if (node->text(0) == file)
                return child < 0 ? node : node->child(child);
        }
        return nullptr;
    }

    TBookmarkServices services;
    std::unique_ptr<TBookMarkHandler> handler;
    std::unique_ptr<TBookmarker> panel;
    std::vector<TBookmarkEditorRef> open;
    std::vector<TBrnCustomMemo*> fronted;
    std::vector<TBrnCustomMemo*> focused;
    int gutterShown = 0;
};

TEST_F(BookmarksTest, StoreWritesTheSectionAndRemovalsRewriteIt)
{
    const QString file = QStringLiteral("/docs/a.txt");
    TBrnMemo& editor = Doc(file, QStringLiteral("zero\r\none\r\ntwo\x02\r\nthree\r\nfour\r\nfive"));
    // The bookmark sits one character into its paragraph, so the column stored is 1 and not 0. The
    // control character at the end of that line is missing from the stored text.
    const qsizetype two = editor.Memo().Document().OffsetOf({2, 1});
    const qsizetype five = editor.Memo().Document().OffsetOf({5, 0});
    Toggle(editor, two, 2);
    Toggle(editor, five, 5);
    EXPECT_EQ(Section(file), (std::map<QString, QString>{
                                 {QStringLiteral("2"), QStringLiteral("2:%1:1:05032024;two").arg(two)},
                                 {QStringLiteral("5"), QStringLiteral("5:%1:0:05032024;five").arg(five)}}));

    // Removing 2 of {2, 5} keeps 5 only; removing the last erases the section.
    Toggle(editor, two, 2);
    EXPECT_EQ(Section(file).size(), 1u);
    EXPECT_EQ(Section(file).count(QStringLiteral("5")), 1u);
    Toggle(editor, five, 5);
    EXPECT_FALSE(TMemIniFile(IniPath(), TIniOptions{.CaseSensitiveSections = true}).SectionExists(file));

    // A document without a name stores nothing.
    TBrnMemo& unnamed = Doc(QString(), QStringLiteral("x"));
    // The ini file must hold no opening bracket, which shows that not even an empty section was
    // written for the unnamed document.
    Toggle(unnamed, 0, 1);
    EXPECT_FALSE(ReadBytes(IniPath()).contains('['));
}

// Bookmarks moved by edits are stored again whatever their line holds: code
// lines with "=" included, which the stored value was once cut at.
TEST_F(BookmarksTest, MovedBookmarksAreStoredWhateverTheirLineHolds)
{
    const QString file = QStringLiteral("/docs/assign.txt");
    TBrnMemo& editor = Doc(file, QStringLiteral("a = 1;\r\nb == 2\r\nplain"));
    Toggle(editor, editor.Memo().Document().OffsetOf({0, 0}), 1);
    Toggle(editor, editor.Memo().Document().OffsetOf({1, 0}), 2);
    Toggle(editor, editor.Memo().Document().OffsetOf({2, 0}), 3);
    editor.Memo().SetSelStart(0);
    // The new paragraph is five characters long with its line break, so every bookmark moves down
    // one line and five offsets on.
    editor.Memo().TypeText(u"new\r\n");
    handler->StoreMovedBookmarks(editor);
    const auto at = [&](int paragraph) { return editor.Memo().Document().OffsetOf({paragraph, 0}); };
    EXPECT_EQ(Section(file), (std::map<QString, QString>{
                                 {QStringLiteral("1"), QStringLiteral("1:%1:0:05032024;a = 1;").arg(at(1))},
                                 {QStringLiteral("2"), QStringLiteral("2:%1:0:05032024;b == 2").arg(at(2))},
                                 {QStringLiteral("3"), QStringLiteral("3:%1:0:05032024;plain").arg(at(3))}}));
}

TEST_F(BookmarksTest, RestoreTable)
{
    const QString text = QStringLiteral("l0\r\nl1\r\nline two\r\nl3\r\nl4 with a longer text");
    struct TCase
    {
        const char* Name;
        QByteArray Section;
        QList<int> Marks;
        int Errors;
        int GutterShown;
    };
    // Bookmark numbers are single digits, so key 12 is passed over without an error. Position 9999
    // does report one, but the loop goes on and bookmark 6 is still set.
    const TCase cases[] = {
        {"1, 12, 3: 12 is skipped", "1=1:4:0:01012024;l1\n12=2:8:0:01012024;x\n3=3:18:0:01012024;l3\n", {1, 3}, 0, 1},
        {"a key given twice sets it once", "3=1:4:0:01012024;l1\n3=2:8:0:01012024;x\n", {3}, 0, 1},
        {"a place beyond the text is a parse error", "4=1:9999:0:01012024;gone\n6=3:18:0:01012024;l3\n", {6}, 1, 1},
        {"no keys: nothing, the gutter stays", "", {}, 0, 0},
    };
    const QString file = QStringLiteral("/docs/r.txt");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteIni("[/docs/r.txt]\n" + c.Section);
        Reload();
        // The dialog record and the gutter counter last for the whole test, so they are reset for
        // each case to make its counts its own.
        dialogs.Clear();
        gutterShown = 0;
        TBrnMemo& editor = Doc(file, text);
        handler->RestoreBookmarks(file, GutterOf(editor));
        EXPECT_EQ(Marks(editor), c.Marks);
        int errors = 0;
        for (const auto& shown : dialogs.Shown())
            errors += shown.Message.Message == QStringLiteral("Bookmark Parse ERROR!") ? 1 : 0;
        EXPECT_EQ(errors, c.Errors);
        EXPECT_EQ(gutterShown, c.GutterShown);
        // Nothing restored is written back: the file is as it was.
        EXPECT_EQ(ReadBytes(IniPath()), "[/docs/r.txt]\n" + c.Section);
        // Each case opens another editor under the same file name. Emptying the list prevents the
        // next case from finding the previous editor.
        open.clear();
    }
}

TEST_F(BookmarksTest, RestorePutsTheColumnWhereItWas)
{
    WriteIni("[/docs/c.txt]\n3=1:11:7:01012024;0123456789\n");
    Reload();
    TBrnMemo& editor = Doc(QStringLiteral("/docs/c.txt"), QStringLiteral("abc\r\n0123456789"));
    handler->RestoreBookmarks(QStringLiteral("/docs/c.txt"), GutterOf(editor));
    EXPECT_EQ(Marks(editor), QList<int>{3});
    // Line and column come back from the gutter just as the first and third fields of the value
    // give them.
    EXPECT_EQ(GutterOf(editor)->BookmarkLine(3), 1);
    EXPECT_EQ(GutterOf(editor)->BookmarkColumn(3), 7);
    // A key that is no number ends the restore with an error for the caller.
    WriteIni("[/docs/c.txt]\nabc=1:11:7:01012024;x\n");
    Reload();
    TBrnMemo& other = Doc(QStringLiteral("/docs/c.txt"), QStringLiteral("abc\r\n0123456789"));
    EXPECT_THROW(handler->RestoreBookmarks(QStringLiteral("/docs/c.txt"), GutterOf(other)), std::runtime_error);
}

TEST_F(BookmarksTest, StoreAndRestoreRoundTrip)
{
    // Word wrap on and off: what is stored is what the restore reads.
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
        // The second pass must not read the bookmark the first one stored, so the file is removed
        // and the handler reloaded.
        QFile::remove(IniPath());
        Reload();
        const QString file = QStringLiteral("/docs/wrap.txt");
        const QString longLine = QString(60, u'w') + QStringLiteral(" ") + QString(60, u'v') + QStringLiteral(" tail");
        const QString text = QStringLiteral("first\r\n") + longLine + QStringLiteral("\r\nlast");
        TBrnMemo& editor = Doc(file, text);
        editor.Memo().SetWordWrap(wrap);
        QApplication::processEvents();
        // The paragraph is 60 characters, a blank, 60 more and " tail". Offset 123 is therefore
        // the a of tail, well past the point where the line can wrap.
        const qsizetype at = editor.Memo().Document().OffsetOf({1, 123});
        Toggle(editor, at, 4);
        ASSERT_TRUE(GutterOf(editor)->IsBookmarkSet(4));
        if (wrap) {
            // With wrapping on, the bookmark's display line must be greater than its paragraph
            // number, or the test would not tell the two apart.
            EXPECT_GT(editor.Memo().LineOfPos({1, 123}), 1);
        }

        TBrnMemo& again = Doc(file, text);
        again.Memo().SetWordWrap(wrap);
        QApplication::processEvents();
        // Reloading makes the handler read the value from disk, so the restore does not depend on
        // what the store left in memory.
        Reload();
        handler->RestoreBookmarks(file, GutterOf(again));
        EXPECT_EQ(GutterOf(again)->BookmarkPosition(4), at);
        open.clear();
    }
}

TEST_F(BookmarksTest, SaveAsKeepsTheOldSectionAndCaseMakesTwoSections)
{
    TBrnMemo& editor = Doc(QStringLiteral("/docs/Old.txt"), QStringLiteral("a\r\nb"));
    Toggle(editor, 3, 1);
    // Save As: the page collection's caller stores every set bookmark again.
    editor.FileName = QStringLiteral("/docs/old.txt");
    // The arguments are bookmark 1, paragraph 1, offset 3 and column 0. The two names differ only
    // in case, so a lookup that ignored case would merge both sections into one.
    handler->StoreBookmark(editor, 1, 1, 3, 0, false);
    EXPECT_EQ(Section(QStringLiteral("/docs/Old.txt")).size(), 1u);
    EXPECT_EQ(Section(QStringLiteral("/docs/old.txt")).size(), 1u);
    const QByteArray bytes = ReadBytes(IniPath());
    EXPECT_TRUE(bytes.contains("[/docs/Old.txt]"));
    EXPECT_TRUE(bytes.contains("[/docs/old.txt]"));
}

TEST_F(BookmarksTest, AFileThatIsNoTextIsReportedOnceAndKept)
{
    // The length is explicit because the data starts with a NUL. Thirteen characters are written
    // out, and the fourteenth is the literal's own terminator.
    const QByteArray binary("\x00\x01[x]\x00garbage", 14);
    WriteIni(binary);
    Reload();
    TBrnMemo& editor = Doc(QStringLiteral("/docs/b.txt"), QStringLiteral("a\r\nb"));
    Toggle(editor, 0, 1);
    Toggle(editor, 3, 2);
    // Two bookmarks mean two attempts to store, yet only one message may appear, and the bytes on
    // disk must stay as they were.
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(ReadBytes(IniPath()), binary);
}

TEST_F(BookmarksTest, ANameTheFileCannotHoldIsReportedNotStored)
{
    TBrnMemo& good = Doc(QStringLiteral("/docs/good.txt"), QStringLiteral("a\r\nb"));
    Toggle(good, 0, 1);
    // A section header occupies one line, so a file name with a line break in it cannot be written
    // as one.
    TBrnMemo& bad = Doc(QStringLiteral("/docs/bad\nname.txt"), QStringLiteral("a\r\nb"));
    Toggle(bad, 0, 1);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_TRUE(dialogs.Shown()[0].Message.Message.contains(QStringLiteral("could not be stored")));
    // The bookmark stays for this run; the file keeps what it could hold.
    EXPECT_EQ(Marks(bad), QList<int>{1});
    EXPECT_EQ(Section(QStringLiteral("/docs/good.txt")).size(), 1u);
    EXPECT_FALSE(ReadBytes(IniPath()).contains("bad"));
}

TEST_F(BookmarksTest, MenuTable)
{
    QMenu popup;
    TBrnMemo& editor = Doc(QStringLiteral("/docs/m.txt"), QStringLiteral("l0\r\nl1\r\nl2\r\nl3\r\nfour\r\nl5\r\nl6\r\nseven"));
    struct TItem
    {
        QString Text;
        bool Enabled;
        bool Separator;
        QString Hint;
    };
    // The entries are copied out at the time of the call, so the function has to be called again
    // after each rebuild of the menu.
    const auto items = [&popup] {
        std::vector<TItem> list;
        for (QAction* a : popup.actions())
            list.push_back({a->text(), a->isEnabled(), a->isSeparator(), a->property("hint").toString()});
        return list;
    };
    handler->BuildBookmarkMenu(&editor, &popup, {}, {});
    auto list = items();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Text, QStringLiteral("Show Line Numbers"));
    EXPECT_EQ(list[1].Text, QStringLiteral("Show Paragraph Numbers"));
    EXPECT_TRUE(list[2].Separator);
    EXPECT_EQ(list[3].Text, QStringLiteral("[No Bookmarks]"));
    EXPECT_FALSE(list[3].Enabled);

    const qsizetype seven = editor.Memo().Document().OffsetOf({7, 2});
    Toggle(editor, seven, 7);
    Toggle(editor, editor.Memo().Document().OffsetOf({4, 0}), 4);
    handler->BuildBookmarkMenu(&editor, &popup, {}, {});
    list = items();
    // The same popup is built a second time. Five entries, and not nine, show that the earlier
    // ones were cleared first. Bookmark 7 was set before 4 but is listed after it.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(list[2].Separator);
    EXPECT_EQ(list[3].Text, QStringLiteral("four"));
    EXPECT_EQ(list[3].Hint, QStringLiteral("4"));
    EXPECT_EQ(list[4].Text, QStringLiteral("seven"));
    // The entry carries the text offset in its tag, while the hint holds the bookmark number.
    EXPECT_EQ(popup.actions()[4]->property("tag").toLongLong(), seven);

    // Choosing an item takes the caret to the bookmark, column and all.
    editor.Memo().SetSelStart(0);
    popup.actions()[4]->trigger();
    EXPECT_EQ(editor.Memo().Document().Caret(), (TPlusPos{7, 2}));
}

TEST_F(BookmarksTest, PanelOpensOpenClosedAndMissingFiles)
{
    const QString existing = Path(QStringLiteral("closed.txt"));
    WriteBytes(existing, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\ntwelve\n");
    const QString missing = Path(QStringLiteral("missing.txt"));
    WriteIni(QStringLiteral("[/docs/open.txt]\n2=11:22:0:01012024;twelve\n[%1]\n2=11:22:0:01012024;twelve\n[%2]\n1=0:0:0:01012024;x\n")
                 .arg(existing, missing)
                 .toUtf8());
    Reload();
    QString twelve;
    for (int i = 0; i < 11; ++i)
        twelve += QStringLiteral("x\r\n");
    twelve += QStringLiteral("twelve");
    TBrnMemo& openDoc = Doc(QStringLiteral("/docs/open.txt"), twelve);
    handler->RestoreBookmarks(QStringLiteral("/docs/open.txt"), GutterOf(openDoc));
    TBrnMemo* opened = nullptr;
    // This stands in for the application's way of opening a file: it creates the editor and
    // restores its bookmarks before returning, so the panel can go straight to one of them.
    services.OpenFile = [&](const QString& name) -> TBrnCustomMemo* {
        opened = &Doc(name, twelve);
        handler->RestoreBookmarks(name, GutterOf(*opened));
        return opened;
    };
    // The hook was added after the handler had been built, so the services are handed over again.
    handler->SetServices(services);
    Panel().BookmarkTreeView->clear();
    // The argument selects the scope: 0 lists the active document, 1 the open ones and 2 every
    // section of the file. Only 2 can show files that are closed or missing.
    handler->FillBookmarkTree(2);
    EXPECT_EQ(TopNodes(), (QStringList{QStringLiteral("/docs/open.txt"), existing, missing}));

    // An open file: its page to the front, the caret to the twelfth line, the focus.
    Panel().SelectNode(Node(QStringLiteral("/docs/open.txt"), 0));
    Panel().BookmarkTreeViewDblClick();
    ASSERT_EQ(fronted.size(), 1u);
    EXPECT_EQ(fronted[0], &openDoc);
    // At three characters a line, the stored position 22 would fall in paragraph 7 of this text.
    // Arriving at 11 shows that the stored line number decides.
    EXPECT_EQ(openDoc.Memo().CaretPar(), 11);
    EXPECT_EQ(focused.size(), 1u);

    // A closed file that exists is opened and the caret goes to its bookmark.
    Panel().SelectNode(Node(existing, 0));
    Panel().BookmarkTreeViewDblClick();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Memo().CaretPar(), 11);

    // A missing file: No keeps everything, Yes deletes its node and section.
    Panel().SelectNode(Node(missing, 0));
    // The answer is queued before the double click because the question is asked and answered
    // within that call.
    dialogs.QueueMessageAnswer(mrNo);
    Panel().BookmarkTreeViewDblClick();
    EXPECT_NE(Node(missing), nullptr);
    EXPECT_TRUE(ReadBytes(IniPath()).contains(missing.toUtf8()));
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbYes | mbNo);
    EXPECT_EQ(MessageDlgDefaultButton(dialogs.Shown().back().Message), mbNo) << "Enter keeps the bookmarks";
    dialogs.QueueMessageAnswer(mrYes);
    Panel().BookmarkTreeViewDblClick();
    EXPECT_EQ(Node(missing), nullptr);
    EXPECT_FALSE(ReadBytes(IniPath()).contains(missing.toUtf8()));
}

TEST_F(BookmarksTest, PanelDeletesAskAndSurviveARefill)
{
    TBrnMemo& a = Doc(QStringLiteral("/docs/a.txt"), QStringLiteral("a\r\nb"));
    TBrnMemo& b = Doc(QStringLiteral("/docs/b.txt"), QStringLiteral("a\r\nb"));
    Toggle(a, 0, 1);
    Toggle(b, 0, 2);
    Panel();
    handler->FillBookmarkTree(2);

    // The Delete key asks with OK alone; anything else keeps the bookmarks.
    Panel().SelectNode(Node(QStringLiteral("/docs/a.txt"), 0));
    // Any answer but OK counts as a refusal, so the bookmark must still be set in the gutter
    // afterwards.
    dialogs.QueueMessageAnswer(mrCancel);
    Panel().BookmarkTreeViewKeyDown(Qt::Key_Delete);
    EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbOK);
    EXPECT_EQ(Marks(a), QList<int>{1});
    dialogs.QueueMessageAnswer(mrOk);
    Panel().BookmarkTreeViewKeyDown(Qt::Key_Delete);
    EXPECT_TRUE(Marks(a).isEmpty());
    // Deleting a file's last bookmark clears the gutter, removes the file's node and empties its
    // section, all from a single key press.
    EXPECT_EQ(TopNodes(), QStringList{QStringLiteral("/docs/b.txt")});
    EXPECT_TRUE(Section(QStringLiteral("/docs/a.txt")).empty());

    // The menu asks Yes or No.
    Panel().SelectNode(Node(QStringLiteral("/docs/b.txt")));
    dialogs.QueueMessageAnswer(mrNo);
    Panel().DeleteFileBookmarks();
    EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbYes | mbNo);
    EXPECT_EQ(MessageDlgDefaultButton(dialogs.Shown().back().Message), mbNo) << "Enter keeps the bookmarks";
    EXPECT_EQ(Marks(b), QList<int>{2});

    // A refill between the press and the delete: the node is looked up again
    // and, when the refill dropped it, nothing happens.
    Panel().SelectNode(Node(QStringLiteral("/docs/b.txt"), 0));
    QFile::remove(IniPath());
    Reload();
    handler->FillBookmarkTree(2);
    // The number of dialogs so far is kept because earlier questions remain in the record. An
    // unchanged count proves that neither delete asked anything.
    const size_t asked = dialogs.Shown().size();
    Panel().BookmarkTreeViewKeyDown(Qt::Key_Delete);
    Panel().DeleteFileBookmarks();
    EXPECT_EQ(dialogs.Shown().size(), asked);
    EXPECT_EQ(Marks(b), QList<int>{2});
}

TEST_F(BookmarksTest, DeleteReachesAnAnsiEditorAndStaysDeleted)
{
    // Each of the first two paragraphs takes three characters with its line break, so offsets 0, 3
    // and 6 are the starts of the three lines.
    TBrnMemoAnsi& ansi = Doc<TBrnMemoAnsi>(QStringLiteral("/docs/ansi.txt"), QStringLiteral("a\r\nb\r\nc"));
    Toggle(ansi, 0, 1);
    Toggle(ansi, 3, 2);
    Panel();
    handler->FillBookmarkTree(2);
    Panel().SelectNode(Node(QStringLiteral("/docs/ansi.txt")));
    dialogs.QueueMessageAnswer(mrYes);
    Panel().DeleteFileBookmarks();
    EXPECT_TRUE(Marks(ansi).isEmpty());
    EXPECT_TRUE(Section(QStringLiteral("/docs/ansi.txt")).empty());
    // A later toggle stores that bookmark alone: the deleted ones stay deleted.
    Toggle(ansi, 6, 5);
    const auto section = Section(QStringLiteral("/docs/ansi.txt"));
    ASSERT_EQ(section.size(), 1u);
    EXPECT_EQ(section.begin()->first, QStringLiteral("5"));
}

TEST_F(BookmarksTest, ScopesListEachOpenFileOnceAndExpandOnlyTheFirst)
{
    TBrnMemo& a = Doc(QStringLiteral("/docs/a.txt"), QStringLiteral("a\r\nb"));
    TBrnMemo& split = Doc(QStringLiteral("/docs/a.txt"), QStringLiteral("a\r\nb"), false);
    // The second editor has the same file name and is flagged as a split. The tree must still show
    // one node for that file.
    open.push_back({&split, true});
    TBrnMemo& b = Doc(QStringLiteral("/docs/b.txt"), QStringLiteral("a\r\nb"));
    Toggle(a, 0, 1);
    Toggle(b, 0, 2);
    Panel();
    // Scope 0 depends on the active editor, so it is set before the tree is filled.
    handler->SetActiveMemo(&b);
    handler->FillBookmarkTree(1);
    EXPECT_EQ(TopNodes(), (QStringList{QStringLiteral("/docs/a.txt"), QStringLiteral("/docs/b.txt")}));
    // The panel is hidden: only the first node is expanded.
    EXPECT_TRUE(Node(QStringLiteral("/docs/a.txt"))->isExpanded());
    EXPECT_FALSE(Node(QStringLiteral("/docs/b.txt"))->isExpanded());
    handler->FillBookmarkTree(0);
    EXPECT_EQ(TopNodes(), QStringList{QStringLiteral("/docs/b.txt")});
    EXPECT_TRUE(Node(QStringLiteral("/docs/b.txt"))->isExpanded());

    // The delete of a split document clears the main editor's gutter.
    handler->FillBookmarkTree(1);
    Panel().SelectNode(Node(QStringLiteral("/docs/a.txt")));
    dialogs.QueueMessageAnswer(mrYes);
    Panel().DeleteFileBookmarks();
    // The bookmark was set in the main editor, so that gutter is the one to check after the
    // delete.
    EXPECT_TRUE(Marks(a).isEmpty());
    EXPECT_EQ(TopNodes(), QStringList{QStringLiteral("/docs/b.txt")});
}

TEST_F(BookmarksTest, AToggleUpdatesTheOneFileNodeOfTheWholeFileTree)
{
    TBrnMemo& a = Doc(QStringLiteral("/docs/a.txt"), QStringLiteral("a\r\nb"));
    TBrnMemo& b = Doc(QStringLiteral("/docs/b.txt"), QStringLiteral("a\r\nb"));
    Toggle(a, 0, 1);
    Toggle(b, 0, 2);
    Panel();
    handler->FillBookmarkTree(2);
    // The pointer is kept to compare identity: if the toggle rebuilt the whole tree, the node for
    // b.txt would be a different object.
    QTreeWidgetItem* untouched = Node(QStringLiteral("/docs/b.txt"));
    Toggle(a, 3, 3);
    EXPECT_EQ(Node(QStringLiteral("/docs/b.txt")), untouched);
    EXPECT_EQ(TopNodes(), (QStringList{QStringLiteral("/docs/a.txt"), QStringLiteral("/docs/b.txt")}));
    EXPECT_EQ(Node(QStringLiteral("/docs/a.txt"))->childCount(), 2);
    EXPECT_EQ(Node(QStringLiteral("/docs/a.txt"), 1)->text(0), QStringLiteral("Line No. 2:  b"));
    EXPECT_EQ(Node(QStringLiteral("/docs/a.txt"), 1)->data(0, TBookmarker::ImageRole).toInt(), 3);
    EXPECT_EQ(Node(QStringLiteral("/docs/a.txt"), 1)->data(0, TBookmarker::PositionRole).toLongLong(), 3);
    // QIcon has no comparison operator, so the cache keys are compared. Images 0 to 9 belong to
    // the bookmark numbers, and image 10 marks a file node.
    EXPECT_EQ(Node(QStringLiteral("/docs/a.txt"), 1)->icon(0).cacheKey(), BookmarkImage(3).cacheKey());
    EXPECT_EQ(Node(QStringLiteral("/docs/a.txt"))->icon(0).cacheKey(), BookmarkImage(10).cacheKey());
    EXPECT_TRUE(Node(QStringLiteral("/docs/a.txt"))->isExpanded());
    // The last bookmark of a file gone: so is its node.
    Toggle(b, 0, 2);
    EXPECT_EQ(TopNodes(), QStringList{QStringLiteral("/docs/a.txt")});
}
