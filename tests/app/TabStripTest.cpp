// The tab strip: tags, inserting, deleting and moving tabs, the close button
// and what activating a tab does. After every step the tag list, the tags
// of the bar's tabs and the page collection's order agree. The bar paints
// the tab under the mouse hot.

#include "PagesFixture.h"

#include "core/log/BrnLoggerU.h"

#include <QFile>
#include <QTest>

namespace {

using enum TEventId;

class TabStripTest : public PagesTest
{
protected:
    // What the close command does: the tab goes, then the page.
    void Close(int tag)
    {
        Tabs.DeleteTab(tag);
        Pages.RemovePage(tag);
    }

    void CloseAll()
    {
        while (Bar.count() > 0)
            Close(Bar.TabTag(0));
    }

    // n new pages, the one at position active made current by a click.
    QList<int> Open(int n, int active)
    {
        QList<int> tags;
        for (int i = 0; i < n; ++i) {
            NewPage(pkUnicode);
            tags << NewPageTag;
        }
        Bar.setCurrentIndex(active);
        return tags;
    }

    void ExpectInStep()
    {
        EXPECT_EQ(ListTags(), BarTags());
        EXPECT_EQ(PageTags(), BarTags());
        EXPECT_EQ(Tabs.TabCount(), Bar.count());
        if (Bar.count() == 0)
            return;
        EXPECT_EQ(Tabs.CurrentTabIndex, Bar.currentIndex());
        EXPECT_EQ(CurrentTag(), Bar.TabTag(Bar.currentIndex()));
        EXPECT_EQ(Container.currentWidget(), Pages.CurrentPage());
    }
};

TEST_F(TabStripTest, TagsCountUpAndAreNeverReused)
{
    const QList<int> first = Open(2, 0);
    NewPage(pkExtension);
    EXPECT_EQ(BarTags(), QList<int>({0, 1, 2}));
    // Editor pages show the default class's picture, extension pages picture 17.
    EXPECT_EQ(PageFakes.Window.IconsAsked, std::vector<int>({0, 0, 17}));
    ExpectInStep();
    EXPECT_EQ(CurrentTag(), 2); // a new tab's page is current

    Close(1);
    NewPage(pkAnsi);
    EXPECT_EQ(BarTags(), QList<int>({0, 2, 3}));
    CloseAll();
    NewPage(pkUnicode);
    EXPECT_EQ(BarTags(), QList<int>({4}));
    EXPECT_EQ(Tabs.TabCounter(), 5);
    ExpectInStep();
}

TEST_F(TabStripTest, DeletingATabActivatesTheNextOne)
{
    struct Row
    {
        const char* Name;
        int Tabs;
        int Active;
        bool CloseButton; // else the command closes by tag
        int Target; // position of the tab to close
        int NextActive; // position, before the close, of the tab active after it; -1 none
    };
    const Row rows[] = {
        {"the active last tab", 3, 2, false, 2, 1},
        {"the active first tab", 3, 0, false, 0, 1},
        {"the active middle tab", 3, 1, false, 1, 2},
        {"a tab right of the active one", 3, 0, false, 2, 0},
        {"a tab left of the active one", 3, 1, false, 0, 2},
        {"a background tab's close button", 3, 1, true, 0, 2},
        {"the active tab's close button", 3, 2, true, 2, 1},
        {"the only tab", 1, 0, false, 0, -1},
    };
    // The close command closes the page of the tab at CurrentTabIndex.
    D->Commands().ReplaceMain(evClosePage, [this](TOvEventHandler&, QObject* sender, TEventId, TMainArgs&) {
        EXPECT_EQ(sender, &Tabs);
        Close(Tabs.GetTagAt(Tabs.CurrentTabIndex));
        return 0;
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        CloseAll();
        const QList<int> tags = Open(row.Tabs, row.Active);
        const int target = tags[row.Target];
        if (row.CloseButton)
            emit Bar.tabCloseRequested(row.Target);
        else
            Close(target);

        QList<int> remaining = tags;
        remaining.removeAll(target);
        EXPECT_EQ(BarTags(), remaining);
        EXPECT_FALSE(Pages.PageViaTag(target));
        EXPECT_EQ(CurrentTag(), row.NextActive < 0 ? -1 : tags[row.NextActive]);
        ExpectInStep();
    }
    // Nothing is left to delete.
    Tabs.DeleteTab(Tabs.TabCounter() - 1);
    EXPECT_EQ(Tabs.TabCount(), 0);
    EXPECT_TRUE(Tabs.TaggedTabList().isEmpty());
}

TEST_F(TabStripTest, ADraggedTabKeepsItsPage)
{
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    const QList<int> tags = Open(3, 2);
    Bar.moveTab(0, 2); // what a drag does
    EXPECT_EQ(ListTags(), QList<int>({tags[1], tags[2], tags[0]}));
    EXPECT_EQ(Tabs.GetTabIndex_via_Tag(tags[0]), 2);
    EXPECT_EQ(Tabs.GetTabIndex_via_Tag(999), -1);
    ExpectInStep();

    // The tab now at position 2 shows the page of the dragged tab, and its
    // close button closes that page.
    Bar.setCurrentIndex(2);
    EXPECT_EQ(CurrentTag(), tags[0]);
    D->Commands().ReplaceMain(evClosePage, [this](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
        Close(Tabs.GetTagAt(Tabs.CurrentTabIndex));
        return 0;
    });
    emit Bar.tabCloseRequested(2);
    EXPECT_EQ(BarTags(), QList<int>({tags[1], tags[2]}));
    ExpectInStep();

    // A tag the list does not hold is an error, and the list stays.
    Tabs.DeleteTabTagIndex(999);
    EXPECT_EQ(ListTags(), QList<int>({tags[1], tags[2]}));
    QFile log(logger.ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(log.readAll()).count(QStringLiteral("DeleteTabTagIndex: Index=999")), 1);
}

TEST_F(TabStripTest, ActivatingATab)
{
    struct Row
    {
        const char* Name;
        int Kind;
        int Level;
        bool Applied;
        std::vector<TEventId> Ids;
    };
    const Row rows[] = {
        {"full highlighting not applied yet comes later", pkUnicode, 3, false,
         {evDeferEvent, evFocusEditor, evCheckFileChangedDeferred}},
        {"full highlighting in place", pkAnsi, 3, true,
         {evShowDocumentStatus, evFocusEditor, evCheckFileChangedDeferred}},
        {"a lower level", pkUnicode, 2, false, {evShowDocumentStatus, evFocusEditor, evCheckFileChangedDeferred}},
        {"an extension page", pkExtension, 0, false, {evFocusEditor, evCheckFileChangedDeferred}},
    };
    for (TEventId id : {evDeferEvent, evShowDocumentStatus, evFocusEditor, evCheckFileChangedDeferred})
        Spy(id);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        CloseAll();
        TPageManager* page = NewPage(row.Kind);
        NewPage(pkUnicode);
        auto* editorPage = qobject_cast<TEditorParentFrm*>(page);
        TBrnCustomMemo* editor = editorPage ? editorPage->MainEditor() : nullptr;
        if (editor) {
            editor->HighlightLevel = row.Level;
            editor->HighlightingApplied = row.Applied;
        }
        ClearCalls();
        PageFakes.Bookmarks.Active.clear();
        std::fill(std::begin(PageFakes.Window.HistoryButtons), std::end(PageFakes.Window.HistoryButtons), -1);

        Bar.setCurrentIndex(0);
        EXPECT_EQ(Pages.CurrentPage(), page);
        EXPECT_EQ(CalledIds(), row.Ids);
        if (!editor) {
            EXPECT_EQ(Calls()[0].Sender, nullptr);
            continue;
        }
        if (row.Ids[0] == evDeferEvent) {
            EXPECT_EQ(Calls()[0].J1, 30);
            EXPECT_EQ(Calls()[0].J2, 0);
            EXPECT_EQ(Calls()[0].J3, int(evReapplyHighlighting));
        } else {
            EXPECT_EQ(Calls()[0].Sender, Widget(editor));
        }
        EXPECT_EQ(Calls()[1].Sender, Widget(editor));
        EXPECT_EQ(PageFakes.Bookmarks.Active, std::vector<TBrnCustomMemo*>({editor}));
        // The editor reported its history state: all three buttons.
        for (int state : PageFakes.Window.HistoryButtons)
            EXPECT_NE(state, -1);
    }
}

TEST_F(TabStripTest, AnInformationFileLosesItsFormattingEachTimeItsTabIsActivated)
{
    TEditorParentFrm* nfo = NewEditorPage();
    nfo->MainEditor()->FileName = QStringLiteral("/d/README.NFO");
    TEditorParentFrm* text = NewEditorPage();
    text->MainEditor()->FileName = QStringLiteral("/d/notes.txt");
    for (int round = 0; round < 2; ++round) {
        nfo->MainEditor()->Memo().SetStaticFormat(true);
        text->MainEditor()->Memo().SetStaticFormat(true);
        Bar.setCurrentIndex(0);
        Bar.setCurrentIndex(1);
        EXPECT_FALSE(nfo->MainEditor()->Memo().StaticFormat());
        EXPECT_TRUE(text->MainEditor()->Memo().StaticFormat());
    }
}

TEST_F(TabStripTest, RefusedKindsAndOutOfRangeIndexes)
{
    NewPage(pkUnicode);
    EXPECT_EQ(Tabs.InsertTab(&Container, QStringLiteral("odd"), 3), -1);
    EXPECT_EQ(Bar.count(), 1);
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_EQ(Tabs.TabCounter(), 1);

    Tabs.SetTabName(0, QStringLiteral("renamed.txt"));
    EXPECT_EQ(Tabs.GetTabName(0), QStringLiteral("renamed.txt"));
    for (int index : {-1, 1, 7}) {
        EXPECT_EQ(Tabs.GetTagAt(index), -1);
        EXPECT_EQ(Tabs.GetTabName(index), QString());
        Tabs.SetTabName(index, QStringLiteral("x"));
        Tabs.SetTabHint(index, QStringLiteral("x"));
        EXPECT_EQ(Pages.GetPageTagAt(index), -1);
    }
    EXPECT_EQ(Tabs.GetTabName(0), QStringLiteral("renamed.txt"));
    ExpectInStep();
}

// The tab under the mouse is painted hot, and only that one, also when the
// strip scrolls under a mouse that does not move; leaving the strip cools it.
TEST(DocTabBarTest, TheHotTabIsTheOneUnderTheMouse)
{
    TDocTabBar bar;
    bar.Styler().SetStyle(tsOffice2003Blue);
    // Tabs of three widths, so that a scroll puts no tab where another was.
    for (int i = 0; i < 20; ++i)
        bar.addTab(QStringLiteral("Doc%1").arg(QString(i % 3 * 4, u'x')));
    bar.resize(400, 28);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // This look's hot tabs run from light orange to orange; the others are
    // blue or white.
    const auto hotTabs = [&] {
        const QImage image = bar.grab().toImage();
        QList<int> hot;
        for (int i = 0; i < bar.count(); ++i) {
            const QRect r = bar.tabRect(i);
            const QPoint probe(r.left() + 6, r.top() + 6);
            const QColor c = image.rect().contains(probe) ? image.pixelColor(probe) : QColor();
            if (c.isValid() && c.red() > c.blue() + 40)
                hot << i;
        }
        return hot;
    };
    const QPoint mouse(150, 14);
    QTest::mouseMove(&bar, mouse);
    QCoreApplication::processEvents();
    EXPECT_EQ(hotTabs(), QList<int>{bar.tabAt(mouse)});

    for (int current : {12, 13, 17}) {
        SCOPED_TRACE(current);
        bar.setCurrentIndex(current); // the strip scrolls to show it
        QCoreApplication::processEvents();
        const int under = bar.tabAt(mouse);
        ASSERT_NE(under, -1);
        EXPECT_EQ(hotTabs(), under == current ? QList<int>{} : QList<int>{under});
    }

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(mouse));
    QCoreApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(hotTabs(), QList<int>{});
}

} // namespace
