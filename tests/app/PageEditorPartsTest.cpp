// The page collection hears an editor's gutter and link highlighter: a
// bookmark set or removed in the real gutter and a link clicked in the real
// highlighter reach the bookmark store, the dispatcher and the shell.

#include "PagesFixture.h"

#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "editor/EditorParts.h"
#include "syntax/hilite/BrnURLHilit.h"
#include "syntax/manager/BrnEditorHighlighting.h"

namespace {

using enum TEventId;

// Editors made here get the program's gutter and highlighters.
class WiredPagesTest : public PagesTest
{
protected:
    WiredPagesTest()
    {
        InstallEditorParts();
        EditorServices().CreateHighlighters = CreateBrnHighlighters;
    }
    ~WiredPagesTest() override
    {
        EditorServices().CreateHighlighters = nullptr;
        RemoveEditorParts();
    }

    // A left click inside the first link of the text, with the keys held.
    static void ClickLink(TBrnCustomMemo& editor, Qt::KeyboardModifiers held)
    {
        TPlusHighlightEngine& engine = HighlightingOf(editor)->Engine;
        engine.SetHighlighter(URLHilitOf(editor));
        engine.KeyboardModifiers = [held] { return held; };
        editor.Memo().SetText(QStringLiteral("see www.example.org/a now"));
        editor.Memo().SetSelStart(8);
        ASSERT_GE(engine.ContextAt(8), 1024);
        engine.MouseNotify(pmhLeftPressed);
    }
};

} // namespace

TEST_F(WiredPagesTest, TheGuttersBookmarksReachTheStoreAndShowTheGutter)
{
    TEditorParentFrm* page = NewEditorPage();
    TBrnCustomMemo* e = page->MainEditor();
    TBrnCustomPlusGutter* gutter = GutterOf(*e);
    ASSERT_NE(gutter, nullptr);
    std::vector<int> toggles; // I2 of evToggleLineNumbers
    D->Commands().ReplaceMain(evToggleLineNumbers, [&](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
        toggles.push_back(a.I2);
        return 0;
    });
    Spy(evRefreshBookmarkTree);

    e->Memo().SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    const qsizetype offset = e->Memo().Document().OffsetOf({2, 1});
    e->Memo().SetSelStart(offset);
    ASSERT_TRUE(gutter->ToggleBookmark(2, offset, 3, 1));
    // On the caret's line: taken away.
    EXPECT_FALSE(gutter->ToggleBookmark(2, offset, 3, 1));

    const auto& stored = PageFakes.Bookmarks.Stored;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Editor, e);
    EXPECT_EQ(stored[0].Index, 3);
    EXPECT_EQ(stored[0].Paragraph, 2);
    EXPECT_EQ(stored[0].Position, int(offset));
    EXPECT_EQ(stored[0].Column, 1);
    EXPECT_FALSE(stored[0].RewriteAll);
    EXPECT_EQ(stored[1].Index, 3);
    EXPECT_TRUE(stored[1].RewriteAll);
    EXPECT_EQ(toggles, std::vector<int>({1}));
    ASSERT_EQ(CalledIds(), (std::vector<TEventId>{evRefreshBookmarkTree, evRefreshBookmarkTree}));
    EXPECT_EQ(Calls()[0].Sender, gutter);

    // The page's split view has a gutter of its own, heard the same way.
    page->ToggleSplit(2);
    TBrnCustomMemo* split = page->SplitEditor();
    ASSERT_NE(split, nullptr);
    split->Memo().SetText(QStringLiteral("x"));
    ASSERT_TRUE(GutterOf(*split)->ToggleBookmark(0, 0, 5, 0));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].Editor, split);

    // Once the page has left the list its gutter is heard no more.
    Tabs.DeleteTab(page->PageTag);
    Pages.RemovePage(page->PageTag);
    ClearCalls();
    EXPECT_TRUE(gutter->ToggleBookmark(0, 0, 4, 0));
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_TRUE(Calls().empty());
    TPageCollectionManager::ClearEditorEvents(*e);
    EXPECT_FALSE(gutter->OnBookmarkAdding);
    EXPECT_FALSE(gutter->OnBookmarksChange);
}

TEST_F(WiredPagesTest, ALinkClickedWithCtrlOpensWithoutCtrlTellsHow)
{
    Spy(evSetStatusText);
    Spy(evSetStatusTextDeferred);
    for (int kind : {pkUnicode, pkAnsi}) {
        TEditorParentFrm* page = NewEditorPage(kind);
        TBrnCustomMemo& e = *page->MainEditor();
        ASSERT_NE(URLHilitOf(e), nullptr) << kind;

        ClearCalls();
        ClickLink(e, Qt::NoModifier);
        ASSERT_EQ(CalledIds(), (std::vector<TEventId>{evSetStatusText, evSetStatusTextDeferred})) << kind;
        EXPECT_EQ(Calls()[0].S, u"CTRL + LEFT CLICK to open the URL");
        EXPECT_TRUE(Fakes.Shell.Calls().empty()) << kind;

        ClearCalls();
        ClickLink(e, Qt::ControlModifier);
        ASSERT_EQ(CalledIds(), (std::vector<TEventId>{evSetStatusText, evSetStatusTextDeferred})) << kind;
        EXPECT_EQ(Calls()[0].S, u"Opening: www.example.org/a");
        ASSERT_EQ(Fakes.Shell.Calls().size(), 1u) << kind;
        EXPECT_EQ(Fakes.Shell.Calls()[0].Target, u"http://www.example.org/a");

        // A page that has gone opens nothing.
        Tabs.DeleteTab(page->PageTag);
        Pages.RemovePage(page->PageTag);
        ClearCalls();
        ClickLink(e, Qt::ControlModifier);
        EXPECT_TRUE(Calls().empty()) << kind;
        EXPECT_EQ(Fakes.Shell.Calls().size(), 1u) << kind;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Fakes.Shell = TFakeShellService();
    }
}
