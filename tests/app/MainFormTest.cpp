/*
 * Drives the main window through start-up, activation, closing, session end, requests, drops and
 * stay-on-top, and compares the events it sends with the expected ones in order. Tests usually
 * clear Events just before the step they examine, so the lists hold only what that step sent.
 * Where a plain answer is not enough, a test replaces the spy itself, and that event then shows in
 * Events only if the replacement records it. The status panel and clipboard tests make no window
 * and check plain functions by their results.
 */
#include "MainFormFixture.h"

#include "app/commands/Commands.h"

#include "app/mainwindow/ClipboardCapture.h"
#include "app/mainwindow/SessionEnd.h"
#include "app/shared/StatusPanelEdges.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/PreferencesHandlerU.h"

#include <QDialog>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QUrl>

#include <stdexcept>

using enum TEventId;

namespace {

// Stands in for the desktop session and only counts the cancels. The count is not reset between
// calls, so a later check sees the earlier ones too.
class TFakeSession : public ISessionEnd
{
public:
    bool AllowsInteraction() override { return Interaction; }
    void Cancel() override { ++Cancels; }
    bool Interaction = true;
    int Cancels = 0;
};

// The order is part of the check. The creation test also reads entries 1, 2 and 3 by index, so a
// change of order here has to be carried over there.
const std::vector<TEventId> kCreationEvents = {evLoadToolbarLayout,    evUpdateTrayIcon,      evApplyLayoutStyle,
                                               evRestoreWindowBounds,  evHookSpellChecker,    evLoadResourceLibrary,
                                               evSetNewMenuIcons,      evFillSyntaxMenu,      evApplyTheme};

} // namespace

TEST_F(MainFormTest, CreationSendsTheStartUpEventsInOrderAndMakesNoPage)
{
    // The file name is given to show that creation leaves it alone: no open event is expected
    // until the window is activated.
    TBrnMainForm& form = Make({QStringLiteral("a.txt")});
    EXPECT_TRUE(form.CreationFinished());
    EXPECT_EQ(Ids(), kCreationEvents);
    EXPECT_EQ(Events[1].I1, 1);
    // Without preferences the expected value is 0, the same as with the tray icon turned off.
    EXPECT_EQ(Events[1].I2, GeneralPrefs && GeneralPrefs->ShowTrayIcon ? 1 : 0);
    EXPECT_EQ(Events[2].Sender, &form);
    EXPECT_EQ(Events[3].Sender, &form);
    EXPECT_EQ(Pages.Count(), 0);
    EXPECT_TRUE(Link.Flags().FirstActivation);
    EXPECT_EQ(Tabs.TabSet(), form.oTabSet);
    EXPECT_EQ(form.objectName(), u"TBrnMainForm");
    EXPECT_EQ(form.windowTitle(), u"Orvanta - { Document1 }");
    // The logo lies under the pages, not among them.
    EXPECT_EQ(form.EmbededCompanyLogo->parentWidget(), form.TopPanel);
    EXPECT_EQ(form.TopPanel->indexOf(form.EmbededCompanyLogo), -1);
    EXPECT_TRUE(form.dxBottomDockSite->isHidden());
    EXPECT_TRUE(form.HelpFile.endsWith(QStringLiteral("HelpFiles/index.html")));
}

TEST_F(MainFormTest, FirstActivationOpensTheCommandLineFiles)
{
    struct TRow
    {
        QStringList Arguments;
        int OpenResult;
        // The events expected between evUpdateFileMenu and the tail that the rows share.
        std::vector<TEventId> Opens;
        QString S; // evOpenFile's file
        QStringList List; // evOpenFiles's files
    };
    const QString a = QStringLiteral("a.txt");
    const QString b = QStringLiteral("/x/b c.txt");
    // With "-f" and a.txt the switch is dropped, one name is left, and evOpenFile gets it. With
    // "-F" both strings count as names, so evOpenFiles gets a list of two.
    const TRow rows[] = {
        {{}, 0, {evNewDocument}, {}, {}},
        {{a}, 0, {evOpenFile}, a, {}},
        {{QStringLiteral("-f"), a}, 0, {evOpenFile}, a, {}},
        // Only the switch as the file associations write it is skipped.
        {{QStringLiteral("-F"), a}, 0, {evOpenFiles}, {}, {QStringLiteral("-F"), a}},
        {{a, b}, 0, {evOpenFiles}, {}, {a, b}},
        // An open that fails leaves a new document.
        {{a}, 2, {evOpenFile, evNewDocument}, a, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Arguments.join(u' ').toStdString());
        Form.reset();
        // The previous row's activation cleared FirstActivation; resetting the flags keeps that
        // from carrying over into this row.
        Link.Flags() = {};
        // Answers stay stored between rows, so this is set for every row, 0 included. The 2 in the
        // last row is what makes the open count as failed.
        Answer(evOpenFile, row.OpenResult);
        TBrnMainForm& form = Make(row.Arguments);
        Events.clear();
        Activate();

        // For the last row this gives eight events: the menu update, the failed open, the new
        // document, and the five that follow in the other rows as well.
        std::vector<TEventId> expected = {evUpdateFileMenu};
        expected.insert(expected.end(), row.Opens.begin(), row.Opens.end());
        expected.insert(expected.end(),
                        {evLoadExtensionsDeferred, evDeferEvent, evCreateCaptureFrame, evShowFontSelector, evFocusEditor});
        EXPECT_EQ(Ids(), expected);
        for (const TEvent& event : Events) {
            if (event.Id == evOpenFile) {
                EXPECT_EQ(event.S, row.S);
            }
            if (event.Id == evOpenFiles) {
                EXPECT_EQ(event.List, row.List);
            }
            if (event.Id == evNewDocument) {
                EXPECT_EQ(event.Sender, form.TopPanel);
                EXPECT_EQ(event.I2, 1);
            }
            // The deferred event travels as a number in J3. evToggleSeparatorPanel itself is not
            // expected in the list, only the request to send it later.
            if (event.Id == evDeferEvent) {
                EXPECT_EQ(event.J1, 100);
                EXPECT_EQ(event.J2, 1);
                EXPECT_EQ(event.J3, int(evToggleSeparatorPanel));
            }
        }
        EXPECT_FALSE(Link.Flags().FirstActivation);
        EXPECT_FALSE(Starting);
    }
}

TEST_F(MainFormTest, LaterActivationsOpenNothingAndCheckTheFiles)
{
    Make();
    // Uses up the first activation, so that the one further down counts as a later one.
    Activate();
    // The recorded evNewDocument creates no page, so the tab is put in by hand.
    Tabs.InsertTab(Form->TopPanel, QStringLiteral("Document1"), pkUnicode);
    Events.clear();
    Activate();
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evShowFontSelector, evCheckFileChangedDeferred, evFocusEditor}));
    EXPECT_EQ(Events[0].I1, 0);
}

TEST_F(MainFormTest, WideStatusPanelAbsorbsTheWidth)
{
    TStatusPanelWidths widths = StatusPanelDesignWidths;
    TStatusPanelEdges edges = ComputeStatusPanelEdges(widths);
    // The edges are running sums of the widths: panel 6 ends at 217 + 220 = 437, and the four
    // after it end at 506, 537, 592 and 667. The last entry, 50, does not continue the sum.
    EXPECT_EQ(edges, (TStatusPanelEdges{3, 27, 49, 124, 194, 217, 437, 506, 537, 592, 667, 50}));

    // Form width -> panel 6: the formula; too narrow gives 0, the next resize
    // puts it back to 5, the one after applies the formula again.
    const std::pair<int, int> resizes[] = {{788, 177}, {1000, 389}, {400, 0}, {1000, 5}, {1000, 389}, {614, 3}, {1000, 5}};
    // The rows build on each other, since width and edges carry over. Where the formula applies,
    // the result is the form width less 611: 788 gives 177, 1000 gives 389 and 614 gives 3. At 400
    // that would be negative, so 0 comes out. The 3 is also followed by 5, so the step back
    // through 5 is not reserved for a width of exactly 0.
    for (const auto& [formWidth, expected] : resizes) {
        // The new width is worked out from the edges of the previous row; only then are the edges
        // brought up to date. Swapping the two steps would change what the formula sees.
        widths[WideStatusPanel] = WideStatusPanelWidth(formWidth, edges, widths[WideStatusPanel]);
        UpdateStatusPanelEdges(edges, widths);
        EXPECT_EQ(widths[WideStatusPanel], expected) << formWidth;
        EXPECT_EQ(edges[6], edges[5] + widths[6]);
        // The panels to the right keep their widths and only shift. With panel 6 at 0 its edge
        // falls to 217 and this one to 217 + 230 = 447.
        EXPECT_EQ(edges[10], edges[6] + 69 + 31 + 55 + 75);
    }
}

TEST_F(MainFormTest, CloseAsksAndSendsTheCloseOnlyWhenAllowed)
{
    TBrnMainForm& form = Make();
    int closed = 0;
    form.OnClosed = [&] { ++closed; };
    form.show();
    Events.clear();

    // An answer other than 0 refuses the close: close() returns false, evMainFormClose is not sent
    // and OnClosed does not run.
    Answer(evMainFormCloseQuery, 2);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evMainFormCloseQuery}));
    EXPECT_EQ(Events[0].Sender, &form);
    EXPECT_EQ(closed, 0);

    Answer(evMainFormCloseQuery, 0);
    Events.clear();
    EXPECT_TRUE(form.close());
    // The question comes first and the close event second; a list in the other order would mean
    // the window shut down before asking.
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evMainFormCloseQuery, evMainFormClose}));
    EXPECT_EQ(Events[1].Sender, &form);
    EXPECT_TRUE(Link.Flags().Closing);
    // Still one in total, because the refused attempt above did not count.
    EXPECT_EQ(closed, 1);
}

TEST_F(MainFormTest, SessionEndAsksOnceAndCancelsOnRefusal)
{
    TBrnMainForm& form = Make();
    int closed = 0;
    form.OnClosed = [&] { ++closed; };
    TFakeSession session;

    // A refusal must leave the program as it was: the session gets one Cancel, and SystemShutdown
    // is off again afterwards.
    Answer(evMainFormCloseQuery, 2);
    Events.clear();
    form.EndSession(&session);
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evMainFormCloseQuery}));
    EXPECT_EQ(session.Cancels, 1);
    EXPECT_FALSE(Link.Flags().SystemShutdown);
    EXPECT_EQ(closed, 0);

    // The flag is set while the question is asked, so the window does not
    // go to the tray instead.
    bool shutdownWhileAsked = false;
    D->Commands().ReplaceView(evMainFormCloseQuery, [&](TOvEventHandler&, QObject*, TEventId, TViewArgs&) {
        // Reads the flag from inside the question, since by the time EndSession returns it could
        // no longer show what was set while asking.
        shutdownWhileAsked = Link.Flags().SystemShutdown;
        return 0;
    });
    Events.clear();
    form.EndSession(&session);
    EXPECT_TRUE(shutdownWhileAsked);
    // The replaced question does not record itself, so only the close event is left in the list.
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evMainFormClose}));
    // The one cancel is from the refused call above; an allowed close adds none.
    EXPECT_EQ(session.Cancels, 1);
    EXPECT_EQ(closed, 1);

    // Terminated without a session to ask: closes in order at once.
    Form.reset();
    // The first window has already closed, so the case without a session needs a new one.
    TBrnMainForm& second = Make();
    Events.clear();
    second.EndSession(nullptr);
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evMainFormClose}));
}

TEST_F(MainFormTest, FailureWhileCreatedClosesWithoutAskingAFailedStartUpFileIsReported)
{
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    D->InstallLogHook(&logger);
    // evLoadToolbarLayout is the first event of creation, so the error strikes while the window is
    // still being made.
    D->Commands().ReplaceMain(evLoadToolbarLayout, [](TOvEventHandler&, QObject*, TEventId, TMainArgs&) -> int {
        throw std::runtime_error("broken layout");
    });
    // The message appears inside Make, so its answer has to be queued beforehand.
    Dialogs.QueueMessageAnswer(mrOk);
    TBrnMainForm& broken = Make();
    EXPECT_TRUE(broken.CreationFailed());
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, u"Closing application because of a serious error...");

    // The first activation is no part of the window's making: a start-up
    // file that fails with an error is reported like any other error, and
    // the start goes on with a new document.
    D->Commands().ReplaceMain(evLoadToolbarLayout, {});
    // The throwing command has been taken out by now, so this window is made without the error and
    // the failure can come from the activation instead.
    Form.reset();
    Make({QStringLiteral("a.txt")});
    Form->show();
    // This takes the place of the recording spy, so it adds its own entry before throwing;
    // otherwise evOpenFile would be missing from the list below.
    D->Commands().ReplaceMain(evOpenFile, [this](TOvEventHandler&, QObject*, TEventId id, TMainArgs& a) -> int {
        Events.push_back({id, nullptr, a.S});
        throw std::runtime_error("no file");
    });
    Answer(evMainFormCloseQuery, 2);
    Events.clear();
    Dialogs.QueueMessageAnswer(mrOk);
    Activate();
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    // Shown keeps the dialogs of the whole test; entry 0 is the message from the broken window.
    EXPECT_EQ(Dialogs.Shown()[1].Message.Message, u"no file");
    EXPECT_EQ(Dialogs.Shown()[1].Message.DlgType, mtError);
    // evNewDocument directly after evOpenFile shows that a throwing open is followed by the same
    // fallback as one that returns a failure, and the rest of the start-up still runs.
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evUpdateFileMenu, evOpenFile, evNewDocument, evLoadExtensionsDeferred,
                                            evDeferEvent, evCreateCaptureFrame, evShowFontSelector, evFocusEditor}));
    // The condition is never true, so this simply runs the event loop for 200 ms. A close that was
    // put off until later would have its chance to ask before the search below.
    WaitFor([] { return false; }, 200);
    const std::vector<TEventId> ids = Ids();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), evMainFormCloseQuery), ids.end());
    EXPECT_FALSE(Form->Closed());
    EXPECT_FALSE(Link.Flags().FirstActivation);
}

TEST_F(MainFormTest, LaterStartsRequestsWaitForTheFirstActivationAndModalDialogs)
{
    TBrnMainForm& form = Make();
    TInstanceRequest front;
    TInstanceRequest one;
    one.Args = {QStringLiteral("/d/a.txt")};
    TInstanceRequest two;
    two.Args = {QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.txt")};

    // Queued before any activation, the request has to stay waiting even though the event loop
    // runs.
    form.EnqueueRequest(one);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.WaitingRequests(), 1);
    Activate();
    ASSERT_TRUE(WaitFor([&] { return form.WaitingRequests() == 0; }));
    // The start-up's new document comes before the later start's file.
    std::vector<TEventId> ids = Ids();
    // Both searches give positions in the same list, so comparing them compares the order in which
    // the events were sent.
    const auto newDoc = std::find(ids.begin(), ids.end(), evNewDocument);
    const auto open = std::find(ids.begin(), ids.end(), evOpenFile);
    ASSERT_NE(open, ids.end());
    EXPECT_LT(newDoc, open);

    QDialog modal;
    modal.setModal(true);
    modal.show();
    Events.clear();
    // The request with files goes in before the empty one, so that the order of the results shows
    // the queue is worked off first in, first out.
    form.EnqueueRequest(two);
    form.EnqueueRequest(front);
    QCoreApplication::processEvents();
    // Gives the queue time to try again while the dialog is open; nothing may be sent in these 250
    // ms.
    WaitFor([] { return false; }, 250);
    EXPECT_TRUE(Events.empty());
    modal.close();
    ASSERT_TRUE(WaitFor([&] { return form.WaitingRequests() == 0; }));
    // The first two events belong to the request with two files, which opens them and then brings
    // the window forward. The last belongs to the empty request, which has nothing to open.
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evOpenFiles, evBringToFront, evBringToFront}));
    EXPECT_EQ(Events[0].List, two.Args);
}

TEST_F(MainFormTest, RequestsOpenTheirFilesAndBringTheWindowForward)
{
    TBrnMainForm& form = Make();
    TContextForm messages(*D);
    form.SetMessageWindow(&messages);

    TInstanceRequest execute;
    execute.Kind = TRequestKind::Execute;
    execute.Service = QStringLiteral("ddeserver");
    execute.Topic = QStringLiteral("SYSTEM");
    // The path contains a space and is expected to arrive whole, without the quotes and brackets:
    // /a b/c.txt.
    execute.Command = QStringLiteral("[Open(\"/a b/c.txt\")]");
    TInstanceRequest one;
    one.Args = {QStringLiteral("/d/a.txt")};
    TInstanceRequest none;

    Events.clear();
    form.ProcessRequest(one);
    form.ProcessRequest(none);
    form.ProcessRequest(execute);
    // The single file gives an open and a bring-to-front, the empty request only the latter, and
    // the Execute request only an open.
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evOpenFile, evBringToFront, evBringToFront, evOpenFile}));
    EXPECT_EQ(Events[0].S, u"/d/a.txt");
    EXPECT_EQ(Events[3].S, u"/a b/c.txt");

    // The window-state command restores the window and brings it forward.
    TCommandTable real;
    // The dispatcher's own entry was replaced by a spy, so the real command is fetched from a
    // separate table. From here on evBringToFront acts on the window and is no longer recorded.
    RegisterWindowCommands(real);
    D->Commands().ReplaceView(evBringToFront, *real.FindView(evBringToFront));
    form.showMinimized();
    form.ProcessRequest(none);
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(Link.Flags().StateMinimized);
    EXPECT_TRUE(Link.Flags().StateNormal);
}

TEST_F(MainFormTest, DroppedFilesOpenWithTheDropModeOfTheFocusedEditor)
{
    TBrnMainForm& form = Make();
    form.show();
    QWidget* split = new QWidget(form.TopPanel);
    // The widget is a plain QWidget, so the name is all that marks it as the split editor.
    split->setObjectName(QStringLiteral("SplitMemo7"));
    split->setFocusPolicy(Qt::StrongFocus);
    split->show();
    split->setFocus();
    QApplication::setActiveWindow(&form);
    // Focus may arrive only after events have run, and the drop mode depends on the focused
    // widget, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == split; }));

    QMimeData data;
    // The web address is not a local file and is left out: four entries go in and three names come
    // out, in their order.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/1.txt")), QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/d/2.txt")), QUrl::fromLocalFile(QStringLiteral("/d/3.txt"))});
    data.setText(QStringLiteral("/d/1.txt"));
    // The event is handed over through QObject, where event() is public, while QWidget makes it
    // protected. The call is virtual and still reaches the window.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    Events.clear();
    // Straight to the window: the application passes a drop on only while a
    // drag of the window system runs.
    static_cast<QObject&>(form).event(&drop);
    ASSERT_EQ(Ids(), (std::vector<TEventId>{evOpenFiles}));
    EXPECT_EQ(Events[0].List,
              QStringList({QStringLiteral("/d/1.txt"), QStringLiteral("/d/2.txt"), QStringLiteral("/d/3.txt")}));
    EXPECT_EQ(Events[0].J2, 263);

    // Only the name changes; the widget and its focus stay. That alone moves the drop mode from
    // 263 to 262.
    split->setObjectName(QStringLiteral("BrnMemo7"));
    Events.clear();
    form.DropFiles({QStringLiteral("/d/1.txt")});
    // A single file goes out as evOpenFile with its name in S, not as a list of one.
    ASSERT_EQ(Ids(), (std::vector<TEventId>{evOpenFile}));
    EXPECT_EQ(Events[0].S, u"/d/1.txt");
    EXPECT_EQ(Events[0].J2, 262);
}

TEST_F(MainFormTest, StayOnTopToggles)
{
    TBrnMainForm& form = Make();
    form.show();
    form.ToggleStayOnTop();
    EXPECT_TRUE(form.StayOnTop());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a visible window when its flags are changed, so the toggle has to show it again;
    // the same holds on the way back.
    EXPECT_TRUE(form.isVisible());
    form.ToggleStayOnTop();
    EXPECT_FALSE(form.dxStayOnTopPopupItem->isChecked());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible());
}

TEST(ClipboardCapture, DecisionTable)
{
    // Builds a text change from three switches and leaves the rest at their defaults, so a case
    // below sets only what it is about.
    auto change = [](bool own, bool captureOwn, bool captureOutside) {
        TClipboardChange c;
        c.OwnChange = own;
        c.CaptureOwn = captureOwn;
        c.CaptureOutside = captureOutside;
        c.HasText = true;
        return c;
    };
    EXPECT_EQ(DecideClipboardCapture(change(true, true, false)), TClipboardEntry::Text);
    // The switch for outside changes does not count for the program's own; the last of these four
    // cases checks the reverse.
    EXPECT_EQ(DecideClipboardCapture(change(true, false, true)), TClipboardEntry::None);
    EXPECT_EQ(DecideClipboardCapture(change(false, false, true)), TClipboardEntry::Text);
    EXPECT_EQ(DecideClipboardCapture(change(false, true, false)), TClipboardEntry::None);

    // These changes have both capture switches on and would be taken as text, so a None further
    // down comes from the one flag that was added.
    TClipboardChange starting = change(false, true, true);
    starting.FirstActivation = true;
    TClipboardChange closing = change(true, true, true);
    closing.Closing = true;
    TClipboardChange secret = change(false, true, true);
    secret.Secret = true;
    TClipboardChange picture = change(false, true, true);
    picture.HasText = false;
    picture.HasImage = true;
    // Text and picture at once: the text wins, and the picture counts only when there is no text.
    TClipboardChange both = change(false, true, true);
    both.HasImage = true;
    EXPECT_EQ(DecideClipboardCapture(starting), TClipboardEntry::None);
    EXPECT_EQ(DecideClipboardCapture(closing), TClipboardEntry::None);
    EXPECT_EQ(DecideClipboardCapture(secret), TClipboardEntry::None);
    EXPECT_EQ(DecideClipboardCapture(picture), TClipboardEntry::Picture);
    EXPECT_EQ(DecideClipboardCapture(both), TClipboardEntry::Text);
}
