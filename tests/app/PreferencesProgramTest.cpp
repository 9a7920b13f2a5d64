// The preferences dialog through the running program: the dialog library
// from the program folder, its Apply reaching the open editors, and the
// program's message when the library is missing.

#include "ProgramFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/commands/OpenDecision.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/dispatch/EventIds.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemoRuler.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "platform/memo/PlusMemo.h"
#include "syntax/manager/BrnEditorHighlighting.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "syntax/manager/BrnSpeller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

namespace {

// Runs a step on a dialog once it is the modal window.
class TPreferencesDriver
{
public:
    // Polls from a timer because the call that opens a modal dialog does not return until the
    // dialog closes: the step has to run inside the dialog's own event loop. Build the driver
    // before sending evShowPreferences, and let the step close the dialog, or the test hangs in
    // that call.
    explicit TPreferencesDriver(std::function<void(QWidget*)> step, const char* dialog = "PreferenceForm")
        : m_step(std::move(step)), m_dialog(QString::fromLatin1(dialog))
    {
        // The lambda holds this, so the driver must stay where it was built and outlive the dialog
        // call. The connection ends with m_timer, which is a member.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // No modal window yet, or one of another name, leaves the timer running, and the next
            // tick looks again.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_dialog)
                return;
            // Stopped before the step, not after: a click in the step may run events, and a
            // further tick would then start the step a second time on the same dialog.
            m_timer.stop();
            m_step(modal);
            // Set after the step has returned, so it stays false when the awaited dialog never
            // came up.
            Done = true;
        });
        // Ten milliseconds between looks. Nothing fires until an event loop runs, so starting the
        // timer here, ahead of the dialog, is early enough.
        m_timer.start(10);
    }
    // Tests check this after the dialog call; without it, expectations on values the step should
    // have collected could fail with no hint that the step never ran.
    bool Done = false;

private:
    // Gets the dialog's top widget and finds the controls in it by object name or type.
    std::function<void(QWidget*)> m_step;
    // Object name the modal window must have, "PreferenceForm" unless the caller names another.
    QString m_dialog;
    // Declared last, so it is destroyed first and cannot fire into a step that is already gone.
    QTimer m_timer;
};

} // namespace

// Adds to the running program a choice of the folder it takes its dialog library from, made per
// test through an environment variable.
class PreferencesProgramTest : public ProgramTest
{
protected:
    // Points the program at a folder for the rest of the test or until the next call. Call it
    // before evShowPreferences, since the dialog library is looked for there.
    void UseProgramFolder(const QByteArray& folder)
    {
        // The earlier override ends before the next one starts, so two never overlap on the same
        // variable.
        m_programDir.reset();
        m_programDir.emplace("ORVANTA_PROGRAM_DIR", folder);
    }

private:
    // Empty until a test picks a folder. As a member of the derived fixture it is destroyed before
    // the members of ProgramTest.
    std::optional<TScopedEnv> m_programDir;
};

// Sets the tab stops in the dialog, presses Apply and then Cancel, and reads the editor twice:
// once with the dialog still open and once after it has closed.
TEST_F(PreferencesProgramTest, AppliedTabStopsReachTheOpenEditors)
{
    UseProgramFolder(OV_PROGRAM_BIN_DIR);
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // Seven must be a new value, or the checks below would pass without Apply doing anything.
    ASSERT_NE(editor->Memo().TabStops(), 7);
    // Both start at -1, which no check below accepts, so a step that never ran cannot pass as a
    // result.
    int page = -1;
    int seenAfterApply = -1;
    TPreferencesDriver driver([&](QWidget* form) {
        page = form->findChild<QTabWidget*>(QStringLiteral("PrefTabs"))->currentIndex();
        form->findChild<QSpinBox*>(QStringLiteral("TabSpaceUD"))->setValue(7);
        form->findChild<QAbstractButton*>(QStringLiteral("ApplyBtn"))->click();
        // Read before Cancel closes the dialog, which proves that Apply itself reached the editor
        // and not the closing of the form.
        seenAfterApply = editor->Memo().TabStops();
        form->findChild<QAbstractButton*>(QStringLiteral("CancelBtn"))->click();
    });
    // J1 picks the page the dialog opens on; the step reads the tab index back, and 1 is expected
    // to arrive as 1.
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 1}), 0);
    EXPECT_TRUE(driver.Done);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(seenAfterApply, 7);
    // Cancel after Apply must not take back what was applied.
    EXPECT_EQ(editor->Memo().TabStops(), 7);
    // The dialog library itself reported nothing.
    for (const auto& shown : Dialogs.Shown())
        EXPECT_FALSE(shown.Message.Message.contains(QStringLiteral("brnGUI"))
                     || shown.Message.Message.contains(QStringLiteral("valid integer")))
            << shown.Message.Message.toStdString();
}

// No driver is needed here, because no dialog is expected: the program answers with a message,
// which the fixture's Dialogs records.
TEST_F(PreferencesProgramTest, WithoutTheLibraryTheProgramSaysSo)
{
    // A folder that exists but holds nothing, so the library cannot be found in it.
    QTemporaryDir empty;
    // QTemporaryDir gives its path without a closing slash, so one is added to name the folder
    // itself.
    UseProgramFolder(empty.path().toUtf8() + '/');
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = -1}), 0);
    ASSERT_FALSE(Dialogs.Shown().empty());
    // The last message shown is compared, so earlier ones from the start of the program do not
    // matter.
    EXPECT_EQ(Dialogs.Shown().back().Message.Message, "brnGUI MISSING!!!");
}

// The tab menu's two name switches are the preferences of the same names:
// the dialog shows what the menu set and its OK keeps it; the store holds it
// for the next start; and the menu shows what the dialog set.
TEST_F(PreferencesProgramTest, TheTabMenusNameSwitchesAndThePreferencesAreOneState)
{
    // The two switches go through three stages: set by the menu, kept by the dialog's OK, then
    // cleared by the dialog and read back from the menu. After each change of them the stored pair
    // is compared too.
    UseProgramFolder(OV_PROGRAM_BIN_DIR);
    const QString file = Folders().Path(QStringLiteral("named.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("text\n");
    }
    ASSERT_NE(Open(file), nullptr);
    TBarManager& bars = Window->Bars();
    // Looks up the current tab on each call, so the same lambda gives the caption before and after
    // a change.
    const auto caption = [this] { return Services->Tabs().TabSet()->tabText(Services->Tabs().TabSet()->currentIndex()); };
    // Loads into fresh objects each time, so the pair comes from the store and cannot be confused
    // with what General() holds in memory.
    const auto stored = [] {
        TRegistryHandler handler;
        TGeneralPersistent general;
        TInternetPersistent internet;
        handler.LoadGeneralPreferences(general, internet);
        return std::pair{general.ShowFullTabPath, general.ShortenTabNames};
    };
    // The clicks below toggle, so the expected pair (true, true) holds only if both switches start
    // off.
    ASSERT_FALSE(General().ShowFullTabPath);
    ASSERT_FALSE(General().ShortenTabNames);

    bars.Click(QStringLiteral("ShowFullPathsPopupItem"));
    bars.Click(QStringLiteral("ShowFullFileNamesPopupItem")); // down until now: the names are shortened
    // Kept for later: after the dialog's OK without a change, the caption must still be this text.
    const QString shown = caption();
    EXPECT_EQ(shown, TabCaptionOf(file, General()));
    EXPECT_EQ(stored(), std::pair(true, true)) << "what a restart reads";

    // The dialog shows the switches as the menu left them; OK without a
    // change keeps them.
    bool fullPaths = false;
    // Both locals start false while true is expected, so the checks fail if the step does not run.
    bool shortened = false;
    TPreferencesDriver keep([&](QWidget* form) {
        fullPaths = form->findChild<QCheckBox*>(QStringLiteral("FullPathOnTabsBox"))->isChecked();
        shortened = form->findChild<QCheckBox*>(QStringLiteral("CutTabNamesBox"))->isChecked();
        form->findChild<QAbstractButton*>(QStringLiteral("OkBtn"))->click();
    });
    // This call blocks until the step has clicked OK, so the captured locals are filled when it
    // returns.
    Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 2});
    ASSERT_TRUE(keep.Done);
    EXPECT_TRUE(fullPaths);
    EXPECT_TRUE(shortened);
    EXPECT_TRUE(General().ShowFullTabPath);
    EXPECT_TRUE(General().ShortenTabNames);
    EXPECT_EQ(caption(), shown);
    EXPECT_EQ(stored(), std::pair(true, true));

    // What the dialog sets, the menu shows.
    TPreferencesDriver change([](QWidget* form) {
        // The earlier driver is still alive here but stopped its timer after its one step, so only
        // this one acts on the second dialog.
        form->findChild<QCheckBox*>(QStringLiteral("FullPathOnTabsBox"))->setChecked(false);
        form->findChild<QCheckBox*>(QStringLiteral("CutTabNamesBox"))->setChecked(false);
        form->findChild<QAbstractButton*>(QStringLiteral("OkBtn"))->click();
    });
    Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 2});
    ASSERT_TRUE(change.Done);
    // Has the tab menu take its item states from the preferences; the IsDown checks below read
    // those states.
    Services->Dispatcher().HandleViewEvent(nullptr, TEventId::evUpdateTabPopup);
    EXPECT_FALSE(bars.IsDown(QStringLiteral("ShowFullPathsPopupItem")));
    // This item reads the other way round from the preference: ShortenTabNames false means full
    // names, so the item is down, while the full-path item next to it is up.
    EXPECT_TRUE(bars.IsDown(QStringLiteral("ShowFullFileNamesPopupItem")));
    EXPECT_EQ(caption(), QStringLiteral("named.txt"));
    EXPECT_EQ(stored(), std::pair(false, false));
}

// Every switch outside the dialog over a value the dialog shows and writes:
// what the switch set is stored at once (a start, and a reload of the
// preferences, read it), the dialog shows it, and the dialog's OK keeps it.
TEST_F(PreferencesProgramTest, TheSwitchesOutsideTheDialogAndThePreferencesAreOneState)
{
    // A table lists the switches, and one loop takes each through the same steps: use it, compare
    // memory and store, reload, open the dialog, press OK, compare again. Changes stay in place
    // from one row to the next.
    UseProgramFolder(OV_PROGRAM_BIN_DIR);
    TOvEventHandler& d = Services->Dispatcher();
    TBarManager& bars = Window->Bars();
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // A fresh handler and fresh records on each call, so a value that lives in memory alone shows
    // up as a difference.
    const auto storedGeneral = [] {
        TRegistryHandler handler;
        TGeneralPersistent general;
        TInternetPersistent internet;
        handler.LoadGeneralPreferences(general, internet);
        return general;
    };
    // Takes a pointer to member, so one lambda serves any int field of the preferences, read anew
    // from the store.
    const auto storedEditor = [](int TBrnMemoPrefs::*field) {
        TBrnMemoPrefs prefs(TPrefsBuild::DialogLibrary);
        prefs.LoadFromRegistry();
        return prefs.*field;
    };
    // The bool fields need a pointer type of their own. The result is turned into an int so that
    // it fits the same table column.
    const auto storedEditorFlag = [](bool TBrnMemoPrefs::*field) {
        TBrnMemoPrefs prefs(TPrefsBuild::DialogLibrary);
        prefs.LoadFromRegistry();
        return int(prefs.*field);
    };
    // Builds a reader for one check box. The name is kept as a bare pointer, which is fine for the
    // string literals passed here.
    const auto ticked = [](const char* box) {
        return [box](QWidget* form) { return int(form->findChild<QCheckBox*>(QLatin1String(box))->isChecked()); };
    };
    // The clipboard items show the preferences when their menu opens.
    const auto clipboardItem = [&](const char* item) {
        return [&bars, item] {
            // The click does not open the menu, so the signal is sent by hand; it makes the items
            // take their state from the preferences before one of them is toggled.
            emit bars.Popup(QStringLiteral("CLIPBOARDPopupMenu"))->aboutToShow();
            bars.Click(QLatin1String(item));
        };
    };
    // Moves the right margin as a user would, by pressing on its marker in the ruler and dragging
    // it 40 pixels to the left.
    const auto dragRightMargin = [&] {
        // evToggleRuler flips the ruler, so it is sent only when the ruler is hidden; otherwise it
        // would take away the very widget to be dragged.
        if (!editor->RulerVisible)
            d.HandleViewEvent(nullptr, TEventId::evToggleRuler);
        // Lets the ruler be laid out before its marker's position is read.
        QCoreApplication::processEvents();
        TbrnCustomMemoRuler* ruler = RulerOf(*editor);
        // A failure here leaves the lambda, not the test. The margin is then unchanged, and the
        // loop's check that the value moved ends the test.
        ASSERT_NE(ruler, nullptr);
        const QPoint from(int(ruler->ItemX(riRightMargin)), 8);
        QTest::mousePress(ruler, Qt::LeftButton, {}, from);
        QTest::mouseMove(ruler, from - QPoint(40, 0));
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, from - QPoint(40, 0));
    };

    // One switch with its three views of the same value: in memory, in the store and in the
    // dialog. All three give an int, so flags and margin positions are compared alike.
    struct TSwitch
    {
        const char* Name;
        std::function<void()> Use;
        // Reads the value the running program works with, through General() or MemoPrefs.
        std::function<int()> InMemory;
        std::function<int()> Stored;
        // Dialog page that holds the control, passed as J1 when the dialog is opened.
        int Page;
        // Called while the dialog is open, with its form. The margin row negates the text, as the
        // preference is held as a negative number: "300" in the box stands for -300.
        std::function<int(QWidget*)> Shown;
    };
    // Rows depend on what earlier rows left. The first and third flip the same flag, so the third
    // turns it back, and the wrap row must leave RightMarginWrap on for the check after the loop.
    const TSwitch switches[] = {
        {"Catch Outer Clipboard", clipboardItem("dxCatchOuterClipboardPopupItem"),
         [] { return int(General().WebOutsideCLipboard); }, [&] { return int(storedGeneral().WebOutsideCLipboard); },
         0, ticked("OutsideCatchBox")},
        {"Catch Inner Clipboard", clipboardItem("dxCatchInnerClipboardPopupItem"),
         [] { return int(General().WebOwnCLipboard); }, [&] { return int(storedGeneral().WebOwnCLipboard); }, 0,
         ticked("OwnCatchBox")},
        {"the clipboard-catch command", [&] { d.HandleEvent(nullptr, TEventId::evToggleCatchClipboard); },
         [] { return int(General().WebOutsideCLipboard); }, [&] { return int(storedGeneral().WebOutsideCLipboard); },
         0, ticked("OutsideCatchBox")},
        {"Paste+", [&] { bars.Click(QStringLiteral("PastePlusMenuItem")); },
         [] { return int(MemoPrefs->SpecialPaste); }, [&] { return storedEditorFlag(&TBrnMemoPrefs::SpecialPaste); },
         1, ticked("SpecialPasteBox")},
        {"Wrap at Right Margin", [&] { Window->findChild<QToolButton*>(QStringLiteral("cxWrapAtRightMarginBtn"))->click(); },
         [] { return int(MemoPrefs->RightMarginWrap); },
         [&] { return storedEditorFlag(&TBrnMemoPrefs::RightMarginWrap); }, 1, ticked("RightMarginWrap")},
        {"the ruler's right margin", dragRightMargin, [] { return MemoPrefs->RightMarginLine; },
         [&] { return storedEditor(&TBrnMemoPrefs::RightMarginLine); }, 1,
         [](QWidget* form) { return -form->findChild<QLineEdit*>(QStringLiteral("RightMarginLinePosEdit"))->text().toInt(); }},
    };
    for (const TSwitch& s : switches) {
        SCOPED_TRACE(s.Name);
        // Taken anew for each row, so no row relies on a fixed starting value.
        const int before = s.InMemory();
        s.Use();
        const int set = s.InMemory();
        // If the switch changed nothing, the comparisons below would hold trivially, so the test
        // stops here.
        ASSERT_NE(set, before);
        EXPECT_EQ(s.Stored(), set) << "what a start reads";
        // A reload of the preferences (the syntax editor's apply, an
        // extension's) keeps it.
        d.HandleExtensionEvent(nullptr, TEventId::evReloadGeneralPrefs);
        // A reload replaces the values in memory with the stored ones; a switch that had changed
        // memory alone would lose its setting here.
        d.HandleExtensionEvent(nullptr, TEventId::evReloadEditorPrefs);
        EXPECT_EQ(s.InMemory(), set);

        // Starts at the old value, known to differ from the new one, so a step that never ran
        // cannot look like a correct dialog.
        int shown = before;
        TPreferencesDriver keep([&](QWidget* form) {
            shown = s.Shown(form);
            form->findChild<QAbstractButton*>(QStringLiteral("OkBtn"))->click();
        });
        // The row's own page is opened, and the call returns once the driver has pressed OK.
        d.HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = s.Page});
        ASSERT_TRUE(keep.Done);
        EXPECT_EQ(shown, set) << "the dialog shows it";
        EXPECT_EQ(s.InMemory(), set) << "its OK keeps it";
        // OK writes the dialog's values back, so a stale control would overwrite the switch's
        // setting at this point.
        EXPECT_EQ(s.Stored(), set);
    }

    // What the dialog sets, the ruler and its wrap button show.
    ASSERT_TRUE(MemoPrefs->RightMarginWrap);
    // The other direction: wrap is turned off and the margin moved in the dialog, and the window's
    // controls are read afterwards.
    TPreferencesDriver change([](QWidget* form) {
        form->findChild<QCheckBox*>(QStringLiteral("RightMarginWrap"))->setChecked(false);
        // Typed without a sign; the dialog's text is the positive distance.
        form->findChild<QLineEdit*>(QStringLiteral("RightMarginLinePosEdit"))->setText(QStringLiteral("300"));
        form->findChild<QAbstractButton*>(QStringLiteral("OkBtn"))->click();
    });
    d.HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 1});
    ASSERT_TRUE(change.Done);
    EXPECT_FALSE(MemoPrefs->RightMarginWrap);
    EXPECT_FALSE(bars.IsDown(QStringLiteral("cxWrapAtRightMarginBtn")));
    TbrnCustomMemoRuler* ruler = RulerOf(*editor);
    ASSERT_NE(ruler, nullptr);
    // Measured from the left margin's marker, not from the ruler's edge, so 300 is the distance
    // between the two markers.
    EXPECT_EQ(ruler->ItemX(riRightMargin) - ruler->ItemX(riLeftMargin), 300);
}

// Page 7 is the spell checker's: its own options, kept by the speller.
TEST_F(PreferencesProgramTest, TheSpellCheckerPageShowsTheSpellersOptions)
{
    ASSERT_TRUE(BrnHilitManager && BrnHilitManager->Speller);
    TBrnSpellChecker& speller = *BrnHilitManager->Speller;
    // Remembered before the dialog opens, so the test works whether the option was on or off.
    const bool numbers = speller.Options() & soNumbers;
    // Waits for another dialog than the default one, hence the second argument,
    // "SpellerOptionsForm".
    TPreferencesDriver driver(
        [](QWidget* dialog) {
            // The box is found by its visible text. If no box has that text nothing is toggled,
            // and the last check fails.
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Ignore words with numbers"))
                    box->toggle();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        "SpellerOptionsForm");
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 7}), 0);
    EXPECT_TRUE(driver.Done);
    // Toggling once must give the opposite of the remembered state: off becomes on, on becomes
    // off.
    EXPECT_EQ(bool(speller.Options() & soNumbers), !numbers);
}

// Every preference that an open document or its tab shows reaches every
// open editor (each page, not only the current one; the main editor and the
// split editor; Unicode and ANSI) and every tab, when the preferences
// dialog has the program reload and apply them.
class OpenDocumentsPrefsTest : public PreferencesProgramTest
{
protected:
    // An open editor and whether it is a split view. The flag matters because split views have
    // their own font, font colour and right margin in the checks below.
    struct TEditor
    {
        TBrnCustomMemo* Editor;
        bool Split;
    };

    // A named Unicode document with a split view, then an ANSI one, which is current.
    void SetUp() override
    {
        // The folder is several levels deep, so that the path indents used later have something to
        // cut, and the first name is long enough to be shortened.
        const QString folder = Folders().Path(QStringLiteral("projects/current/source"));
        QDir().mkpath(folder);
        FirstFile = folder + QStringLiteral("/a_rather_long_file_name.txt");
        SecondFile = folder + QStringLiteral("/b.txt");
        for (const QString& name : {FirstFile, SecondFile}) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The text has a tab, trailing spaces and line ends.
            file.write("one\n\ttwo  \nthree\n");
        }
        TBrnCustomMemo* first = Open(FirstFile);
        ASSERT_NE(first, nullptr);
        // Acts on the current page, so it has to come before the second file is opened.
        Services->Dispatcher().HandleViewEvent(nullptr, TEventId::evSplitVertical);
        QCoreApplication::processEvents();
        TBrnCustomMemo* split = Services->Pages().GetSplitMemo();
        ASSERT_NE(split, nullptr);
        ASSERT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evOpenFile, {.S = SecondFile, .J1 = OpenAsAnsi}), 0);
        QCoreApplication::processEvents();
        TBrnCustomMemo* second = Editor();
        ASSERT_TRUE(second && second != first && second->MemoKind == mkAnsi);
        // Order matters: front() is the Unicode editor on the page behind and back() the current
        // ANSI one, and later tests rely on it.
        Editors = {{first, false}, {split, true}, {second, false}};
    }

    // As the preferences dialog leaves it: the store written, then the
    // program asked to reload and apply, in the dialog's order.
    void Apply(const std::function<void(TBrnMemoPrefs&, TGeneralPersistent&)>& change)
    {
        // Starts from what the store holds, so the change touches its own fields alone and
        // settings from earlier calls remain. Cases that call this in a loop therefore build on
        // each other.
        TBrnMemoPrefs memo(TPrefsBuild::DialogLibrary);
        memo.LoadFromRegistry();
        TRegistryHandler handler;
        TGeneralPersistent general;
        TInternetPersistent internet;
        handler.LoadGeneralPreferences(general, internet);
        change(memo, general);
        // Both parts are saved before any event is sent, because the reloads read the store.
        memo.SaveToRegistry();
        handler.SaveGeneralPreferences(general, internet);
        TOvEventHandler& d = Services->Dispatcher();
        // Reloads come first and applies after them: an apply hands out what is in memory, and
        // would pass on old values if the reload had not run.
        for (TEventId id : {TEventId::evReloadGeneralPrefs, TEventId::evReloadEditorPrefs,
                            TEventId::evApplyGeneralPrefs, TEventId::evApplyEditorPrefs})
            d.HandleExtensionEvent(nullptr, id);
        QCoreApplication::processEvents();
    }

    QStringList TabCaptions() const
    {
        QStringList captions;
        // Without a tab bar the list is empty, which the callers' comparisons report as a failure.
        if (TDocTabBar* bar = Services->Tabs().TabSet())
            for (int i = 0; i < bar->count(); ++i)
                captions << bar->tabText(i);
        return captions;
    }

    QString FirstFile;
    QString SecondFile;
    std::vector<TEditor> Editors;
};

// Each case changes a few preferences through Apply and then checks the three editors from SetUp,
// so an editor that was passed over is named in the trace.
TEST_F(OpenDocumentsPrefsTest, EditorPreferencesReachEveryOpenEditor)
{
    using TPrefs = TBrnMemoPrefs;
    // The preference holds a path, so a real picture has to lie there for the editors to load.
    const QString picture = Folders().Path(QStringLiteral("back.bmp"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    ASSERT_TRUE(image.save(picture, "BMP"));
    const QString serif = QStringLiteral("DejaVu Serif");
    struct TCase
    {
        const char* Name;
        std::function<void(TPrefs&)> Change;
        // The bool tells a split view from a main editor, for the cases where the two expect
        // different values.
        std::function<void(TBrnCustomMemo&, bool split)> Check;
    };
    // The cases run in order and are not undone: "line numbers off again" needs the case before
    // it. For the right margin, a preference of -300 gives -300 in a main editor and -600 in a
    // split one.
    const TCase cases[] = {
        {"line numbers", [](TPrefs& p) { p.ShowLineNrs = true; },
         [](TBrnCustomMemo& e, bool) { EXPECT_TRUE(e.Gutter && e.Gutter->Visible() && e.ShowGutterFlag); }},
        {"line numbers off again", [](TPrefs& p) { p.ShowLineNrs = false; },
         [](TBrnCustomMemo& e, bool) { EXPECT_TRUE(e.Gutter && !e.Gutter->Visible()); }},
        {"white space marks", [](TPrefs& p) { p.ShowTrailingSpaces = p.ShowReturns = false; },
         [](TBrnCustomMemo& e, bool) { EXPECT_EQ(e.NonPrintChars, TPlusNonPrintChars(npTab)); }},
        {"tab stops", [](TPrefs& p) { p.TabStops = 7; },
         [](TBrnCustomMemo& e, bool) { EXPECT_EQ(e.Memo().TabStops(), 7); }},
        {"right margin", [](TPrefs& p) { p.RightMarginLine = -300; },
         [](TBrnCustomMemo& e, bool split) { EXPECT_EQ(e.Memo().RightLinePos(), split ? -600 : -300); }},
        {"right margin colour and style",
         [](TPrefs& p) {
             // The style is stored as an index, and 4 is expected to arrive as psSolid.
             p.RightMarginLineColor = 0x0000FF;
             p.RightLineStyleIndex = 4;
         },
         [](TBrnCustomMemo& e, bool) {
             EXPECT_EQ(e.Memo().RightLinePen().Color, TPlusColor(0x0000FF));
             EXPECT_EQ(e.Memo().RightLinePen().Style, psSolid);
         }},
        {"wrap at the right margin", [](TPrefs& p) { p.RightMarginWrap = true; },
         [](TBrnCustomMemo& e, bool) { EXPECT_NE(e.Memo().ColumnWrap(), 0); }},
        {"left margin", [](TPrefs& p) { p.LeftMargin = 30; },
         [](TBrnCustomMemo& e, bool) { EXPECT_EQ(e.Memo().LeftMargin(), 30); }},
        {"end of line marker", [](TPrefs& p) { p.ShowEndOfLine = true; },
         [](TBrnCustomMemo& e, bool) { EXPECT_NE(e.Memo().EndOfTextMark().Style, psClear); }},
        {"virtual spacing", [](TPrefs& p) { p.UseVirtualSpacing = true; },
         [](TBrnCustomMemo& e, bool) { EXPECT_TRUE(e.Memo().Options() & pmoKeepColumnPos); }},
        {"internal copy", [](TPrefs& p) { p.InternalCopy = true; },
         [](TBrnCustomMemo& e, bool) { EXPECT_FALSE(e.Memo().Options() & pmoPlainClipboard); }},
        {"update mode", [](TPrefs& p) { p.UpdateMode = umBackground; },
         [](TBrnCustomMemo& e, bool) {
             // Guards the next line's dereference. A failure leaves this lambda, and the loop goes
             // on to the next editor.
             ASSERT_NE(HighlightingOf(e), nullptr);
             EXPECT_EQ(HighlightingOf(e)->Engine.UpdateMode(), umBackground);
         }},
        {"background picture", [&](TPrefs& p) { p.BackgroundBmpPath = picture; },
         [](TBrnCustomMemo& e, bool) { EXPECT_FALSE(e.Memo().BackgroundBmp().isNull()); }},
        {"undo space", [](TPrefs& p) { p.MaxUndoSpace = 123456; },
         [](TBrnCustomMemo& e, bool) { EXPECT_EQ(e.Memo().UndoMaxSpace(), 123456); }},
        {"colours",
         [](TPrefs& p) {
             // The nine colours all differ, so a value that lands in the wrong place is noticed.
             p.OverwriteSyntaxSettings = true;
             p.MemoColor = 0xCCFFCC;
             p.GutterColor = 0x112233;
             p.GutterTextColor = 0x445566;
             p.LineColor = 0x00EEEE;
             p.HighlightColorFG = 0x0000AA;
             p.HighlightColorBG = 0x00AA00;
             p.MainFontColor = 0x010101;
             p.SplitFontColor = 0x020202;
             p.AltFontColor = 0x030303;
         },
         [](TBrnCustomMemo& e, bool split) {
             EXPECT_EQ(e.Memo().Color(), TPlusColor(0xCCFFCC));
             ASSERT_NE(GutterOf(e), nullptr);
             EXPECT_EQ(GutterOf(e)->Color(), TColor(0x112233));
             EXPECT_EQ(GutterOf(e)->TextColor(), TColor(0x445566));
             EXPECT_EQ(e.CurrentLineColor, TPlusColor(0x00EEEE));
             EXPECT_EQ(e.Memo().HighlightColor(), TPlusColor(0x0000AA));
             EXPECT_EQ(e.Memo().HighlightBackgnd(), TPlusColor(0x00AA00));
             // A split view takes its own font colour, 0x020202, where a main editor takes
             // 0x010101; the remaining colours are shared.
             EXPECT_EQ(e.Memo().FontColor(), TPlusColor(split ? 0x020202 : 0x010101));
             EXPECT_EQ(e.Memo().AltFontColor(), TPlusColor(0x030303));
         }},
        {"fonts",
         [&](TPrefs& p) {
             // Three different sizes tell the fonts apart: 15 for main editors, 13 for split ones
             // and 17 for the alternative font. Sizes alone are checked, so the result does not
             // hang on the font being installed.
             p.DefaultFont = serif;
             p.DefaultFontSize = 15;
             p.DefaultSplitFontName = serif;
             p.DefaultSplitFontSize = 13;
             p.AltFont = serif;
             p.AltFontSize = 17;
         },
         [](TBrnCustomMemo& e, bool split) {
             EXPECT_EQ(e.Memo().Font().pointSize(), split ? 13 : 15);
             EXPECT_EQ(e.Memo().AltFont().pointSize(), 17);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Wraps the case's one-argument change, as these cases leave the general preferences
        // alone.
        Apply([&](TPrefs& memo, TGeneralPersistent&) { c.Change(memo); });
        for (const TEditor& e : Editors) {
            SCOPED_TRACE(e.Split ? "split" : e.Editor->MemoKind == mkAnsi ? "ANSI, current" : "Unicode, behind");
            c.Check(*e.Editor, e.Split);
        }
    }
}

// A document's own line-number switch stays while the preference does not change.
TEST_F(OpenDocumentsPrefsTest, ADocumentsOwnLineNumbersStayUntilThePreferenceChanges)
{
    // The ANSI document, which is current and so the one the command below switches.
    TBrnCustomMemo* current = Editors.back().Editor;
    Services->Dispatcher().HandleEvent(nullptr, TEventId::evToggleLineNumbers);
    ASSERT_TRUE(current->ShowGutterFlag);
    // Changes something unrelated but still runs the whole reload and apply, which is where the
    // document's own switch could be lost.
    Apply([](TBrnMemoPrefs& memo, TGeneralPersistent&) { memo.TabStops = 5; });
    EXPECT_TRUE(current->ShowGutterFlag);
    // The document behind was never switched, so it still follows the preference.
    EXPECT_FALSE(Editors.front().Editor->ShowGutterFlag);
}

// The tab captions and the window's follow the tab-name settings and the
// path indents at once, for every tab; activating a tab changes nothing.
TEST_F(OpenDocumentsPrefsTest, TabPreferencesReachEveryTab)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TGeneralPersistent&)> Change;
        // Left empty when the expected text is to be worked out with TabCaptionOf from the
        // settings then in force.
        QStringList Captions;
    };
    const QString folder = QFileInfo(FirstFile).absolutePath() + u'/';
    // For shortened names, "a_rather_long_file_name.txt" keeps its first 15 characters and gets
    // "...", while "b.txt" is short enough to stay whole.
    const TCase cases[] = {
        {"full paths", [](TGeneralPersistent& g) { g.ShowFullTabPath = true; },
         {FirstFile, SecondFile}},
        {"shortened names", [](TGeneralPersistent& g) { g.ShowFullTabPath = false; g.ShortenTabNames = true; },
         {QStringLiteral("a_rather_long_f..."), QStringLiteral("b.txt")}},
        {"shortened full paths by the indents",
         [](TGeneralPersistent& g) {
             // Both switches together, with indents of 1 and 2. The indents remain in the store
             // and are used again by the window caption check after the loop.
             g.ShowFullTabPath = g.ShortenTabNames = true;
             g.LeftPathIndent = 1;
             g.RightPathIndent = 2;
         },
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Apply([&](TBrnMemoPrefs&, TGeneralPersistent& general) { c.Change(general); });
        const QStringList shown = TabCaptions();
        ASSERT_EQ(shown.size(), 2);
        if (!c.Captions.isEmpty())
            EXPECT_EQ(shown, c.Captions);
        else
            EXPECT_EQ(shown, (QStringList{TabCaptionOf(FirstFile, General()), TabCaptionOf(SecondFile, General())}));
        // Each tab activated keeps its caption.
        for (int tab : {0, 1}) {
            // Ends on tab 1, so the second file is current after the loop, as the window caption
            // check needs.
            Services->Tabs().TabSet()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
        }
        // Activating a tab may set its caption again; it must arrive at the same text as the apply
        // did.
        EXPECT_EQ(TabCaptions(), shown);
    }
    // The window's caption shortens the current file by the indents.
    EXPECT_TRUE(Window->windowTitle().contains(ShortenPath(SecondFile, 1, 2))) << Window->windowTitle().toStdString();

    Apply([](TBrnMemoPrefs&, TGeneralPersistent& g) {
        g.TabAlignmentIndex = tpBottom;
        g.TabShapeIndex = tsLeftRamp;
    });
    // Position and shape belong to the bar as a whole, so they are read once and not per tab.
    EXPECT_EQ(Services->Tabs().TabSet()->TabPosition(), tpBottom);
    EXPECT_EQ(Services->Tabs().TabSet()->TabShape(), tsLeftRamp);
}

// Through the dialog: "Show line numbers" and "Show Full Path Names on Tabs"
// with OK reach the document behind the current one and its tab.
TEST_F(OpenDocumentsPrefsTest, TheDialogsOkReachesTheDocumentsBehind)
{
    UseProgramFolder(OV_PROGRAM_BIN_DIR);
    TPreferencesDriver driver([](QWidget* form) {
        // The two boxes are found by name in the whole form, so both can be set although the
        // dialog was opened on a single page.
        form->findChild<QCheckBox*>(QStringLiteral("LineNrBox"))->setChecked(true);
        form->findChild<QCheckBox*>(QStringLiteral("FullPathOnTabsBox"))->setChecked(true);
        form->findChild<QAbstractButton*>(QStringLiteral("OkBtn"))->click();
    });
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 1}), 0);
    EXPECT_TRUE(driver.Done);
    // Covers the document behind, its split view and the current document.
    for (const TEditor& e : Editors)
        EXPECT_TRUE(e.Editor->Gutter && e.Editor->Gutter->Visible());
    // Full paths on both tabs, in the order the files were opened.
    EXPECT_EQ(TabCaptions(), (QStringList{FirstFile, SecondFile}));
}
