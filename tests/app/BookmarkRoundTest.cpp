// The whole program in this process: bookmarks typed into a document outlive
// it. They are back in the gutter and in the "BookMarks" panel when the file
// is opened again; the panel's commands reach the handler.

#include "ProgramFixture.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/WindowLinks.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/bookmarks/BookMarkFrame.h"
#include "tools/bookmarks/BookMarkHandlerU.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

namespace {

using enum TEventId;

// Each test drives the program through dispatcher events and typed keys, then reads the result
// back from two places. Ctrl+Shift and a digit sets a bookmark at the caret, Marks() reads the
// numbers from the gutter, and Tree() reads the rows that evShowBookmarks puts into the panel. The
// tests close and reopen a file, or edit it, between such readings, so gutter, panel and text must
// agree at each stage. Both helpers work on the current editor and window, so a document has to be
// open before Marks() is called.
class BookmarkRoundTest : public ProgramTest
{
protected:
    TOvEventHandler& D() const { return Services->Dispatcher(); }
    // Probes the numbers 0 to 9 in turn, so the list is ordered by bookmark number and not by
    // position in the text.
    QList<int> Marks() const
    {
        QList<int> marks;
        for (int n = 0; n < 10; ++n)
            if (GutterOf(*Editor())->IsBookmarkSet(n))
                marks << n;
        return marks;
    }
    // Flattens two levels, each top item followed by its children: one file with two bookmarks
    // gives three strings, the path first.
    QStringList Tree() const
    {
        QStringList texts;
        QTreeWidget* tree = Window->BookmarkFrame_->BookmarkTreeView;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            texts << tree->topLevelItem(i)->text(0);
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                texts << tree->topLevelItem(i)->child(c)->text(0);
        }
        return texts;
    }
};

} // namespace

TEST_F(BookmarkRoundTest, TypedBookmarksComeBackWithTheFile)
{
    ASSERT_NE(BookMarkHandler, nullptr);
    ASSERT_NE(Window->BookMarksDP, nullptr);
    EXPECT_EQ(Window->BookMarksDP->windowTitle(), QStringLiteral("Bookmarks"));

    const QString file = Folders().Path(QStringLiteral("round.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("first\nsecond line\nthird\nfourth line\n");
    }
    ASSERT_EQ(D().HandleEvent(nullptr, evOpenFile, {.S = file}), 0);
    ASSERT_TRUE(Editor());
    ASSERT_EQ(Editor()->FileName, file);
    // The bookmarks are set by keys, so the editor has to hold the focus before the first one is
    // sent.
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();

    // Positions are {paragraph, column}, both from zero: {1, 2} is the "c" in "second line", {3,
    // 0} the start of "fourth line".
    Editor()->Memo().SetSelStart(Editor()->Memo().Document().OffsetOf({1, 2}));
    Key(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    Editor()->Memo().SetSelStart(Editor()->Memo().Document().OffsetOf({3, 0}));
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(Marks(), (QList<int>{1, 3}));

    // The gutter's menu lists them.
    D().HandleEvent(nullptr, evBuildBookmarkPopup);
    QMenu* gutterMenu = Window->Bars().Popup(QStringLiteral("GutterPopupMenu"));
    ASSERT_NE(gutterMenu, nullptr);
    QStringList captions;
    for (QAction* item : gutterMenu->actions())
        if (!item->isSeparator())
            captions << item->text();
    // A bookmark's caption is the text of its whole line, even for bookmark 1, which stands at
    // column 2.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Show Line Numbers"), QStringLiteral("Show Paragraph Numbers"),
                                     QStringLiteral("second line"), QStringLiteral("fourth line")}));

    // Closed and opened again: both are back in the gutter and in the panel.
    ASSERT_EQ(D().HandleEvent(nullptr, evClosePage), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(D().HandleEvent(nullptr, evOpenFile, {.S = file}), 0);
    ASSERT_TRUE(Editor());
    ASSERT_EQ(Editor()->FileName, file);
    EXPECT_EQ(Marks(), (QList<int>{1, 3}));
    // The column must survive as well; the list of numbers above would not notice a bookmark that
    // came back at the start of its line.
    EXPECT_EQ(GutterOf(*Editor())->BookmarkPosition(1), Editor()->Memo().Document().OffsetOf({1, 2}));

    D().HandleViewEvent(nullptr, evShowBookmarks);
    // The panel counts lines from one, so paragraph 1 is "Line No. 2" and paragraph 3 is "Line No.
    // 4".
    EXPECT_EQ(Tree(), (QStringList{file, QStringLiteral("Line No. 2:  second line"),
                                   QStringLiteral("Line No. 4:  fourth line")}));
    // The first letter is left out so that "Bookmark" and "bookmark" both match.
    for (const auto& shown : Dialogs.Shown())
        EXPECT_FALSE(shown.Message.Message.contains(QStringLiteral("ookmark"))) << shown.Message.Message.toStdString();
}

TEST_F(BookmarkRoundTest, TheScopeComesFromThePanelMenusItems)
{
    QAction* current = nullptr;
    // The item is found by its name, which does not depend on the caption shown.
    for (QAction* item : Window->Bars().Popup(QStringLiteral("BookmarkTabPopup"))->actions())
        if (TBarManager::ItemName(item) == u"ShowCurrentBookmarksPopupItem")
            current = item;
    ASSERT_NE(current, nullptr);
    D().HandleViewEvent(current, evShowBookmarks);
    EXPECT_EQ(BookMarkHandler->StoredScope, 0);
    // An editor as sender names no scope: the pressed item does (the third at start).
    D().HandleViewEvent(Window.get(), evShowBookmarks);
    // The result is 2 although the call before stored 0: passing an item as sender sets the scope
    // for that call without pressing the item.
    EXPECT_EQ(BookMarkHandler->StoredScope, 2);
}

// Bookmarks that the edits have moved come back where they are when the
// document is saved; edits thrown away leave them where the file has them.
TEST_F(BookmarkRoundTest, BookmarksMovedByEditsComeBackWhereTheyWereSaved)
{
    const QString file = Folders().Path(QStringLiteral("moved.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int line = 1; line <= 30; ++line)
            out.write(QStringLiteral("line %1\n").arg(line).toUtf8());
    }
    // The lambda must return void, because a failing ASSERT leaves it with a plain return.
    auto open = [&] {
        ASSERT_EQ(D().HandleEvent(nullptr, evOpenFile, {.S = file}), 0);
        ASSERT_TRUE(Editor());
        ASSERT_EQ(Editor()->FileName, file);
    };
    // Turns the gutter's offsets into paragraph numbers, in the order of the bookmark numbers, so
    // that the expected values don't depend on line lengths.
    auto markedParagraphs = [&] {
        QList<qsizetype> paragraphs;
        for (int n : Marks())
            paragraphs << Editor()->Memo().Document().PositionOf(GutterOf(*Editor())->BookmarkPosition(n)).Par;
        return paragraphs;
    };
    auto insertTwoLinesAtTheTop = [&] {
        Editor()->Memo().SetSelStart(0);
        Editor()->Memo().TypeText(QStringLiteral("new\nnew\n"));
    };
    open();
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    for (const auto& [paragraph, key] : {std::pair{6, Qt::Key_1}, {16, Qt::Key_2}, {27, Qt::Key_3}}) {
        Editor()->Memo().SetSelStart(Editor()->Memo().Document().OffsetOf({paragraph, 0}));
        Key(key, Qt::ControlModifier | Qt::ShiftModifier);
    }
    ASSERT_EQ(markedParagraphs(), (QList<qsizetype>{6, 16, 27}));

    insertTwoLinesAtTheTop();
    // Two line ends went in above, so each bookmark is two paragraphs further down: 6, 16 and 27
    // become 8, 18 and 29.
    ASSERT_EQ(markedParagraphs(), (QList<qsizetype>{8, 18, 29}));
    ASSERT_EQ(D().HandleEvent(nullptr, evSaveDocument), 0);
    ASSERT_EQ(D().HandleEvent(nullptr, evClosePage), 0);
    QCoreApplication::processEvents();
    open();
    EXPECT_EQ(markedParagraphs(), (QList<qsizetype>{8, 18, 29}));
    D().HandleViewEvent(nullptr, evShowBookmarks);
    EXPECT_EQ(Tree(), (QStringList{file, QStringLiteral("Line No. 9:  line 7"), QStringLiteral("Line No. 19:  line 17"),
                                   QStringLiteral("Line No. 30:  line 28")}));

    // Moved again, but closed without saving: the file is as it was, and so
    // are its bookmarks.
    insertTwoLinesAtTheTop();
    // The answer has to be queued before the close, which asks its question while the event is
    // being handled.
    Dialogs.QueueTaskAnswer(1); // "No"
    ASSERT_EQ(D().HandleEvent(nullptr, evClosePage), 0);
    QCoreApplication::processEvents();
    open();
    // Had the discarded edit been stored, these would be 10, 20 and 31.
    EXPECT_EQ(markedParagraphs(), (QList<qsizetype>{8, 18, 29}));
    for (const auto& shown : Dialogs.Shown())
        EXPECT_FALSE(shown.Message.Message.contains(QStringLiteral("ookmark"))) << shown.Message.Message.toStdString();
}

// The panel shows where the bookmarks are while the document is edited, not
// where they were stored: lines put in above move a bookmark down, and text
// typed on its line is its text. Nothing is stored until the save.
TEST_F(BookmarkRoundTest, ThePanelFollowsTheBookmarksThroughEdits)
{
    const QString file = Folders().Path(QStringLiteral("panel.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("one\ntwo\nthree\nfour\n");
    }
    ASSERT_EQ(D().HandleEvent(nullptr, evOpenFile, {.S = file}), 0);
    ASSERT_TRUE(Editor());
    TCustomPlusMemo& memo = Editor()->Memo();
    memo.setFocus();
    QCoreApplication::processEvents();
    for (const auto& [paragraph, key] : {std::pair{1, Qt::Key_1}, {3, Qt::Key_2}}) {
        memo.SetSelStart(memo.Document().OffsetOf({paragraph, 0}));
        Key(key, Qt::ControlModifier | Qt::ShiftModifier);
    }
    D().HandleViewEvent(nullptr, evShowBookmarks);
    ASSERT_EQ(Tree(), (QStringList{file, QStringLiteral("Line No. 2:  two"), QStringLiteral("Line No. 4:  four")}));
    // Gives the raw bytes of the file, or an empty array when it can't be opened, which then fails
    // the check for bookmark 1 below.
    const auto storedBookmarks = [] {
        QFile in(GetAppDataFolder() + QStringLiteral("System/BookMarks.ini"));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // Taken before any edit or save: setting a bookmark writes the file by itself, while moving
    // one by an edit must leave these bytes alone.
    const QByteArray stored = storedBookmarks();
    ASSERT_TRUE(stored.contains("=1:")) << "bookmark 1 is stored";

    memo.SetSelStart(0);
    memo.TypeText(QStringLiteral("new\nnew\n"));
    // "two" has moved from paragraph 1 to 3, and column 3 is its end, so the key makes it "twox".
    memo.SetSelStart(memo.Document().OffsetOf({3, 3}));
    Key(Qt::Key_X);
    // No evShowBookmarks is sent again here; the panel has to have followed the edits by itself.
    EXPECT_EQ(Tree(), (QStringList{file, QStringLiteral("Line No. 4:  twox"), QStringLiteral("Line No. 6:  four")}));
    // The row's stored offset must move along with its label. Child 1 is the bookmark on "four",
    // now at paragraph 5.
    QTreeWidgetItem* second = Window->BookmarkFrame_->BookmarkTreeView->topLevelItem(0)->child(1);
    EXPECT_EQ(second->data(0, TBookmarker::PositionRole).toLongLong(), memo.Document().OffsetOf({5, 0}));
    // An undo takes them back.
    memo.Undo();
    // Two steps are needed, one for the typed "x" and one for the two lines inserted before it.
    memo.Undo();
    EXPECT_EQ(Tree(), (QStringList{file, QStringLiteral("Line No. 2:  two"), QStringLiteral("Line No. 4:  four")}));
    EXPECT_EQ(storedBookmarks(), stored) << "stored at the save only";
}
