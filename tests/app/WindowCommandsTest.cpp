// The window commands: bounds, window state, tab switching, logo and tray
// icon, the close question over real pages and documents, and the orderly
// close.

#include "DocumentsFixture.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "core/settings/RegistryHandlerU.h"
#include "platform/registry/Registry.h"
#include "platform/ui/BarManager.h"

#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

namespace {

using enum TEventId;

// Stands in for the notification area. The commands ask Available and Shown and call SetShown; the
// tests set the two fields beforehand and read IconShown afterwards. SetShown stores what it is
// told even when Present is false, so a command that did not ask first would be caught.
class TFakeTray : public ITrayIcon
{
public:
    bool Available() const override { return Present; }
    bool Shown() const override { return IconShown; }
    void SetShown(bool shown) override { IconShown = shown; }

    bool Present = true;
    bool IconShown = true;
};

// The main window's place, state and tray as the commands see them.
class TFakeWindow : public TFakeMainWindow
{
public:
    QRect Bounds() const override { return Rect; }
    void SetBounds(const QRect& bounds) override { Rect = bounds; }
    TWindowShowState ShowState() const override { return State; }
    void SetShowState(TWindowShowState state) override { State = state; }
    void HideWindow() override { Hidden = true; }
    // Only a minimised window becomes normal here; a maximised one keeps its state, which the
    // check at the end of the window state test depends on.
    void BringToFront() override
    {
        ++Raised;
        Hidden = false;
        if (State == TWindowShowState::Minimized)
            State = TWindowShowState::Normal;
    }
    // Null means that there is no tray at all, which the commands must tell from a tray whose icon
    // is merely hidden. The fake does not own the tray it points to.
    ITrayIcon* TrayIcon() override { return Tray; }

    QRect Rect{100, 100, 900, 600};
    TWindowShowState State = TWindowShowState::Normal;
    bool Hidden = false;
    int Raised = 0;
    ITrayIcon* Tray = nullptr;
};

// Runs the window commands against a window that only remembers what it was told, while pages,
// tabs, documents and registry storage remain those of DocumentsTest. Tests send events with View
// and then read Window, its Flags, or the dialogs that were shown.
class WindowCommandsTest : public DocumentsTest
{
protected:
    WindowCommandsTest()
    {
        // The panel that carries the pages is also the one in which the logo is placed, so the
        // logo test can resize Container and read the position.
        Window.Panel = &Container;
        Window.Flags().FirstActivation = false;
        // The dispatcher takes its services when it is built, so the fake window can only be put
        // in by building a new one. The other services are kept as the fixture made them.
        TDispatchServices services = Fakes.Services();
        services.MainWindow = &Window;
        services.Pages = &Pages;
        D = std::make_unique<TOvEventHandler>(services);
        // The assignment above destroyed the earlier dispatcher, which the pages may still point
        // to, so they are given the new one at once.
        Pages.SetDispatcher(D.get());
        // Bounds are stored only while this preference is on; the test that needs it off changes
        // it row by row.
        GeneralPrefs->SaveGUIpos = true;
    }

    int View(TEventId id, TViewArgs args = {}) { return D->HandleViewEvent(nullptr, id, args); }
    TMainWindowFlags& Flags() { return Window.Flags(); }

    // Takes every page away, as if the program had started again.
    void CloseAllPages()
    {
        while (Pages.Count() > 0) {
            // The tag is read before anything is removed, as both calls need it. The first page is
            // taken each time until none is left, so shifting positions do not matter.
            const int tag = Pages.GetPageTagAt(0);
            Tabs.DeleteTab(tag);
            Pages.RemovePage(tag);
        }
        // Deferred deletions wait for an event loop, which does not run here. Flushing them by
        // hand makes sure that no editor of an earlier row is still alive in the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<QString> TaskCaptions() const
    {
        std::vector<QString> captions;
        for (const auto& shown : Dialogs.Shown())
            if (shown.Kind == TFakeDialogService::dkTask)
                captions.push_back(shown.Task.Caption);
        return captions;
    }
    // Messages are counted apart from the questions: a save that fails reports by message box,
    // while the choice of what to save is a task dialog.
    int MessageBoxes() const
    {
        return int(std::count_if(Dialogs.Shown().begin(), Dialogs.Shown().end(),
                                 [](const auto& shown) { return shown.Kind == TFakeDialogService::dkMessage; }));
    }

    TFakeWindow Window;
};

// Deletes the whole key and not just its values, because restoring tells a missing key from one
// that lacks the bounds.
void ForgetBounds()
{
    TRegistry registry;
    registry.DeleteKey(kProductKey + QStringLiteral("Dimensions"));
}

// Reads through the same handler that the program uses. The variables start at zero, and a row
// where nothing was stored is expected to come back as all zeros.
QRect StoredBounds()
{
    TRegistryHandler registry;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    registry.LoadWindowBounds(left, top, width, height);
    return {left, top, width, height};
}

} // namespace

// ---------------------------------------------------------------------------
// Bounds

TEST_F(WindowCommandsTest, BoundsAreRestoredFromTheStoreWithTheirDefaults)
{
    struct TRow
    {
        const char* Name;
        std::function<void(TRegistryHandler&)> Store;
        QRect Expected;
    };
    // No key gives 781 by 495, a key without bounds 800 by 480. A stored zero is judged by its
    // company: with a width of 0, left and top become 50 and the width 781, but with a width of
    // 700 the same 0, 0 is a real corner. A height of 0 alone becomes 495 and leaves the rest as
    // stored.
    const TRow rows[] = {
        {"nothing ever stored", [](TRegistryHandler&) {}, {50, 50, 781, 495}},
        {"the key without the values", [](TRegistryHandler& r) { r.SaveCompletionPopupSize(200, 200); },
         {50, 50, 800, 480}},
        {"left, top and width stored as 0", [](TRegistryHandler& r) { r.SaveWindowBounds(0, 0, 0, 300); },
         {50, 50, 781, 300}},
        {"at the screen's corner", [](TRegistryHandler& r) { r.SaveWindowBounds(0, 0, 700, 500); },
         {0, 0, 700, 500}},
        {"stored", [](TRegistryHandler& r) { r.SaveWindowBounds(10, 20, 1024, 0); }, {10, 20, 1024, 495}},
    };
    for (const TRow& row : rows) {
        ForgetBounds();
        {
            // The handler lives only in this block, so it has let go of the store before the
            // command reads it.
            TRegistryHandler registry;
            row.Store(registry);
        }
        // Emptied so that the expected bounds can only have come from this restore and not from
        // the row before.
        Window.Rect = {};
        EXPECT_EQ(View(evRestoreWindowBounds), 0) << row.Name;
        EXPECT_EQ(Window.Rect, row.Expected) << row.Name;
    }
}

TEST_F(WindowCommandsTest, BoundsAreStoredOnlyFromANormalWindowAndNeverTooSmall)
{
    struct TRow
    {
        const char* Name;
        TWindowShowState State;
        bool SaveGUIpos;
        QRect Window;
        QRect Stored; // as read back; nothing stored reads the defaults
    };
    const QRect nothing(0, 0, 0, 0);
    // The smallest size stored is 640 by 222: a window of 500 by 100 at 30, 40 keeps its place and
    // is stored as 640 by 222. A left of -5 stays as it is, since only the size is limited. The
    // last three rows must write nothing at all.
    const TRow rows[] = {
        {"normal", TWindowShowState::Normal, true, {30, 40, 1000, 700}, {30, 40, 1000, 700}},
        {"narrow and low", TWindowShowState::Normal, true, {30, 40, 500, 100}, {30, 40, 640, 222}},
        {"exactly the smallest", TWindowShowState::Normal, true, {-5, 0, 640, 222}, {-5, 0, 640, 222}},
        {"maximised", TWindowShowState::Maximized, true, {0, 0, 1920, 1080}, nothing},
        {"minimised", TWindowShowState::Minimized, true, {30, 40, 1000, 700}, nothing},
        {"the preference off", TWindowShowState::Normal, false, {30, 40, 1000, 700}, nothing},
    };
    for (const TRow& row : rows) {
        // Without this, a row that should store nothing would read back the bounds of an earlier
        // one.
        ForgetBounds();
        GeneralPrefs->SaveGUIpos = row.SaveGUIpos;
        Window.State = row.State;
        Window.Rect = row.Window;
        EXPECT_EQ(View(evSaveWindowBounds), 0) << row.Name;
        EXPECT_EQ(StoredBounds(), row.Stored) << row.Name;
    }

    // What is stored comes back.
    GeneralPrefs->SaveGUIpos = true;
    Window.State = TWindowShowState::Normal;
    Window.Rect = {123, 45, 1111, 777};
    View(evSaveWindowBounds);
    Window.Rect = {};
    View(evRestoreWindowBounds);
    EXPECT_EQ(Window.Rect, QRect(123, 45, 1111, 777));
}

// ---------------------------------------------------------------------------
// Window state

TEST_F(WindowCommandsTest, WindowStateCommandsSetTheStateFlagsAndTheTrayItem)
{
    QWidget owner;
    TBarManager bars(&owner);
    // The item begins disabled, as for a window in its normal state; Restore is of use only from
    // another state.
    bars.AddItem({.Name = "RestoreTrayItem", .Caption = "&Restore", .Flags = bfDisabled});
    Window.BarsOf = &bars;
    TFakeTray tray;

    // One command, the state before it and all that must hold after it. Hidden is compared with
    // both the window and the MinimizedToTray flag, as the two must agree.
    struct TRow
    {
        const char* Name;
        TEventId Id;
        TViewArgs Args;
        TWindowShowState Before;
        bool HidePreference; // HideTaskbarIcon_CloseToTray
        bool Tray; // a notification area with the icon shown
        TWindowShowState After;
        bool Normal, Maximized, Minimized;
        bool Hidden;
        bool RestoreItem;
    };
    using S = TWindowShowState;
    // Minimising hides the window if the preference is on or I1 is 1, and then only with a tray.
    // So the row without a tray has both reasons to hide and still expects Hidden false.
    const TRow rows[] = {
        {"maximise", evMaximize, {}, S::Normal, false, true, S::Maximized, false, true, false, false, true},
        {"restore", evRestoreWindow, {}, S::Maximized, false, true, S::Normal, true, false, false, false, false},
        {"minimise", evMinimize, {}, S::Normal, false, true, S::Minimized, false, false, true, false, true},
        {"minimise hiding the task-bar entry", evMinimize, {}, S::Normal, true, true, S::Minimized, false, false,
         true, true, true},
        {"minimise to the tray", evMinimize, {.I1 = 1}, S::Maximized, false, true, S::Minimized, false, false, true,
         true, true},
        // Nothing could bring a hidden window back.
        {"minimise to the tray without a tray", evMinimize, {.I1 = 1}, S::Normal, true, false, S::Minimized, false,
         false, true, false, true},
        {"to the front from the tray", evBringToFront, {}, S::Minimized, false, true, S::Normal, true, false, false,
         false, false},
    };
    for (const TRow& row : rows) {
        Window.State = row.Before;
        // Only the row that brings the window to the front begins in the tray; the others start
        // visible, so a hidden window afterwards is the command's doing.
        Window.Hidden = row.Id == evBringToFront;
        Flags().MinimizedToTray = row.Id == evBringToFront;
        GeneralPrefs->HideTaskbarIcon_CloseToTray = row.HidePreference;
        Window.Tray = row.Tray ? &tray : nullptr;
        // Set to the opposite of what is expected, so the check passes only if the command really
        // changed the item.
        bars.SetEnabled(QStringLiteral("RestoreTrayItem"), !row.RestoreItem);

        EXPECT_EQ(View(row.Id, row.Args), 0) << row.Name;
        EXPECT_EQ(Window.State, row.After) << row.Name;
        EXPECT_EQ(Flags().StateNormal, row.Normal) << row.Name;
        EXPECT_EQ(Flags().StateMaximized, row.Maximized) << row.Name;
        EXPECT_EQ(Flags().StateMinimized, row.Minimized) << row.Name;
        EXPECT_EQ(Window.Hidden, row.Hidden) << row.Name;
        EXPECT_EQ(Flags().MinimizedToTray, row.Hidden) << row.Name;
        EXPECT_EQ(bars.IsEnabled(QStringLiteral("RestoreTrayItem")), row.RestoreItem) << row.Name;
    }

    // A maximised window comes to the front maximised.
    Window.State = S::Maximized;
    View(evBringToFront);
    EXPECT_TRUE(Flags().StateMaximized);
    EXPECT_FALSE(Flags().StateNormal);
    // The bars are local and die before the window does, so the pointer to them is taken back
    // first.
    Window.BarsOf = nullptr;
}

TEST_F(WindowCommandsTest, TheTrayIconFollowsItsArgumentsAndNeverLeavesTheWindowHiddenWithoutIt)
{
    TFakeTray tray;
    Window.Tray = &tray;
    struct TRow
    {
        const char* Name;
        TViewArgs Args;
        bool Available;
        bool Before;
        bool After;
    };
    // With I1 set, I2 says whether the icon shows; without I1 the call toggles, so the same empty
    // arguments give opposite results in the two middle rows. Where no notification area is
    // available, a request to show the icon has no effect.
    const TRow rows[] = {
        {"shown", {.I1 = 1, .I2 = 1}, true, false, true},
        {"removed", {.I1 = 1, .I2 = 0}, true, true, false},
        {"toggled on", {}, true, false, true},
        {"toggled off", {}, true, true, false},
        {"no notification area", {.I1 = 1, .I2 = 1}, false, false, false},
    };
    for (const TRow& row : rows) {
        tray.Present = row.Available;
        tray.IconShown = row.Before;
        EXPECT_EQ(View(evUpdateTrayIcon, row.Args), 0) << row.Name;
        EXPECT_EQ(tray.IconShown, row.After) << row.Name;
    }

    // The icon goes while the window sits in the tray: the window comes back.
    tray.Present = true;
    tray.IconShown = true;
    // I1 = 1 sends the window to the tray whatever the preference says, which sets up the one
    // state in which removing the icon would strand it.
    View(evMinimize, {.I1 = 1});
    ASSERT_TRUE(Window.Hidden);
    // The icon was the only way back to the window, so removing it must also show the window and
    // clear the flag.
    View(evUpdateTrayIcon, {.I1 = 1, .I2 = 0});
    EXPECT_FALSE(Window.Hidden);
    EXPECT_FALSE(Flags().MinimizedToTray);

    // Without a tray at all nothing happens.
    Window.Tray = nullptr;
    EXPECT_EQ(View(evUpdateTrayIcon, {.I1 = 1, .I2 = 1}), 0);
}

TEST_F(WindowCommandsTest, TheLogoSitsCentredAcrossWithItsFootAtTheMiddle)
{
    QLabel logo(&Container);
    logo.setObjectName(QStringLiteral("EmbededCompanyLogo"));
    struct TRow
    {
        QSize Panel;
        QSize Logo;
        QPoint At;
    };
    // Across, the spare width is halved: (800 - 100) / 2 = 350. Down, the logo's foot sits at half
    // the height: 400 / 2 - 30 = 170. In the odd row 399 / 2 gives 199, and 199 - 31 = 168. A logo
    // larger than the panel gets negative positions and is not held at 0.
    const TRow rows[] = {
        {{800, 400}, {100, 30}, {350, 170}},
        {{801, 399}, {101, 31}, {350, 168}}, // halves of odd sizes drop the half
        {{100, 40}, {201, 60}, {-50, -40}}, // larger than the panel
    };
    for (const TRow& row : rows) {
        Container.resize(row.Panel);
        logo.resize(row.Logo);
        EXPECT_EQ(View(evPlaceLogo), 0);
        EXPECT_EQ(logo.pos(), row.At) << row.Panel.width() << "x" << row.Panel.height();
    }
}

// ---------------------------------------------------------------------------
// Tabs

TEST_F(WindowCommandsTest, CtrlTabSwitchesPagesRoundTheStripOnlyFromAnEditor)
{
    // The result 2 says that the key was not used, so it can still go to whatever has the focus; 0
    // says that it was taken.
    EXPECT_EQ(View(evNextTab), 2); // no page

    const QString a = WriteFile(QStringLiteral("a.txt"), "a");
    const QString b = WriteFile(QStringLiteral("b.txt"), "b");
    const QString c = WriteFile(QStringLiteral("c.txt"), "c");
    ASSERT_EQ(Open(a), 0);
    const int first = CurrentTag();
    // One page: the key is used up and the page stays.
    Widget(Main())->setFocus();
    // The command depends on where the focus is, so the test makes sure that the editor really has
    // it before relying on the result.
    ASSERT_TRUE(Widget(Main())->hasFocus());
    EXPECT_EQ(View(evNextTab), 0);
    EXPECT_EQ(CurrentTag(), first);

    ASSERT_EQ(Open(b), 0);
    ASSERT_EQ(Open(c), 0);
    // The order of the strip is read from the bar, and the rows name positions in it, not tags.
    const QList<int> tags = BarTags();
    ASSERT_EQ(tags.size(), 3);
    Spy(evFocusEditor);

    struct TRow
    {
        const char* Name;
        TEventId Id;
        int From; // position in the strip
        bool FocusInEditor;
        int Result;
        int To;
    };
    // With three tabs, going on from position 2 leads to 0 and back from 0 leads to 2. The last
    // row starts in the middle, where a move would be possible either way, so only the focus can
    // be what prevents it.
    const TRow rows[] = {
        {"next", evNextTab, 0, true, 0, 1},
        {"next from the last goes round", evNextTab, 2, true, 0, 0},
        {"previous", evPreviousTab, 2, true, 0, 1},
        {"previous from the first goes round", evPreviousTab, 0, true, 0, 2},
        {"the focus in a dock panel", evNextTab, 1, false, 2, 1},
    };
    // Any widget outside the editor will do to stand for a dock panel; it has to be shown before
    // it can take the focus.
    QLineEdit panel(&Container);
    panel.show();
    for (const TRow& row : rows) {
        // The page is changed before the focus is set and the record cleared, so events from this
        // set-up are not taken for those of the command.
        BringPageToFront(*D, tags[row.From]);
        if (row.FocusInEditor)
            Widget(Main())->setFocus();
        else
            panel.setFocus();
        ClearCalls();
        EXPECT_EQ(View(row.Id), row.Result) << row.Name;
        EXPECT_EQ(CurrentTag(), tags[row.To]) << row.Name;
        EXPECT_EQ(Bar.currentIndex(), row.To) << row.Name;
        // The focus goes to the new page's editor as the last step, and that is what lets the next
        // press of the key work. A key that was not taken must send none of the spied events.
        if (row.Result == 0)
            EXPECT_EQ(CalledIds().back(), evFocusEditor) << row.Name;
        else
            EXPECT_TRUE(Calls().empty()) << row.Name;
    }
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(WindowCommandsTest, TheCloseQuestionAsksAboutTheModifiedDocuments)
{
    // The longest name the file system takes: a save cannot make its
    // temporary file beside it, so it fails whoever runs the test.
    const QString failing = QString(255, u'n');
    // The defaults describe a changed, writable document, so {a} alone is the usual case and rows
    // spell out only what differs.
    struct TDocument
    {
        QString Name; // empty: a new ANSI document
        bool Modified = true;
        bool ReadOnly = false;
    };
    struct TRow
    {
        const char* Name;
        std::vector<TDocument> Documents;
        // Positions of the buttons. In the question for one document 0 is yes, 1 no and 2 cancel;
        // in the one for several 0 saves all, 1 saves none, 2 asks for each and 3 cancels.
        std::vector<int> Answers; // the question dialogs' answers, in order
        int Result;
        std::vector<QString> Questions; // the questions' captions, in order
        QStringList Saved; // the documents written to disk
        int MessageBoxes = 0;
    };
    const QString closing = QStringLiteral("Closing Application...");
    const QString single = QStringLiteral("Modified Documents");
    const QString a = QStringLiteral("a.txt");
    const QString b = QStringLiteral("b.txt");
    const QString c = QStringLiteral("c.txt");
    // A result of 0 lets the window close and 2 keeps it. The answers {2, 0, 1, 0} choose one by
    // one, then say yes to a, no to b and yes to c, so a and c are written. With {2, 0, 2} a is
    // already saved when b is cancelled, and it stays saved though the window remains; c is never
    // asked about.
    const std::vector<TRow> rows = {
        {"nothing modified", {{a, false}, {b, false}}, {}, 0, {}, {}},
        {"one: yes", {{a}}, {0}, 0, {single}, {a}},
        {"one: no", {{a}}, {1}, 0, {single}, {}},
        {"one: cancel", {{a}}, {2}, 2, {single}, {}},
        {"one: the question closed", {{a}}, {TaskDialogDismissed}, 2, {single}, {}},
        {"one: yes, and the save fails", {{failing}}, {0}, 2, {single}, {}, 1},
        {"one modified among others", {{a, false}, {b}, {c, false}}, {0}, 0, {single}, {b}},
        {"one new ANSI document: no", {{QString()}}, {1}, 0, {single}, {}},
        {"several: save all", {{a}, {b}}, {0}, 0, {closing}, {a, b}},
        {"several: save all, one save fails", {{a}, {failing}}, {0}, 2, {closing}, {a}, 1},
        {"several: save all passes a read-only editor by", {{a}, {b, true, true}}, {0}, 2, {closing}, {a}, 1},
        {"several: don't save", {{a}, {b}}, {1}, 0, {closing}, {}},
        {"several: choose, each asked in page order", {{a}, {b}, {c}}, {2, 0, 1, 0}, 0,
         {closing, single, single, single}, {a, c}},
        {"several: choose stops at the first cancel", {{a}, {b}, {c}}, {2, 0, 2}, 2, {closing, single, single},
         {a}},
        {"several: choose, and a save fails", {{failing}, {b}}, {2, 0}, 2, {closing, single}, {}, 1},
        {"several: cancel", {{a}, {b}}, {3}, 2, {closing}, {}},
        {"several: the question closed", {{a}, {b}}, {TaskDialogDismissed}, 2, {closing}, {}},
    };

    for (const TRow& row : rows) {
        // Clears pages, dialogs and flags of the row before: a close that went ahead has left
        // Closing set and the window hidden.
        CloseAllPages();
        Dialogs.Clear();
        Flags().Closing = false;
        Window.Hidden = false;
        std::vector<QPointer<QWidget>> editors;
        for (const TDocument& document : row.Documents) {
            if (document.Name.isEmpty()) {
                NewDocument(pkAnsi);
            } else {
                ASSERT_EQ(Open(WriteFile(document.Name, "text")), 0) << row.Name;
            }
            if (document.Modified)
                Type(QStringLiteral(" changed"));
            // Set after typing, so that a document can be both changed and read-only, which is the
            // case that saving all has to pass by.
            Main()->Memo().SetReadOnly(document.ReadOnly);
            // Held by QPointer, which turns null if the widget is destroyed, so an editor lost
            // during the close is met as null and not as a dangling pointer.
            editors.push_back(Widget(Main()));
        }
        for (int answer : row.Answers)
            Dialogs.QueueTaskAnswer(answer);

        EXPECT_EQ(View(evMainFormCloseQuery), row.Result) << row.Name;
        EXPECT_EQ(TaskCaptions(), row.Questions) << row.Name;
        EXPECT_EQ(MessageBoxes(), row.MessageBoxes) << row.Name;
        // Answers left over would mean that fewer questions were asked than the row says.
        EXPECT_EQ(Dialogs.Pending(), 0u) << row.Name;
        for (size_t i = 0; i < row.Documents.size(); ++i) {
            const TDocument& document = row.Documents[i];
            if (document.Name.isEmpty())
                continue;
            const bool saved = row.Saved.contains(document.Name);
            // The file on disk tells whether a save took place: "text" with " changed" typed after
            // it, or still the first text alone.
            EXPECT_EQ(ReadFile(Folders().Path(document.Name)), saved ? "text changed" : "text")
                << row.Name << ": " << document.Name.left(20).toStdString();
            // Whatever was not saved is still there to be saved.
            TBrnCustomMemo* editor = MemoOf(editors[i]);
            ASSERT_NE(editor, nullptr) << row.Name;
            // The mark may go only with a successful save. Answering no, or a save that fails,
            // leaves the document modified.
            EXPECT_EQ(DocumentModified(*editor), document.Modified && !saved) << row.Name;
        }
        // Pages are not destroyed by this question, even when the close goes ahead; only the
        // current page is let go, as checked below.
        EXPECT_EQ(Pages.Count(), int(row.Documents.size())) << row.Name;
        // Only a close that goes ahead hides the window and lets the pages go.
        EXPECT_EQ(Flags().Closing, row.Result == 0) << row.Name;
        EXPECT_EQ(Window.Hidden, row.Result == 0) << row.Name;
        EXPECT_EQ(Pages.CurrentPage() == nullptr, row.Result == 0) << row.Name;
    }
}

// Enter on a save question keeps the text: saving is the default, whatever
// the default button of the other questions; and each names its documents.
TEST_F(WindowCommandsTest, TheSaveQuestionsDefaultToSavingAndNameTheirDocuments)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), "text");
    const QString b = WriteFile(QStringLiteral("b.txt"), "text");
    ASSERT_EQ(Open(a), 0);
    Type(QStringLiteral(" changed"));
    NewDocument(pkUnicode);
    // Taken before typing, because the display name later carries the mark of a changed document
    // while the question uses the plain name.
    const QString untitled = Main()->DefaultName;
    Type(QStringLiteral("new"));
    // The preference points at button 1, which in these questions would not save. The checks below
    // therefore show that the save questions do not go by it.
    ASSERT_EQ(GeneralPrefs->DefaultTaskButton, 1);

    Dialogs.QueueTaskAnswer(3); // Cancel
    EXPECT_EQ(View(evMainFormCloseQuery), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // A reference into the list of shown dialogs, so it must not be used after the list is cleared
    // below.
    const TTaskDialogRequest& all = Dialogs.Shown()[0].Task;
    EXPECT_EQ(all.Buttons.value(all.DefaultButton), QStringLiteral("Save All"));
    EXPECT_TRUE(all.Content.contains(a)) << all.Content.toStdString();
    EXPECT_TRUE(all.Content.contains(untitled)) << all.Content.toStdString();
    EXPECT_TRUE(all.Content.startsWith(QStringLiteral("Some of your documents have been modified.")));

    Dialogs.Clear();
    ASSERT_EQ(Open(b), 0);
    Type(QStringLiteral(" changed"));
    // Cancel is button 2 here and was 3 above, because the question about several documents has
    // one button more.
    Dialogs.QueueTaskAnswer(2); // Cancel
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    const TTaskDialogRequest& one = Dialogs.Shown()[0].Task;
    EXPECT_EQ(one.Buttons.value(one.DefaultButton), QStringLiteral("Yes"));
    EXPECT_TRUE(one.Content.contains(b)) << one.Content.toStdString();
    // The first document is still modified as well, but closing one page asks about that page
    // alone.
    EXPECT_FALSE(one.Content.contains(a));
}

TEST_F(WindowCommandsTest, CloseToTrayAndABusyProjectKeepEverythingUnlessTheSessionEnds)
{
    TFakeTray tray;
    struct TRow
    {
        const char* Name;
        bool CloseToTray;
        bool ExitFromTray;
        bool SystemShutdown;
        bool ProjectLoading;
        bool Parsing;
        ITrayIcon* Tray;
        bool Asked;
        int Result;
        bool Minimized;
        bool Hidden;
    };
    // The tray is tried first, then the busy project, then the question. The exit from the tray
    // menu and the end of the session both skip the tray, and the end of the session skips the
    // busy check too, so its rows are asked and close with 0. The last row meets both obstacles
    // and ends up in the tray.
    const TRow rows[] = {
        {"to the tray", true, false, false, false, false, &tray, false, 2, true, true},
        // Nothing would bring the window back from a tray that is not there,
        // and nothing else would end the program: closing closes.
        {"to the tray without one", true, false, false, false, false, nullptr, true, 0, false, true},
        {"the tray menu's exit", true, true, false, false, false, &tray, true, 0, false, true},
        {"the session ends", true, false, true, false, false, &tray, true, 0, false, true},
        {"a project loads", false, false, false, true, false, nullptr, false, 2, false, false},
        {"a document is parsed", false, false, false, false, true, nullptr, false, 2, false, false},
        {"a project loads as the session ends", false, false, true, true, false, nullptr, true, 0, false, true},
        {"to the tray before the busy project", true, false, false, true, false, &tray, false, 2, true, true},
    };
    const QString path = WriteFile(QStringLiteral("kept.txt"), "text");
    ASSERT_EQ(Open(path), 0);
    Type(QStringLiteral(" changed"));
    for (const TRow& row : rows) {
        Dialogs.Clear();
        Window.State = TWindowShowState::Normal;
        Window.Hidden = false;
        Window.Tray = row.Tray;
        GeneralPrefs->CloseToTray = row.CloseToTray;
        // A fresh set of flags drops Closing and the window state flags left by the row before;
        // the two that matter to the row are then set on top.
        Flags() = TMainWindowFlags();
        Flags().FirstActivation = false;
        Flags().ExitFromTray = row.ExitFromTray;
        Flags().SystemShutdown = row.SystemShutdown;
        D->State().ProjectLoading = row.ProjectLoading;
        D->State().Parsing = row.Parsing;
        // No leaves the document modified, so the same one serves all the rows. A row that asks
        // nothing leaves its answer over, but as each row queues the same one, it cannot alter a
        // later result.
        Dialogs.QueueTaskAnswer(1); // "No" when asked

        EXPECT_EQ(View(evMainFormCloseQuery), row.Result) << row.Name;
        EXPECT_EQ(Dialogs.Shown().size(), row.Asked ? 1u : 0u) << row.Name;
        EXPECT_EQ(Window.State == TWindowShowState::Minimized, row.Minimized) << row.Name;
        EXPECT_EQ(Window.Hidden, row.Hidden) << row.Name;
        // A close that is refused without a question must leave everything as it was: the page,
        // the unsaved change and the flag.
        if (!row.Asked) {
            EXPECT_EQ(Pages.Count(), 1) << row.Name;
            EXPECT_TRUE(DocumentModified(*Main())) << row.Name;
            EXPECT_FALSE(Flags().Closing) << row.Name;
        }
        // A close that went ahead leaves no current page, though the page still exists, so it is
        // selected again before the next row.
        if (row.Result == 0) // the pages let go of for the next row
            Pages.SelectPageByTag(Pages.GetPageTagAt(0));
    }
    D->State().ProjectLoading = false;
    D->State().Parsing = false;
}

TEST_F(WindowCommandsTest, ACloseQuestionAskedWhileOneIsOpenKeepsTheWindow)
{
    ASSERT_EQ(Open(WriteFile(QStringLiteral("a.txt"), "text")), 0);
    Type(QStringLiteral(" changed"));
    int nested = -1;
    // The session ends while the question waits for its answer.
    D->Commands().ReplaceMain(evQuerySaveDocument, [&](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        Flags().SystemShutdown = true;
        nested = d.HandleViewEvent(nullptr, evMainFormCloseQuery);
        return 0;
    });
    EXPECT_EQ(View(evMainFormCloseQuery), 0);
    // The inner request is refused with 2, while the outer one goes on to its own answer and
    // closes.
    EXPECT_EQ(nested, 2);
    // The next close asks again.
    nested = -1;
    // The first close went ahead and set this. The command answers 0 without saving, so the
    // document is still modified and there is something to ask about. Getting 2 again shows that
    // the question was asked anew and its guard had been lifted in between.
    Flags().Closing = false;
    EXPECT_EQ(View(evMainFormCloseQuery), 0);
    EXPECT_EQ(nested, 2);
}

TEST_F(WindowCommandsTest, TheCloseStoresTheBoundsThenShutsDownWithNoTimerLeft)
{
    // Both commands are replaced by recorders, so neither the stored bounds nor the real shutdown
    // is touched, and the list holds the order together with the state at each step.
    std::vector<std::pair<TEventId, bool>> order; // and whether shutdown had begun
    QObject sender;
    std::vector<QObject*> senders;
    D->Commands().ReplaceView(evSaveWindowBounds, [&](TOvEventHandler& d, QObject* s, TEventId id, TViewArgs&) {
        order.emplace_back(id, d.State().ShuttingDown);
        senders.push_back(s);
        return 0;
    });
    D->Commands().ReplaceMain(evShutdown, [&](TOvEventHandler& d, QObject* s, TEventId id, TMainArgs&) {
        order.emplace_back(id, d.State().ShuttingDown);
        senders.push_back(s);
        return 0;
    });
    EXPECT_EQ(D->HandleViewEvent(&sender, evMainFormClose), 0);
    // ShuttingDown is already true when the bounds are stored, so the flag is set before the first
    // of the two steps.
    EXPECT_EQ(order, (std::vector<std::pair<TEventId, bool>>{{evSaveWindowBounds, true}, {evShutdown, true}}));
    // The sender of the close is handed on to both commands unchanged.
    EXPECT_EQ(senders, (std::vector<QObject*>{&sender, &sender}));
    // After the close a new timer is refused, so nothing can fire into parts that are being taken
    // down.
    EXPECT_FALSE(D->RequestTimer(TDispatcherTimer::Focus, 10));

    // Bounds that cannot be stored do not keep the preferences and the
    // temporary files from shutdown.
    order.clear();
    // This version throws before recording anything. The list must then hold evShutdown alone,
    // which shows that the exception was caught between the two steps and did not end the close.
    D->Commands().ReplaceView(evSaveWindowBounds, [](TOvEventHandler&, QObject*, TEventId, TViewArgs&) -> int {
        throw std::runtime_error("no store");
    });
    D->HandleViewEvent(nullptr, evMainFormClose);
    EXPECT_EQ(order, (std::vector<std::pair<TEventId, bool>>{{evShutdown, true}}));
}
