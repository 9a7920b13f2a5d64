// The main window's dock sites on the whole program: the close rules of
// the bottom and right sites, the site toggles, the bottom panel's pages
// and its update-lock release, the right dock's panel commands, the
// clipboard panel, the HTML colour table, the syntax menu and the file
// explorer's safe rename and delete.

#include "ProgramFixture.h"

#include "app/commands/PanelCommands.h"
#include "app/commands/SnapshotCommands.h"
#include "app/dispatch/CommandTable.h"
#include "app/shared/DockSites.h"
#include "app/shared/MainImages.h"
#include "core/docclasses/FileExtManagerU.h"
#include "platform/ui/UpdateLock.h"
#include "tools/clipboard/CheckboxItemContainerU.h"
#include "tools/explorer/FileExplorerPanel.h"
#include "tools/xmlview/XMLViewFrameU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "support/PictureChecks.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <stdexcept>

using enum TEventId;

namespace {

class DockPanelsTest : public ProgramTest
{
protected:
    TOvEventHandler& D() { return Services->Dispatcher(); }
    TBarManager& Bars() { return Window->Bars(); }
    TDockSite& Bottom() { return *Window->dxBottomDockSite; }
    TDockSite& Right() { return *Window->dxRightDockSite; }

    // Opens exactly the named panels of a site.
    static void OpenOnly(TDockSite& site, const QStringList& names)
    {
        for (TDockPanel* panel : site.Panels())
            panel->SetOpen(names.contains(panel->objectName()));
    }
    // The user's close of a panel (its close button).
    static void UserClose(TDockPanel* panel)
    {
        panel->close();
        QCoreApplication::processEvents();
    }
    // The HTML colour file of the data folder, with the given lines.
    void WriteColourFile(const QByteArray& lines)
    {
        const QString file = Services->Dispatcher().DataFolder() + QStringLiteral("Templates/HTMLColors.csv");
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lines);
    }
    QStringList OpenPanels(const TDockSite& site) const
    {
        QStringList names;
        for (TDockPanel* panel : site.Panels())
            if (panel->IsOpen())
                names << panel->objectName();
        return names;
    }
};

TEST_F(DockPanelsTest, SitesHoldTheirPanelsWithTheirCaptions)
{
    struct TRow
    {
        const char* Site;
        const char* Panel;
        const char* Caption;
    };
    const TRow rows[] = {
        {"dxBottomDockSite", "SearchDP", "Search Results"},
        {"dxBottomDockSite", "OutputDP", "Output Results"},
        {"dxBottomDockSite", "BookMarksDP", "Bookmarks"},
        {"dxBottomDockSite", "SnapShotsDP", "SnapShots"},
        {"dxBottomDockSite", "dxHexDocPanel", "dxHexDocPanel"},
        {"dxRightDockSite", "dxProjectDockPanel", "Projects"},
        {"dxRightDockSite", "dxXMLDockPanel", "Parsed XML"},
        {"dxRightDockSite", "dxExplorerDockPanel", "File Explorer"},
        {"dxRightDockSite", "dxClipboardDockPanel", "Clipboard"},
        {"dxLeftDockSite", "dxHTMLColorDockPanel", "HTML Colors"},
        {"dxLeftDockSite", "dxDockPanel1", "dxDockPanel1"},
    };
    for (const TRow& row : rows) {
        TDockPanel* panel = FindDockPanel(Window.get(), QLatin1String(row.Panel));
        ASSERT_TRUE(panel) << row.Panel;
        EXPECT_EQ(panel->windowTitle(), QLatin1String(row.Caption));
        ASSERT_TRUE(SiteOf(panel)) << row.Panel;
        EXPECT_EQ(SiteOf(panel)->objectName(), QLatin1String(row.Site));
    }
    // The output memo is the output panel's; the right site starts with
    // Projects only; no site shows at the start.
    EXPECT_EQ(Window->OutputDP->widget(), Window->CMDMemo);
    EXPECT_EQ(OpenPanels(Right()), QStringList({"dxProjectDockPanel"}));
    for (TDockSite* site : {Window->dxBottomDockSite, Window->dxRightDockSite, Window->dxLeftDockSite})
        EXPECT_FALSE(site->IsShown()) << site->objectName().toStdString();
}

TEST_F(DockPanelsTest, ClosingTheLastOpenBottomPanelHidesTheSite)
{
    D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 0});
    ASSERT_TRUE(Bottom().IsShown());
    OpenOnly(Bottom(), {"SearchDP", "OutputDP"});

    UserClose(Window->SearchDP);
    EXPECT_TRUE(Bottom().IsShown()) << "one of two closed";
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ToggleBottomDockMenuItem")));

    UserClose(Window->OutputDP);
    EXPECT_FALSE(Bottom().IsShown()) << "the last one closed";
    EXPECT_FALSE(Bars().IsDown(QStringLiteral("ToggleBottomDockMenuItem")));
    // The site hid without closing anything else.
    EXPECT_TRUE(OpenPanels(Bottom()).isEmpty());
}

TEST_F(DockPanelsTest, ToggleBottomDockOpensTheFourPagesAndHidesTheSiteAgain)
{
    OpenOnly(Bottom(), {});
    Bars().Click(QStringLiteral("ToggleBottomDockMenuItem"));
    EXPECT_TRUE(Bottom().IsShown());
    EXPECT_EQ(OpenPanels(Bottom()), QStringList({"SearchDP", "OutputDP", "BookMarksDP", "SnapShotsDP"}));
    EXPECT_EQ(Bottom().ActivePanel(), Window->SearchDP);

    Bars().Click(QStringLiteral("ToggleBottomDockMenuItem"));
    EXPECT_FALSE(Bottom().IsShown());
    EXPECT_EQ(OpenPanels(Bottom()).size(), 4) << "hiding the site closes no panel";
}

// The snapshot page brings the Sniplet Bar; another page, picked by the user
// or shown by a command, leaves it where it is: the bars never move a row
// under the mouse because of a bottom tab.
TEST_F(DockPanelsTest, TheSnapshotPageShowsTheSnipletBarAndOtherPagesLeaveIt)
{
    D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 0});
    QTabBar* tabs = nullptr;
    for (QTabBar* bar : Bottom().Container()->findChildren<QTabBar*>())
        if (bar->count() > 1)
            tabs = bar;
    ASSERT_TRUE(tabs);
    const auto tabOf = [tabs](const QString& caption) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                return i;
        return -1;
    };
    const int snapshots = tabOf(QStringLiteral("SnapShots"));
    const int search = tabOf(QStringLiteral("Search Results"));
    ASSERT_GE(snapshots, 0);
    ASSERT_GE(search, 0);

    Starting = true;
    tabs->setCurrentIndex(snapshots);
    QCoreApplication::processEvents();
    Starting = false;
    EXPECT_FALSE(Bars().IsDown(QStringLiteral("ScreenShotsMenuItem"))) << "ignored while starting";
    EXPECT_FALSE(Window->SnipletBarVisible);

    tabs->setCurrentIndex(search);
    tabs->setCurrentIndex(snapshots);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ScreenShotsMenuItem")));
    EXPECT_TRUE(Window->SnipletBarVisible);
    EXPECT_TRUE(Bottom().IsShown()) << "a tab change is not a close";

    QToolBar* sniplets = Bars().Bar(QStringLiteral("Sniplet Bar"));
    ASSERT_TRUE(sniplets);
    EXPECT_FALSE(sniplets->isHidden());
    tabs->setCurrentIndex(search);
    QCoreApplication::processEvents();
    D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 1});
    D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 0});
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ScreenShotsMenuItem")));
    EXPECT_TRUE(Window->SnipletBarVisible);
    EXPECT_FALSE(sniplets->isHidden());
}

TEST_F(DockPanelsTest, ShowBottomPanelPagesAndTheLockReleaseOnEveryPath)
{
    struct TRow
    {
        const char* How;
        bool ShownBefore;
        int J1;
        bool ShownAfter;
        const char* Active; // nullptr: not checked
    };
    const TRow rows[] = {
        {"-2 while shown closes", true, -2, false, nullptr},
        {"-1 opens the search results", false, -1, true, "SearchDP"},
        {"0 the search results", true, 0, true, "SearchDP"},
        {"1 the output", false, 1, true, "OutputDP"},
        {"2 the bookmarks", false, 2, true, "BookMarksDP"},
        {"-2 while hidden opens the last page", false, -2, true, "BookMarksDP"},
    };
    for (const TRow& row : rows) {
        Bottom().SetShown(row.ShownBefore);
        // A caller's lock, which the command lets go.
        BeginUpdateLock(Window.get(), true);
        const int before = UpdateLockCount();
        D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = row.J1});
        EXPECT_EQ(UpdateLockCount(), before - 1) << row.How;
        EXPECT_EQ(Bottom().IsShown(), row.ShownAfter) << row.How;
        EXPECT_EQ(Bars().IsDown(QStringLiteral("ToggleBottomDockMenuItem")), row.ShownAfter) << row.How;
        if (row.Active) {
            EXPECT_EQ(Bottom().ActivePanel()->objectName(), QLatin1String(row.Active)) << row.How;
        }
    }
    EXPECT_EQ(Window->OutputDP->windowTitle(), QStringLiteral("Output Results:"));
    EXPECT_EQ(Window->BookMarksDP->windowTitle(), QStringLiteral("Bookmarks"));

    // Without a lock held the release does nothing.
    ResetUpdateLock();
    D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 0});
    EXPECT_EQ(UpdateLockCount(), 0);

    // An error inside still lets the caller's lock go.
    auto old = D().Commands().ReplaceMain(evFocusEditor, [](TOvEventHandler&, QObject*, TEventId, TMainArgs&) -> int {
        throw std::runtime_error("focus failed");
    });
    BeginUpdateLock(Window.get(), true);
    EXPECT_THROW(D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 1}), std::runtime_error);
    EXPECT_EQ(UpdateLockCount(), 0);
    D().Commands().ReplaceMain(evFocusEditor, old);
}

TEST_F(DockPanelsTest, RightSiteFollowsItsPanels)
{
    // Projects closed while the clipboard panel is open: the site stays.
    D().HandleViewEvent(nullptr, evShowProjectPanel, {.I1 = 1});
    Window->ShowClipboardPanel();
    ASSERT_EQ(OpenPanels(Right()), QStringList({"dxProjectDockPanel", "dxClipboardDockPanel"}));
    UserClose(Window->dxProjectDockPanel);
    EXPECT_TRUE(Right().IsShown());
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ToggleRightDockMenuItem")));
    // The last one closed takes the site with it.
    UserClose(Window->dxClipboardDockPanel);
    EXPECT_FALSE(Right().IsShown());
    EXPECT_FALSE(Bars().IsDown(QStringLiteral("ToggleRightDockMenuItem")));

    // "Toggle Right Dock" with every right panel closed brings Projects back.
    Bars().Click(QStringLiteral("ToggleRightDockMenuItem"));
    EXPECT_TRUE(Right().IsShown());
    EXPECT_EQ(OpenPanels(Right()), QStringList({"dxProjectDockPanel"}));
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ToggleRightDockMenuItem")));
    // And again hides the site, its panels kept.
    Bars().Click(QStringLiteral("ToggleRightDockMenuItem"));
    EXPECT_FALSE(Right().IsShown());
    EXPECT_EQ(OpenPanels(Right()), QStringList({"dxProjectDockPanel"}));
}

// Every panel the user closes as the last of its site takes the site with
// it (no empty strip, the site's toggle up), and its View menu item brings it
// back with the site.
TEST_F(DockPanelsTest, EachPanelClosedLastHidesItsSiteAndItsViewItemBringsItBack)
{
    ASSERT_NE(Editor(), nullptr);
    Editor()->Memo().SetText(QStringLiteral("<root/>"));
    struct TRow
    {
        const char* Panel;
        const char* Site;
        const char* Toggle;
        const char* ViewItem;
    };
    const TRow rows[] = {
        {"dxHTMLColorDockPanel", "dxLeftDockSite", "ToggleLeftDockMenuItem", "ToggleLeftDockMenuItem"},
        {"dxProjectDockPanel", "dxRightDockSite", "ToggleRightDockMenuItem", "ViewProjectMenuItem"},
        {"dxXMLDockPanel", "dxRightDockSite", "ToggleRightDockMenuItem", "ViewXMLTree"},
        {"dxExplorerDockPanel", "dxRightDockSite", "ToggleRightDockMenuItem", "FileExplorerMenuItem"},
        {"dxClipboardDockPanel", "dxRightDockSite", "ToggleRightDockMenuItem", "dxViewClipBoardPopupItem"},
        {"SearchDP", "dxBottomDockSite", "ToggleBottomDockMenuItem", "SearchResultsMenuItem"},
        {"OutputDP", "dxBottomDockSite", "ToggleBottomDockMenuItem", "OutputResultsMenuItem"},
        {"BookMarksDP", "dxBottomDockSite", "ToggleBottomDockMenuItem", "BookMarksMenuItem"},
        {"SnapShotsDP", "dxBottomDockSite", "ToggleBottomDockMenuItem", "ScreenShotsMenuItem"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Panel);
        TDockPanel* panel = FindDockPanel(Window.get(), QLatin1String(row.Panel));
        TDockSite* site = FindDockSite(Window.get(), QLatin1String(row.Site));
        ASSERT_TRUE(panel && site);
        const QString toggle = QLatin1String(row.Toggle);
        if (!site->IsShown() || !panel->IsOpen())
            Bars().Click(QLatin1String(row.ViewItem));
        ASSERT_TRUE(site->IsShown());
        ASSERT_TRUE(panel->IsOpen());
        OpenOnly(*site, {QLatin1String(row.Panel)});

        UserClose(panel);
        EXPECT_FALSE(site->IsShown());
        EXPECT_FALSE(Bars().IsDown(toggle));

        Bars().Click(QLatin1String(row.ViewItem));
        EXPECT_TRUE(site->IsShown());
        EXPECT_TRUE(panel->IsOpen());
        EXPECT_EQ(site->ActivePanel(), panel);
        EXPECT_TRUE(Bars().IsDown(toggle));
    }
}

// What the sites, their panels and the Sniplet Bar were when the window
// closed is what the next start shows; a site that was hidden stays so. The
// XML panel comes back without parsing the document of the start.
TEST_F(DockPanelsTest, SitesPanelsAndTheSnipletBarComeBackAfterARestart)
{
    struct TSiteRow
    {
        const char* Site;
        QStringList Open; // empty: the site was hidden
        const char* Front;
        const char* Toggle;
    };
    struct TRow
    {
        const char* How;
        std::vector<TSiteRow> Sites;
        bool SnipletBar;
    };
    const TRow rows[] = {
        {"every site, two pages each",
         {{"dxLeftDockSite", {"dxHTMLColorDockPanel"}, "dxHTMLColorDockPanel", "ToggleLeftDockMenuItem"},
          {"dxRightDockSite", {"dxXMLDockPanel", "dxClipboardDockPanel"}, "dxXMLDockPanel", "ToggleRightDockMenuItem"},
          {"dxBottomDockSite", {"OutputDP", "SnapShotsDP"}, "OutputDP", "ToggleBottomDockMenuItem"}},
         false},
        {"only the Sniplet Bar",
         {{"dxLeftDockSite", {}, nullptr, "ToggleLeftDockMenuItem"},
          {"dxRightDockSite", {}, nullptr, "ToggleRightDockMenuItem"},
          {"dxBottomDockSite", {}, nullptr, "ToggleBottomDockMenuItem"}},
         true},
        {"the explorer and the snapshots with their bar",
         {{"dxLeftDockSite", {}, nullptr, "ToggleLeftDockMenuItem"},
          {"dxRightDockSite", {"dxExplorerDockPanel"}, "dxExplorerDockPanel", "ToggleRightDockMenuItem"},
          {"dxBottomDockSite", {"SnapShotsDP"}, "SnapShotsDP", "ToggleBottomDockMenuItem"}},
         true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.How);
        for (const TSiteRow& s : row.Sites) {
            TDockSite* site = FindDockSite(Window.get(), QLatin1String(s.Site));
            ASSERT_TRUE(site);
            site->SetShown(!s.Open.isEmpty());
            OpenOnly(*site, s.Open);
            if (s.Front)
                FindDockPanel(Window.get(), QLatin1String(s.Front))->Activate();
        }
        D().HandleViewEvent(nullptr, evToggleSnapshotBar, {.I1 = row.SnipletBar ? 1 : 0, .I2 = 1});

        Restart();
        for (const TSiteRow& s : row.Sites) {
            SCOPED_TRACE(s.Site);
            TDockSite* site = FindDockSite(Window.get(), QLatin1String(s.Site));
            ASSERT_TRUE(site);
            EXPECT_EQ(site->IsShown(), !s.Open.isEmpty());
            EXPECT_EQ(Bars().IsDown(QLatin1String(s.Toggle)), !s.Open.isEmpty());
            if (s.Open.isEmpty())
                continue;
            EXPECT_EQ(OpenPanels(*site), s.Open);
            ASSERT_TRUE(site->ActivePanel());
            EXPECT_EQ(site->ActivePanel()->objectName(), QLatin1String(s.Front));
            for (const QString& name : s.Open)
                EXPECT_TRUE(FindDockPanel(Window.get(), name)->HasContent()) << name.toStdString();
        }
        EXPECT_EQ(Window->SnipletBarVisible, row.SnipletBar);
        QToolBar* bar = Bars().Bar(QStringLiteral("Sniplet Bar"));
        EXPECT_EQ(bar && !bar->isHidden(), row.SnipletBar);
    }
}

TEST_F(DockPanelsTest, RightDockPanelCommands)
{
    const auto trees = [this] { return Window->findChildren<QTreeWidget*>(QStringLiteral("ProjectTree")).size(); };
    // Showing twice makes the project tree once.
    D().HandleViewEvent(nullptr, evShowProjectPanel, {.I1 = 1});
    D().HandleViewEvent(nullptr, evShowProjectPanel, {.I1 = 1});
    EXPECT_EQ(trees(), 1);
    EXPECT_TRUE(Right().IsShown());
    EXPECT_EQ(Right().ActivePanel(), Window->dxProjectDockPanel);

    // With only Projects shown, hiding it leaves the site hidden.
    OpenOnly(Right(), {"dxProjectDockPanel"});
    D().HandleViewEvent(nullptr, evShowProjectPanel, {.I1 = 0});
    EXPECT_FALSE(Right().IsShown());
    EXPECT_FALSE(Window->dxProjectDockPanel->IsOpen());
    EXPECT_FALSE(Bars().IsDown(QStringLiteral("ToggleRightDockMenuItem")));

    // The XML panel's way (the site rule first): hiding the one shown panel
    // leaves the site showing.
    Right().SetShown(true);
    OpenOnly(Right(), {"dxXMLDockPanel"});
    ShowRightDockPanel(D(), QStringLiteral("dxXMLDockPanel"), false, nullptr, true);
    EXPECT_TRUE(Right().IsShown());
    EXPECT_FALSE(Window->dxXMLDockPanel->IsOpen());
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ToggleRightDockMenuItem")));

    // 233 through the dispatcher: the frame is made once and shows the
    // current document; hiding the panel it showed alone keeps the site.
    ASSERT_NE(Editor(), nullptr);
    Editor()->Memo().SetText(QStringLiteral("<root><child name=\"a\"/></root>"));
    Right().SetShown(false);
    D().HandleViewEvent(nullptr, evToggleXMLPanel, {.I1 = 1});
    D().HandleViewEvent(nullptr, evToggleXMLPanel, {.I1 = 1});
    const QList<TXMLViewFrame*> frames = Window->findChildren<TXMLViewFrame*>();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames[0]->Loaded);
    ASSERT_EQ(frames[0]->tvXML->topLevelItemCount(), 1);
    EXPECT_EQ(frames[0]->tvXML->topLevelItem(0)->text(0), QStringLiteral("root"));
    EXPECT_TRUE(SamePicture(frames[0]->SaveBtn->icon(), MainIcon(MainImage::Save))) << "Save shows the save picture";
    EXPECT_EQ(Right().ActivePanel(), Window->dxXMLDockPanel);
    OpenOnly(Right(), {"dxXMLDockPanel"});
    D().HandleViewEvent(nullptr, evToggleXMLPanel, {.I1 = 0});
    EXPECT_FALSE(Window->dxXMLDockPanel->IsOpen());
    EXPECT_TRUE(Right().IsShown());

    // The explorer: made once, shown in front.
    Right().SetShown(false);
    D().HandleViewEvent(nullptr, evShowFileExplorer, {.I1 = 1});
    D().HandleViewEvent(nullptr, evShowFileExplorer, {.I1 = 1});
    EXPECT_EQ(Window->findChildren<TFileExplorerPanel*>().size(), 1);
    EXPECT_TRUE(Right().IsShown());
    EXPECT_EQ(Right().ActivePanel(), Window->dxExplorerDockPanel);

    // 241: I1 sets the site's visibility from I2; without it, it toggles.
    struct TRow
    {
        int I1, I2;
        bool ShownBefore, ShownAfter;
    };
    for (const TRow& row : {TRow{1, 0, true, false}, TRow{1, 1, false, true}, TRow{0, 0, true, false},
                            TRow{0, 0, false, true}}) {
        Right().SetShown(row.ShownBefore);
        D().HandleViewEvent(nullptr, evUpdateRightDock, {.I1 = row.I1, .I2 = row.I2});
        EXPECT_EQ(Right().IsShown(), row.ShownAfter) << row.I1 << row.I2 << row.ShownBefore;
    }
    // A site shown with none of its panels open shows Projects.
    OpenOnly(Right(), {});
    D().HandleViewEvent(nullptr, evUpdateRightDock, {.I1 = 1, .I2 = 1});
    EXPECT_EQ(OpenPanels(Right()), QStringList({"dxProjectDockPanel"}));
}

// The XML view's Save reaches the document it was read from, as one change
// that one undo takes back, and never a document the user changed meanwhile
// without asking, nor one that may not change.
TEST_F(DockPanelsTest, XMLViewSaveGoesIntoItsDocumentAsOneUndoableChange)
{
    ASSERT_NE(Editor(), nullptr);
    TCustomPlusMemo& memo = Editor()->Memo();
    const QString original = QStringLiteral("<r><!-- note --><a>1</a>tail</r>");
    memo.SetText(original);
    memo.ClearUndo();
    D().HandleViewEvent(nullptr, evToggleXMLPanel, {.I1 = 1});
    TXMLViewFrame* frame = Window->findChild<TXMLViewFrame*>();
    ASSERT_NE(frame, nullptr);
    const auto renameFirstChild = [&](const QString& name) {
        QTreeWidgetItem* root = frame->tvXML->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        frame->FetchChildren(root);
        ASSERT_GE(root->childCount(), 1);
        frame->tvXMLEdited(root->child(0), name);
    };

    // What the page asked about its highlighting when it opened is no
    // question of the save's.
    const size_t asked = Dialogs.Shown().size();
    renameFirstChild(QStringLiteral("b"));
    ASSERT_TRUE(frame->Save());
    const QString saved = memo.Text();
    EXPECT_TRUE(saved.contains(QStringLiteral("<b>1</b>"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("<!-- note -->"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("tail"))) << saved.toStdString();
    EXPECT_EQ(Dialogs.Shown().size(), asked);
    memo.Undo();
    EXPECT_EQ(memo.Text(), original);
    memo.Redo();
    EXPECT_EQ(memo.Text(), saved);

    // Changed since the view read it: only on Yes.
    memo.SetSelStart(0);
    memo.TypeText(u" ");
    const QString typed = memo.Text();
    renameFirstChild(QStringLiteral("c"));
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_FALSE(frame->Save());
    EXPECT_EQ(memo.Text(), typed);
    Dialogs.QueueMessageAnswer(mrYes);
    EXPECT_TRUE(frame->Save());
    EXPECT_TRUE(memo.Text().contains(QStringLiteral("<c>1</c>")));
    EXPECT_EQ(Dialogs.Shown().size(), asked + 2);

    // A document that may not change is left alone, with a message.
    memo.SetReadOnly(true);
    const QString before = memo.Text();
    renameFirstChild(QStringLiteral("d"));
    Dialogs.QueueMessageAnswer(mrOk);
    EXPECT_FALSE(frame->Save());
    EXPECT_EQ(memo.Text(), before);
    EXPECT_EQ(Dialogs.Shown().size(), asked + 3);
    memo.SetReadOnly(false);
}

TEST_F(DockPanelsTest, ClipboardPanelShowsInFrontWithItsClearButton)
{
    int cleared = 0;
    Window->OnClearClipboard = [&cleared] { ++cleared; };
    Window->ShowClipboardPanel();
    EXPECT_TRUE(Right().IsShown());
    EXPECT_TRUE(Window->dxClipboardDockPanel->IsOpen());
    EXPECT_EQ(Right().ActivePanel(), Window->dxClipboardDockPanel);
    EXPECT_TRUE(Bars().IsDown(QStringLiteral("ToggleRightDockMenuItem")));
    ASSERT_TRUE(Window->ClearClipboardBtn);
    EXPECT_EQ(Window->ClearClipboardBtn->text(), QStringLiteral("Clear All"));
    Window->ClearClipboardBtn->click();
    EXPECT_EQ(cleared, 1);

    // The history list takes the placeholder's place, above the button.
    auto* list = new QWidget;
    Window->SetClipboardContainer(list);
    EXPECT_EQ(Window->CLipboardContainer, list);
    EXPECT_EQ(Window->dxClipboardDockPanel->widget()->findChildren<QWidget*>(QStringLiteral("CLipboardContainer"),
                                                                            Qt::FindDirectChildrenOnly)
                  .size(),
              1);
}

TEST_F(DockPanelsTest, ChoosingAHistoryEntryInsertsTextOrAddsThePicture)
{
    QStringList calls;
    auto insert = D().Commands().ReplaceMain(evInsertText, [&calls](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
        calls << QStringLiteral("134 ") + a.S;
        return 0;
    });
    auto focus = D().Commands().ReplaceMain(evFocusEditor, [&calls](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
        calls << QStringLiteral("99");
        return 0;
    });
    auto bottom = D().Commands().ReplaceView(evShowBottomPanel, [&calls](TOvEventHandler&, QObject*, TEventId, TViewArgs& a) {
        calls << QStringLiteral("206 %1 %2 %3").arg(a.I1).arg(a.J1).arg(a.J2);
        return 0;
    });
    auto paste = D().Commands().ReplaceMain(evPasteImage, [&calls](TOvEventHandler&, QObject* sender, TEventId, TMainArgs&) {
        calls << QStringLiteral("30 %1").arg(SenderPicture(sender).width());
        return 0;
    });

    Window->ClipboardEntryChosen(QStringLiteral("copied"), QImage());
    EXPECT_EQ(calls, QStringList({"134 copied", "99"}));
    calls.clear();
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Window->ClipboardEntryChosen(QString(), picture);
    EXPECT_EQ(calls, QStringList({"206 1 3 3", "30 7"}));

    D().Commands().ReplaceMain(evInsertText, insert);
    D().Commands().ReplaceMain(evFocusEditor, focus);
    D().Commands().ReplaceView(evShowBottomPanel, bottom);
    D().Commands().ReplaceMain(evPasteImage, paste);
}

// What the program copies reaches the history, as text and as a picture;
// data a password manager marks secret does not.
TEST_F(DockPanelsTest, CopiesReachTheClipboardHistoryAndSecretsDoNot)
{
    ASSERT_NE(GeneralPrefs, nullptr);
    GeneralPrefs->WebOwnCLipboard = true;
    Window->Flags().FirstActivation = false;
    auto* list = qobject_cast<TCheckboxItemContainer*>(Window->CLipboardContainer);
    ASSERT_NE(list, nullptr);
    const int before = list->Count();
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setText(QStringLiteral("copied text"));
    QCoreApplication::processEvents();
    ASSERT_EQ(list->Count(), before + 1);
    EXPECT_EQ(list->Items().back()->Text(), QStringLiteral("copied text"));

    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    clipboard->setImage(picture);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->Count(), before + 2);
    EXPECT_EQ(list->Items().back()->Kind(), ckPicture);
    // Each entry's button shows a picture of what choosing it does.
    for (TbrnClipboardItem* entry : {list->Items()[size_t(before)], list->Items().back()})
        EXPECT_EQ(PictureFault(entry->Button->icon()), QString()) << int(entry->Kind());

    auto* secret = new QMimeData;
    secret->setText(QStringLiteral("hunter2"));
    secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    clipboard->setMimeData(secret);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->Count(), before + 2) << "a secret never enters the history";

    // Choosing the text entry types it into the editor.
    ASSERT_NE(Editor(), nullptr);
    Editor()->Memo().SetText(QString());
    Window->ClipboardEntryChosen(list->Items()[size_t(before)]->Text(), QImage());
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("copied text"));
    GeneralPrefs->WebOwnCLipboard = false;
}

TEST_F(DockPanelsTest, HtmlColorTableReadsTheColourFileOnce)
{
    const QString file = Services->Dispatcher().DataFolder() + QStringLiteral("Templates/HTMLColors.csv");
    WriteColourFile("\"Red\",#ff0000\nLime, 00ff00\n   \nNavy,navy\n");
    QTableWidget& grid = *Window->HTMLColorGrid;
    Bars().Click(QStringLiteral("ToggleLeftDockMenuItem"));
    EXPECT_TRUE(Window->dxLeftDockSite->IsShown());
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(Window->HTMLColorNames, QStringList({"Red", "Lime", "", "Navy"}));
    struct TRow
    {
        int Row;
        QColor Color; // invalid: an empty row
    };
    for (const TRow& row : {TRow{0, QColor(255, 0, 0)}, TRow{1, QColor(0, 255, 0)}, TRow{2, QColor()},
                            TRow{3, QColor(0, 0, 128)}}) {
        QTableWidgetItem* cell = grid.item(row.Row, 0);
        if (!row.Color.isValid()) {
            EXPECT_TRUE(!cell || cell->text().isEmpty()) << row.Row;
            continue;
        }
        ASSERT_TRUE(cell) << row.Row;
        EXPECT_FALSE(cell->text().isEmpty()) << row.Row;
        EXPECT_EQ(cell->data(Qt::UserRole + 1).value<QColor>(), row.Color) << row.Row;
    }
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Color"));
    EXPECT_EQ(grid.columnWidth(0), 167);

    // The second toggle hides the site and does not read the file again.
    QFile::remove(file);
    Bars().Click(QStringLiteral("ToggleLeftDockMenuItem"));
    EXPECT_FALSE(Window->dxLeftDockSite->IsShown());
    EXPECT_EQ(grid.rowCount(), 4);
}

// A colour's name is drawn in a colour that stands out from it: dark on
// the light colours, light on the dark ones.
TEST_F(DockPanelsTest, HtmlColorNamesStayReadableOnTheirColours)
{
    WriteColourFile("white,#ffffff\nivory,#fffff0\nyellow,#ffff00\nblack,#000000\nnavy,#000080\n");
    Bars().Click(QStringLiteral("ToggleLeftDockMenuItem"));
    QTableWidget& grid = *Window->HTMLColorGrid;
    ASSERT_EQ(grid.rowCount(), 5);
    QCoreApplication::processEvents();
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QColor colour = grid.item(row, 0)->data(Qt::UserRole + 1).value<QColor>();
        const QImage cell = grid.viewport()->grab(grid.visualItemRect(grid.item(row, 0))).toImage();
        ASSERT_FALSE(cell.isNull()) << row;
        // The name's strokes: pixels far from the row's colour.
        int strokes = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QColor pixel = cell.pixelColor(x, y);
                if (std::abs(qGray(pixel.rgb()) - qGray(colour.rgb())) > 120)
                    ++strokes;
            }
        EXPECT_GT(strokes, 20) << qPrintable(Window->HTMLColorNames.value(row));
    }
}

// The left site shows the colour table alone: no empty page beside it.
TEST_F(DockPanelsTest, LeftSiteHasNoEmptyPage)
{
    Bars().Click(QStringLiteral("ToggleLeftDockMenuItem"));
    QCoreApplication::processEvents();
    TDockSite& left = *Window->dxLeftDockSite;
    EXPECT_EQ(OpenPanels(left), QStringList({"dxHTMLColorDockPanel"}));
    for (const QTabBar* tabs : left.Container()->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_NE(tabs->tabText(i), QStringLiteral("dxDockPanel1"));
}

// The bars' right-click menu names every item it offers.
TEST_F(DockPanelsTest, BarsMenuItemsAllHaveCaptions)
{
    std::unique_ptr<QMenu> menu(static_cast<QMainWindow*>(Window.get())->createPopupMenu());
    ASSERT_TRUE(menu);
    int bars = 0;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        EXPECT_FALSE(item->text().trimmed().isEmpty());
        bars += item->isCheckable() ? 1 : 0;
    }
    EXPECT_GT(bars, 0);
}

TEST_F(DockPanelsTest, SyntaxMenuListsTheBuiltInTypesAndTheClasses)
{
    ASSERT_TRUE(FileExtManager);
    QMenu* menu = Bars().Popup(QStringLiteral("SyntaxDropDown"));
    ASSERT_TRUE(menu);
    const auto entries = [menu] {
        int count = 0;
        for (QAction* action : menu->actions())
            count += action->isSeparator() ? 0 : 1;
        return count;
    };
    const QStringList kept = FileExtManager->UserClasses;
    FileExtManager->UserClasses = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    D().HandleViewEvent(nullptr, evFillSyntaxMenu);
    EXPECT_EQ(entries(), 16 + 3);
    QAction* last = menu->actions().last();
    EXPECT_EQ(last->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(last->property("tag").toInt(), 16 + 2);
    EXPECT_TRUE(last->isCheckable());
    // A class removed: the menu is built anew, not added to.
    FileExtManager->UserClasses.removeAt(1);
    D().HandleViewEvent(nullptr, evFillSyntaxMenu);
    EXPECT_EQ(entries(), 16 + 2);
    FileExtManager->UserClasses = kept;

    // The New items carry the built-in types' pictures.
    D().HandleViewEvent(nullptr, evSetNewMenuIcons);
    for (int i = 1; i <= 16; ++i)
        EXPECT_FALSE(Bars().Item(QStringLiteral("N%1").arg(i))->icon().isNull()) << i;
}

// The explorer's rename stays in the folder and its delete asks first.
class FileExplorerTest : public TempFoldersTest
{
protected:
    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    TFileExplorerPanel Explorer;

    QString MakeFile(const QString& name)
    {
        const QString path = Folders().Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
        return path;
    }
};

TEST_F(FileExplorerTest, RenameRefusesNamesOutsideTheFolder)
{
    const QString path = MakeFile(QStringLiteral("a.txt"));
    MakeFile(QStringLiteral("taken.txt"));
    struct TRow
    {
        const char* Name;
        bool Renamed;
    };
    for (const TRow& row : {TRow{"../escaped.txt", false}, TRow{"sub/b.txt", false}, TRow{"", false},
                            TRow{"..", false}, TRow{"taken.txt", false}}) {
        Dialogs.Clear();
        EXPECT_EQ(Explorer.RenameItem(path, QLatin1String(row.Name)), row.Renamed) << row.Name;
        EXPECT_EQ(Dialogs.Shown().size(), 1u) << row.Name << ": the refusal is reported";
        EXPECT_TRUE(QFile::exists(path)) << row.Name;
    }
    EXPECT_TRUE(Explorer.RenameItem(path, QStringLiteral("b.txt")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(Folders().Path(QStringLiteral("b.txt"))));
}

TEST_F(FileExplorerTest, DeleteAsksAndKeepsTheFileOnNo)
{
    const QString path = MakeFile(QStringLiteral("c.txt"));
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_FALSE(Explorer.DeleteItem(path));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(Dialogs.Shown().front().Message.Message.contains(QStringLiteral("c.txt")));
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
