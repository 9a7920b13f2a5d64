// The application's message filter: the key table as pure decisions, the
// quick match of "search again", F3 on a real editor page, the speller's
// popup, the small handlers, and the filter in a window on the offscreen
// platform, fed through the window as the platform feeds it.

#include "PagesFixture.h"

#include "app/commands/SearchCommands.h"
#include "app/mainwindow/MainBindings.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/BarManager.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "syntax/manager/BrnSpellDialogs.h"
#include "tools/sniplets/SnipletMeasurementExU.h"

#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <ostream>

// Checks how keys and other application events turn into actions, first on plain values and then
// on live objects. Decide maps a TKeyInput and a TKeyContext to a TKeyDecision, and the guard it
// returns has to go into the context of the next key. Later fixtures give a TMessageHandler a
// context of pointers to a dispatcher, bars, widgets and TFakeTools, which records what the
// handler asks of it. Commands are watched by calling Spy before the event and reading Calls or
// CalledIds after it. The PrintTo overloads let GoogleTest show a failed comparison field by
// field.
void PrintTo(const TKeyAction& a, std::ostream* os)
{
    *os << "{kind " << int(a.Kind) << ", id " << int(a.Id) << ", I1 " << a.I1 << ", I2 " << a.I2 << ", I3 " << a.I3
        << ", J1 " << a.J1 << ", J2 " << a.J2 << ", consume on "
        << (a.ConsumeOnResult ? std::to_string(*a.ConsumeOnResult) : std::string("-")) << ", invert "
        << a.InvertDirection << ", msg " << a.Msg << ", key " << a.Key << "}";
}

// Prints an item and then, by calling itself, the items of its submenu, so that a mismatch deep in
// a menu can be read from the failure text alone. The recursion ends at items without SubItems.
void PrintTo(const TSpellMenuItem& item, std::ostream* os)
{
    *os << item.Caption.toStdString() << " (action " << int(item.Action) << (item.BeginGroup ? ", group" : "")
        << (item.Submenu ? ", submenu" : "") << ")";
    // An item flagged as a submenu but without children prints the flag and no brackets, which
    // tells the two mistakes apart.
    if (!item.SubItems.empty()) {
        *os << " [";
        // The comma operator keeps the nested print and its separator in one loop body; split into
        // two statements without braces, the separator would be written once after the loop.
        for (const TSpellMenuItem& sub : item.SubItems)
            PrintTo(sub, os), *os << "; ";
        *os << "]";
    }
}

namespace {

using enum TEventId;
using K = TKeyActionKind;

// Virtual key codes of the function keys are consecutive, so F3 lies two after F1 and F4 three
// after it.
constexpr std::uint16_t kVkF3 = VK_F1 + 2;
constexpr std::uint16_t kVkF4 = VK_F1 + 3;

// A default-built state means no modifier and no mouse button. The constants are typed as
// TShiftState so that a case can add a button to one, as in kCtrl | ssLeft.
const TShiftState kNone;
const TShiftState kCtrl = ssCtrl;
const TShiftState kShift = ssShift;
const TShiftState kAlt = ssAlt;
const TShiftState kCtrlShift = ssCtrl | ssShift;

// Builds a key press for Decide. The character stays 0 unless given, which suits shortcuts; the
// type-ahead cases pass one because there the typed character counts and not the key.
TKeyInput Press(std::uint16_t vk, TShiftState shift = {}, bool repeat = false, char32_t c = 0)
{
    // The values are positional: key, shift state, press flag, auto-repeat flag, character.
    // Reordering the fields of TKeyInput would silently swap the two flags.
    return {vk, shift, true, repeat, c};
}

// The counterpart of Press with the press flag false. A release carries no character here, and
// auto-repeat has to be asked for, since X11 marks the releases within a held key too.
TKeyInput Release(std::uint16_t vk, TShiftState shift = {}, bool repeat = false)
{
    return {vk, shift, false, repeat};
}

// An expected action that sends a command. The kind and arguments keep their defaults, so the
// comparison also fails when Decide fills in an argument the case did not name.
TKeyAction Cmd(TEventId id)
{
    return {.Id = id};
}

// An expected action that is no plain command, such as a search or an edit operation. The command
// id keeps its default and is compared as well.
TKeyAction Act(TKeyActionKind kind)
{
    return {.Kind = kind};
}

// Feeds keys one after the other, the guard going from each to the next, and
// gathers every action.
std::vector<TKeyAction> Feed(const std::vector<TKeyInput>& keys, TKeyContext context = {})
{
    // The context was taken by value, so the guard changes made below stay inside this call and
    // the caller's context can be used again.
    std::vector<TKeyAction> actions;
    for (const TKeyInput& key : keys) {
        // The decision depends on the two arguments alone, so whatever must be remembered from one
        // key to the next has to come back in it.
        const TKeyDecision decision = Decide(key, context);
        actions.insert(actions.end(), decision.Actions.begin(), decision.Actions.end());
        // Without this step each key would be judged as if none had come before it, and a sequence
        // could not show the effect of holding a key. The other context fields stay as the caller
        // gave them.
        context.KeyGuard = decision.KeyGuard;
    }
    return actions;
}

// ---------------------------------------------------------------------------
// The key table

TEST(MessageHandlerDecide, HoldingAKeyRunsItsShortcutOnce)
{
    // X11 repeats a held key as release and press pairs marked auto-repeat.
    EXPECT_EQ(Feed({Press('S', kCtrl), Release('S', kCtrl, true), Press('S', kCtrl, true), Release('S', kCtrl),
                    Press('S', kCtrl)}),
              std::vector<TKeyAction>({Cmd(evSaveDocument), Cmd(evSaveDocument)}));
    // Not guarded, but run on the press only: its release may arrive while
    // the save-as dialog is up.
    EXPECT_EQ(Feed({Press('S', kCtrlShift), Release('S', kCtrlShift)}),
              std::vector<TKeyAction>({Cmd(evSaveDocumentAs)}));
    // Ctrl+Up scrolls once and swallows the repeats.
    EXPECT_EQ(Feed({Press(VK_UP, kCtrl), Press(VK_UP, kCtrl, true), Press(VK_UP, kCtrl, true)}),
              std::vector<TKeyAction>({Cmd(evScrollLineUp)}));
    // F3 goes on searching while it is held.
    EXPECT_EQ(Feed({Press(kVkF3), Press(kVkF3, kNone, true), Release(kVkF3)}),
              std::vector<TKeyAction>({Act(K::SearchAgain), Act(K::SearchAgain)}));
}

// One row of the key table. The last three flags default to false, so a row may leave them out,
// but all of them are compared: a row that stops after Consume still demands that no guard is set
// and that Ended is false.
struct TKeyCase
{
    const char* Name;
    TKeyInput Key;
    TKeyContext Context;
    std::vector<TKeyAction> Actions;
    // What Decide settles by itself. Where an action has ConsumeOnResult, the rows expect false
    // here, because the outcome is known only after the action has run.
    bool Consume = false;
    // The guard expected after the key, not the one it starts with; that one is set through
    // Context.KeyGuard.
    bool KeyGuard = false;
    // True in the three rows where the key is left alone altogether: no action, no consumption, no
    // guard. F3 shows the difference: in a message box it ends the filter, under a modal dialog it
    // does nothing but leaves Ended false.
    bool Ended = false;
};

// Each row is judged by itself, with no guard carried over from the row before. Sequences of keys
// are the business of the test above, which uses Feed.
TEST(MessageHandlerDecide, KeyTable)
{
    TKeyAction restoreOverwrite = Cmd(evToggleOverwrite);
    restoreOverwrite.I3 = 1;
    // ConsumeOnResult is optional, so a 0 in it is a real condition and differs from leaving it
    // empty: the key is to be kept when the command returns 0.
    TKeyAction nextTab = Cmd(evNextTab);
    nextTab.ConsumeOnResult = 0;
    TKeyAction previousTab = Cmd(evPreviousTab);
    previousTab.ConsumeOnResult = 0;
    // Builds the command for a highlight level, with the level in J1. The rows expect a cycle:
    // with level 1 down Alt+Z asks for 2, from 2 for 3, and from 3 for 1 again. With 0, no level
    // down, nothing is sent, yet the key is still consumed.
    auto level = [](int tag) {
        TKeyAction action = Cmd(evSetHighlightLevel);
        action.J1 = tag;
        return action;
    };
    // Expected first when the clipboard holds a picture alone, followed by evPasteImage and the
    // paste itself. On an auto-repeat with the guard set just the paste is left, so holding Ctrl+V
    // does not bring up the panel or insert the image again.
    TKeyAction snapshotPanel = Cmd(evShowBottomPanel);
    snapshotPanel.I1 = 1;
    snapshotPanel.J1 = 3;
    snapshotPanel.J2 = 3;
    // Two pastes with opposite conditions: the paste item consumes the key on a result of 1,
    // Ctrl+Shift+V on a result of 0. Mixing them up would swallow the key just when the focused
    // control should get it.
    TKeyAction paste = Act(K::PasteItem);
    paste.ConsumeOnResult = 1;
    TKeyAction pastePlus = Cmd(evPaste);
    pastePlus.I2 = 1;
    pastePlus.ConsumeOnResult = 0;
    TKeyAction backward = Act(K::SearchAgain);
    backward.InvertDirection = true;
    // Type-ahead gets characters as WM_CHAR and editing keys as WM_KEYDOWN. The message has to
    // travel with the number because the ranges overlap: '(' is 0x28, which is also the virtual
    // key code of the Down arrow. The row presses the 9 key with Shift, and it is the character
    // that must arrive.
    TKeyAction typeAheadParen{.Kind = K::FastSearchKey, .Msg = WM_CHAR, .Key = '('};
    TKeyAction typeAheadBack{.Kind = K::FastSearchKey, .Msg = WM_KEYDOWN, .Key = VK_BACK};

    // The columns are name, key, context, expected actions, then Consume, KeyGuard and Ended. The
    // order within the actions counts: type-ahead must end before Ctrl+Up scrolls, and the search
    // window must close before the editor is focused. Neighbouring rows often differ in one
    // context field, which shows what that field changes. Under a modal dialog, for example,
    // Ctrl+V is left to the edit without a guard, while Ctrl+A selects there, is consumed and sets
    // the guard.
    const TKeyCase cases[] = {
        {"Ctrl+S with a line edit focused saves", Press('S', kCtrl), {.EditBoxFocused = true},
         {Cmd(evSaveDocument)}, true, true},
        {"Ctrl+S in a message box does nothing", Press('S', kCtrl), {.MessageDlgShowing = true}, {}, false, false},
        {"Ctrl+S under a modal dialog does nothing", Press('S', kCtrl), {.ModalDialogShowing = true}, {}, false, false},
        {"Ctrl+T under a modal dialog does nothing", Press('T', kCtrl), {.ModalDialogShowing = true}, {}, false, false},
        {"Alt+F4 under a modal dialog leaves the main window", Press(kVkF4, kAlt), {.ModalDialogShowing = true}, {},
         false},
        {"Ctrl+V in a modal dialog's edit is the edit's", Press('V', kCtrl),
         {.ModalDialogShowing = true, .EditBoxFocused = true}, {}, false, false},
        {"Ctrl+A in a modal dialog's edit selects there", Press('A', kCtrl),
         {.ModalDialogShowing = true, .EditBoxFocused = true}, {Act(K::EditSelectAll)}, true, true},
        {"Ctrl+Tab under a modal dialog is the dialog's", Press(VK_TAB, kCtrl), {.ModalDialogShowing = true}, {},
         false},
        {"Esc under a modal dialog only guards", Press(VK_ESCAPE),
         {.ModalDialogShowing = true, .SearchWindowVisible = true}, {}, false, true},
        {"F3 under a modal dialog", Press(kVkF3), {.ModalDialogShowing = true}, {}, false, false},
        {"type-ahead leaves a modal dialog's keys alone", Press(VK_BACK), {.ModalDialogShowing = true,
         .FastSearchActive = true}, {}, false},
        {"Ctrl+C in a line edit copies there", Press('C', kCtrl), {.EditBoxFocused = true}, {Act(K::EditCopy)}, true,
         true},
        {"Ctrl+C in the editor goes on", Press('C', kCtrl), {.EditorFocused = true}, {}, false, true},
        {"Esc in a message box only guards", Press(VK_ESCAPE), {.MessageDlgShowing = true, .SearchWindowVisible = true},
         {}, false, true},
        {"Esc closes the search window", Press(VK_ESCAPE), {.SearchWindowVisible = true, .GotoWindowVisible = true},
         {Act(K::CloseSearchWindow), Cmd(evFocusEditorDeferred)}, false, true},
        {"Esc cancels the go-to window", Press(VK_ESCAPE), {.GotoWindowVisible = true}, {Act(K::CancelGotoWindow)},
         false, true},
        {"Alt+Enter restores a maximized window", Press(VK_RETURN, kAlt), {.WindowState = TWindowState::Maximized},
         {Cmd(evRestoreWindow)}, true},
        {"Alt+Enter maximizes a normal window", Press(VK_RETURN, kAlt), {.WindowState = TWindowState::Normal},
         {Cmd(evMaximize)}, true},
        {"Alt+Enter leaves a minimized window", Press(VK_RETURN, kAlt), {.WindowState = TWindowState::Minimized}, {},
         true},
        {"Alt+Z after minimum", Press('Z', kAlt), {.HighlightLevelDown = 1}, {level(2)}, true},
        {"Alt+Z after medium", Press('Z', kAlt), {.HighlightLevelDown = 2}, {level(3)}, true},
        {"Alt+Z after maximum", Press('Z', kAlt), {.HighlightLevelDown = 3}, {level(1)}, true},
        {"Alt+Z with no level down", Press('Z', kAlt), {.HighlightLevelDown = 0}, {}, true},
        {"Alt+F4 closes the window and goes on", Press(kVkF4, kAlt), {}, {Act(K::CloseMainWindow)}, false},
        {"Ctrl+Tab, kept when nothing switched", Press(VK_TAB, kCtrl), {}, {nextTab}, false},
        {"Ctrl+Tab with the left button held", Press(VK_TAB, kCtrl | ssLeft), {}, {}, false},
        {"Ctrl+Shift+Tab with the left button held", Press(VK_TAB, kCtrlShift | ssLeft), {}, {previousTab}, false},
        {"Insert toggles every editor's overwrite mode", Press(VK_INSERT), {}, {Act(K::InvertOverwrite), restoreOverwrite},
         true, true},
        {"Insert sent by the overwrite toggle", Press(VK_INSERT), {.OverwriteToggleRunning = true}, {}, false, false,
         true},
        {"Shift+Insert pastes in the editor", Press(VK_INSERT, kShift), {.EditorFocused = true},
         {Act(K::EditorPaste)}, true, true},
        {"Shift+Insert elsewhere goes on", Press(VK_INSERT, kShift), {}, {}, false, true},
        {"Ctrl+Up in the capture frame's edit box", Press(VK_UP, kCtrl), {.CaptureEditFocused = true}, {}, false, false,
         true},
        {"Ctrl+V with a picture alone", Press('V', kCtrl), {.ClipboardPictureOnly = true},
         {snapshotPanel, Cmd(evPasteImage), paste}, false, true},
        {"Ctrl+V repeated pastes again", Press('V', kCtrl, true), {.ClipboardPictureOnly = true, .KeyGuard = true},
         {paste}, false, true},
        {"Ctrl+Shift+V, cleared when Paste+ took it", Press('V', kCtrlShift), {}, {pastePlus}, false, true},
        {"Ctrl+M on the press", Press('M', kCtrl), {}, {Cmd(evToggleMailPanel)}, true, true},
        {"Ctrl+W goes through the Show White Space item", Press('W', kCtrl), {}, {Act(K::WhiteSpaceItem)}, true,
         true},
        {"F1's release is swallowed", Release(VK_F1), {.KeyGuard = true}, {}, true, false},
        {"Shift+F3 searches the other way", Press(kVkF3, kShift), {}, {backward}, true},
        {"Ctrl+F3 keeps the direction", Press(kVkF3, kCtrl), {}, {Act(K::SearchAgain)}, true},
        {"F3 in a message box", Press(kVkF3), {.MessageDlgShowing = true}, {}, false, false, true},
        {"type-ahead takes a typed (", Press('9', kShift, false, u'('), {.FastSearchActive = true}, {typeAheadParen},
         false},
        {"type-ahead takes Backspace", Press(VK_BACK), {.FastSearchActive = true}, {typeAheadBack}, false},
        {"an arrow ends type-ahead", Press(VK_LEFT), {.FastSearchActive = true}, {Act(K::EndFastSearch)}, false},
        {"type-ahead ends before Ctrl+Up scrolls", Press(VK_UP, kCtrl), {.FastSearchActive = true},
         {Act(K::EndFastSearch), Cmd(evScrollLineUp)}, true, true},
    };
    for (const TKeyCase& c : cases) {
        // Names the row in any failure below; without it the output would not tell which of the
        // many cases went wrong.
        SCOPED_TRACE(c.Name);
        const TKeyDecision decision = Decide(c.Key, c.Context);
        // The four checks are EXPECT and not ASSERT, so one wrong field hides neither the others
        // nor the rows that follow.
        EXPECT_EQ(decision.Actions, c.Actions);
        EXPECT_EQ(decision.Consume, c.Consume);
        EXPECT_EQ(decision.KeyGuard, c.KeyGuard);
        EXPECT_EQ(decision.Ended, c.Ended);
    }
}

TEST(MessageHandlerDecide, KeyInputFromQt)
{
    // X11 sends Shift+Tab as Backtab, with Shift among the modifiers or not.
    const QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier);
    // The event carries Ctrl alone, yet the result must hold Shift too: Backtab itself implies it.
    // Otherwise the key would read as Ctrl+Tab and switch tabs in the wrong direction.
    const TKeyInput key = KeyInputOf(backtab, Qt::NoButton);
    EXPECT_EQ(key.Key, VK_TAB);
    EXPECT_EQ(key.Shift, kCtrlShift);
    TKeyAction previousTab = Cmd(evPreviousTab);
    previousTab.ConsumeOnResult = 0;
    // Runs the converted key through the table as well, so the two halves are shown to agree on
    // what Ctrl+Shift+Tab looks like.
    EXPECT_EQ(Decide(key, {}).Actions, std::vector<TKeyAction>({previousTab}));

    // The keypad is no part of the shift state; held buttons are.
    const QKeyEvent keypadUp(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(KeyInputOf(keypadUp, Qt::NoButton).Shift, kCtrl);
    // The buttons are a separate argument because a key event does not carry them. They matter to
    // the table: with the left button held, Ctrl+Tab does nothing.
    EXPECT_EQ(KeyInputOf(keypadUp, Qt::LeftButton).Shift, kCtrl | ssLeft);
    const QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"), true);
    const TKeyInput release = KeyInputOf(repeatedRelease, Qt::NoButton);
    EXPECT_FALSE(release.Press);
    EXPECT_TRUE(release.AutoRepeat);
    // Ctrl with a letter yields a control character, here S (0x53) reduced to 0x13. It is handed
    // on as it came, so code that looks at Char must expect values below the space.
    EXPECT_EQ(release.Char, char32_t(0x13));

    // A character beyond the first plane is one character typed, not none.
    const QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(U"\U0001F600", 1));
    // In UTF-16 this character is the pair D83D DE00. Taking only the first unit would give half a
    // character, and demanding a text of length one would give none. The Qt key is 0, so the
    // character is all there is to go by.
    EXPECT_EQ(KeyInputOf(emoji, Qt::NoButton).Char, U'\U0001F600');
    // The action's Key must hold a whole code point; 0x1F600 does not fit into 16 bits.
    TKeyAction typeAhead{.Kind = TKeyActionKind::FastSearchKey, .Msg = WM_CHAR, .Key = 0x1F600};
    EXPECT_EQ(Decide(KeyInputOf(emoji, Qt::NoButton), {.FastSearchActive = true}).Actions,
              std::vector<TKeyAction>({typeAhead}));
}

TEST(MessageHandlerDecide, OwnsExactlyTheKeysNoActionMayBind)
{
    // Parses the text with QKeySequence and converts key and modifiers with the filter's own
    // helpers, so that the list's spelling is tested along with the codes. Only the first
    // combination of a sequence is taken.
    auto input = [](const QString& text) {
        const QKeyCombination combination = QKeySequence(text)[0];
        return TKeyInput{QtKeyToVirtualKey(combination.key(), combination.keyboardModifiers()),
                         ShiftStateOf(combination.keyboardModifiers())};
    };
    // The list of texts and the predicate are two statements of the same set. A key added to the
    // list but unknown to the predicate fails here under its own name.
    for (const QString& key : FilterOwnedKeys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(IsFilterOwnedKey(input(key)));
    }
    // Being handled somewhere does not make a key owned: Decide acts on Ctrl+A and Ctrl+C when a
    // line edit has the focus, yet actions may still bind both.
    for (const char* key : {"Ctrl+A", "Ctrl+C", "Ctrl+X", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+N", "Alt+Ctrl+S", "F7", "Tab"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(IsFilterOwnedKey(input(QString::fromLatin1(key))));
    }
}

// ---------------------------------------------------------------------------
// Quick match

struct TQuickCase
{
    const char* Name;
    QStringList Paragraphs;
    // Paragraph and column count from 0, and the column is a position between characters: 0 lies
    // before the first one.
    qsizetype Par;
    qsizetype Col;
    QString Find;
    bool CaseSensitive;
    // Found, paragraph and column. After a hit the column lies behind the matched text; after a
    // failure it is the caret's column as given, though the paragraph may have moved on.
    TQuickMatchResult Expected;
};

TEST(MessageHandlerQuickMatch, Table)
{
    // In "x foobar" with the caret at 4, the word starts at 2 and "bar" covers 5 to 7, so the
    // column becomes 8. With { "", "xyz", "" } the search steps over the first paragraph, fails in
    // the second and still reports paragraph 1: the caller continues from there. A column past the
    // end, 9 in "foo", comes back unchanged.
    const TQuickCase cases[] = {
        {"the caret at the start of the word", {"foobar baz"}, 0, 0, "bar", false, {true, 0, 6}},
        {"the caret inside the word", {"x foobar"}, 0, 4, "bar", true, {true, 0, 8}},
        {"the caret on a blank", {"foo bar"}, 0, 3, "bar", false, {false, 0, 3}},
        {"the word matches without case, the run not exactly", {"FooBAR"}, 0, 0, "bar", false, {false, 0, 0}},
        {"the word does not match with case", {"FooBAR"}, 0, 0, "bar", true, {false, 0, 0}},
        {"the hit lies before the caret", {"barfoo"}, 0, 3, "bar", false, {false, 0, 3}},
        {"the hit lies after the next delimiter", {"foo.bar"}, 0, 0, "bar", false, {false, 0, 0}},
        {"characters above 255 are no delimiters", {QString::fromUtf8("foo→bar")}, 0, 0, "bar", false,
         {true, 0, 7}},
        {"empty paragraphs are skipped", {"", "", "foobar"}, 0, 0, "bar", false, {true, 2, 6}},
        {"the skipped paragraphs stay skipped when it fails", {"", "xyz", ""}, 0, 0, "bar", false, {false, 1, 0}},
        {"an empty last paragraph", {"foobar", ""}, 1, 0, "bar", false, {false, 1, 0}},
        {"the caret past the end", {"foo"}, 0, 9, "foo", false, {false, 0, 9}},
    };
    // Has to outlive the text built in the loop, whose callback holds it by reference.
    const TPlusCharSet delimiters = TPlusCharSet::DefaultDelimiters();
    for (const TQuickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The matcher sees the text through a paragraph count and two callbacks, so no editor is
        // needed here. The delimiter lookup gets the full 16-bit unit; cutting it to a byte could
        // turn a character such as the arrow into a delimiter.
        const TQuickMatchText text{c.Paragraphs.size(), [&c](qsizetype par) { return c.Paragraphs.at(par); },
                                   [&delimiters](QChar ch) { return delimiters.Contains(ch.unicode()); }};
        const TQuickMatchResult result = QuickMatch(text, c.Par, c.Col, c.Find, c.CaseSensitive);
        EXPECT_EQ(result.Found, c.Expected.Found);
        // The position is compared after a failed match too, because the move past empty
        // paragraphs is part of the result.
        EXPECT_EQ(result.Par, c.Expected.Par);
        EXPECT_EQ(result.Col, c.Expected.Col);
    }
}

// ---------------------------------------------------------------------------
// Stand-ins for the parts that are not built yet

class TFakeTools : public IMessageHandlerTools
{
public:
    bool SearchWindowVisible() const override { return SearchVisible; }
    void CloseSearchWindow() override { ++SearchClosed; }
    void EnsureSearchWindow() override { ++SearchWindowMade; }
    TSearchWindowOptions SearchOptions() const override { return Options; }
    QString LastSearchText() const override { return LastText; }
    QString LastSearchTextAnsi() const override { return LastTextAnsi; }
    // An empty optional stands for no floating popup; a test that wants one stores its rectangle
    // in global coordinates.
    std::optional<QRect> FloatingSelectionPopup() const override { return Popup; }
    void SetSelectionPopupAlpha(int alpha) override { Alpha = alpha; }
    bool FastSearchActive() const override { return TypeAhead; }
    bool FastSearchProcessKey(int msg, int key, TShiftState) override
    {
        // Recorded before answering and even while the search is off, so that an unchanged list
        // proves the handler did not offer the key at all.
        TypeAheadKeys.push_back({msg, key});
        // True tells the handler that the search took the key, false that it should go on to the
        // widget.
        return TypeAhead;
    }
    // Keeps a copy of the request for the test and hands the caller a runner of its own. The copy
    // is needed because the request comes in by reference.
    std::unique_ptr<IToolRunner> CreateToolRunner(const TToolRunRequest& request) override
    {
        Runs.push_back(request);
        return std::make_unique<TRunner>(*this);
    }

    // Holds no state of its own but writes to the fake, so what it did can still be checked once
    // the handler has dropped it. It must not outlive the fake it refers to.
    struct TRunner : IToolRunner
    {
        explicit TRunner(TFakeTools& tools) : Tools(tools) {}
        // Returns an object owned by the fake and not by the runner, so a test may compare a
        // recorded sender with it after the runner is gone.
        QObject* Object() override { return &Tools.RunnerObject; }
        void ExecuteTool() override { ++Tools.Executed; }
        TFakeTools& Tools;
    };

    bool SearchVisible = false;
    int SearchClosed = 0;
    int SearchWindowMade = 0;
    TSearchWindowOptions Options;
    QString LastText;
    QString LastTextAnsi;
    std::optional<QRect> Popup;
    // Starts at -1, which is no alpha value, so a test can tell a popup that was never touched
    // from one made fully transparent.
    int Alpha = -1;
    std::vector<TToolRunRequest> Runs;
    QObject RunnerObject;
    int Executed = 0;
    bool TypeAhead = false;
    std::vector<std::pair<int, int>> TypeAheadKeys;
};

// Claims to be visible and not blocked at all times, which leaves the mouse position to decide
// about hovering. Showing, hiding and blocking do nothing; the hover flag is the one thing it
// remembers.
class TFakeSelectionPopup : public ISelectionPopup
{
public:
    bool Visible() const override { return true; }
    bool Blocked() const override { return false; }
    void SetBlocked(bool) override {}
    bool Hover() const override { return HoverFlag; }
    void SetHover(bool hover) override { HoverFlag = hover; }
    void ShowAt(QPoint) override {}
    void Hide() override {}
    bool HoverFlag = false;
};

// ---------------------------------------------------------------------------
// F3 on an editor page

class MessageHandlerSearchTest : public PagesTest
{
protected:
    MessageHandlerSearchTest()
    {
        // Takes the place of the find command, so a search that gets past the quick match ends up
        // in Finds and moves no caret.
        D->Commands().ReplaceSearch(evFind, [this](TOvEventHandler&, QObject* sender, TEventId, TSearchRequest& r) {
            // The request arrives by reference and is copied, since the tests look at it after the
            // call has returned.
            Finds.push_back({sender, r});
            return 3;
        });
        Spy(evSetStatusText);
        // The default for the tests below; the one about a missing search text clears it again.
        Tools.LastText = QStringLiteral("bar");
    }

    // Makes an editor page of the given kind and puts the caret where the search is to start. The
    // kind decides which text field of the request is filled, as the Unicode and ANSI tests show.
    TCustomPlusMemo& Editor(int kind, const QString& text, qsizetype par, qsizetype col)
    {
        TEditorParentFrm* page = NewEditorPage(kind);
        TCustomPlusMemo& memo = page->MainEditor()->Memo();
        // The text goes in before the caret, whose paragraph and column refer to it.
        memo.SetText(text);
        memo.SetCaretPar(par);
        memo.SetCaretCol(col);
        return memo;
    }

    struct TFind
    {
        QObject* Sender = nullptr;
        TSearchRequest Request;
    };
    std::vector<TFind> Finds;
    TFakeTools Tools;
    // Declared after Tools because it gets the address of it. Members are destroyed in reverse
    // order, so the handler goes before the fake it points to.
    TMessageHandler Handler{{.Dispatcher = D.get(), .Tools = &Tools}};
};

TEST_F(MessageHandlerSearchTest, WithoutALastSearchTextNothingHappens)
{
    Editor(pkUnicode, QStringLiteral("foo bar"), 0, 0);
    // With nothing to look for, the handler has to stop before its first visible effect: no find,
    // no status text, and no search window created on the way.
    Tools.LastText.clear();
    Handler.SearchAgain(false);
    EXPECT_TRUE(Finds.empty());
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Tools.SearchWindowMade, 0);
}

TEST_F(MessageHandlerSearchTest, AQuickMatchSelectsTheHitWithoutTheFindCommand)
{
    // The caret starts in the empty paragraph 1, so the match must first step to paragraph 2 and
    // then find "bar" within "foobar".
    TCustomPlusMemo& memo = Editor(pkUnicode, QStringLiteral("x\n\nfoobar baz"), 1, 0);
    Handler.SearchAgain(false);
    EXPECT_TRUE(Finds.empty());
    // Past the empty paragraph, "bar" of "foobar" selected with the caret after it.
    EXPECT_EQ(memo.CaretPar(), 2);
    EXPECT_EQ(memo.CaretCol(), 6);
    // A negative length means the selection reaches back from the caret: from column 6 to column
    // 3. Starting behind the hit, the next search does not find the same place again.
    EXPECT_EQ(memo.SelLength(), -3);
    EXPECT_EQ(memo.SelText(), QStringLiteral("bar"));
    // Two status texts, the notice and then an empty one. The second must come on the quick path
    // too, or the notice would stay in the status bar.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].S, QStringLiteral("Searching, Please Wait..."));
    EXPECT_EQ(Calls()[0].Sender, &Handler);
    EXPECT_EQ(Calls()[1].S, QString());
}

TEST_F(MessageHandlerSearchTest, TheFindCommandGetsTheSettledRequest)
{
    // CaseSensitive, WholeWord and Highlight have to show up unchanged in the request below, while
    // forward becomes Direction 0.
    Tools.Options = {.SearchForward = true, .CaseSensitive = true, .WholeWord = false, .Highlight = true};
    // Column 3 is the blank between the words, where the quick match fails as in the table above.
    // That failure is what sends the search to the find command.
    TCustomPlusMemo& memo = Editor(pkUnicode, QStringLiteral("foo bar"), 0, 3);
    Handler.SearchAgain(false);
    ASSERT_EQ(Finds.size(), 1u);
    // The sender is the editor to be searched and not the handler, which by contrast is the sender
    // of the status text.
    EXPECT_EQ(Finds[0].Sender, static_cast<QObject*>(&memo));
    const TSearchRequest& r = Finds[0].Request;
    EXPECT_EQ(r.FindText, QStringLiteral("bar"));
    EXPECT_EQ(r.ReplaceText, QString());
    EXPECT_TRUE(r.CaseSensitive);
    EXPECT_FALSE(r.WholeWord);
    EXPECT_FALSE(r.RegularExpression);
    EXPECT_TRUE(r.Highlight);
    EXPECT_FALSE(r.Prompt);
    EXPECT_EQ(r.Scope, 0);
    EXPECT_EQ(r.Direction, 0);
    EXPECT_EQ(r.Origin, 1);
    EXPECT_EQ(r.Reserved11, 0);
    EXPECT_EQ(r.FileMask, QStringLiteral("*.*"));
    EXPECT_TRUE(r.Reserved13);
    EXPECT_EQ(r.Reserved14, QString());
    EXPECT_TRUE(r.ShowMessages);
    // One of the two text fields is filled and the other left empty: FindText on a Unicode page,
    // FindTextAnsi on an ANSI page.
    EXPECT_EQ(r.FindTextAnsi, QString());
    EXPECT_EQ(Tools.SearchWindowMade, 1);
}

TEST_F(MessageHandlerSearchTest, ShiftF3SearchesBackwardOnAnAnsiPage)
{
    // Backward never tries the quick match, though "bar" is at the caret.
    TCustomPlusMemo& memo = Editor(pkAnsi, QStringLiteral("foobar"), 0, 0);
    // A positive length makes a selection from the caret towards the end, here columns 0 to 2, the
    // opposite of what a hit leaves behind.
    memo.SetSelLength(2);
    Handler.SearchAgain(true);
    ASSERT_EQ(Finds.size(), 1u);
    EXPECT_EQ(Finds[0].Request.Direction, 1);
    // The fake's ANSI text was left empty, so "bar" comes from LastText here.
    EXPECT_EQ(Finds[0].Request.FindTextAnsi, QStringLiteral("bar"));
    EXPECT_EQ(Finds[0].Request.FindText, QString());
    // A selection towards the end stays for a backward search.
    EXPECT_EQ(memo.SelLength(), 2);
}

TEST_F(MessageHandlerSearchTest, InsertGivesEveryEditorTheNewOverwriteMode)
{
    Spy(evToggleOverwrite);
    // Two pages of different kinds, since the new mode must reach every open editor and not just
    // the current one.
    TEditorParentFrm* first = NewEditorPage(pkUnicode);
    TEditorParentFrm* second = NewEditorPage(pkAnsi);
    EXPECT_TRUE(Handler.HandleKey(Press(VK_INSERT)));
    EXPECT_TRUE(D->State().Overwrite);
    EXPECT_TRUE(first->MainEditor()->Memo().Overwrite());
    EXPECT_TRUE(second->MainEditor()->Memo().Overwrite());
    // The editors are switched directly and the command follows once, not once for each editor.
    ASSERT_EQ(CalledIds(), std::vector<TEventId>({evToggleOverwrite}));
    // Its release changes nothing; the next press switches back.
    EXPECT_TRUE(Handler.HandleKey(Release(VK_INSERT)));
    Handler.HandleKey(Press(VK_INSERT));
    EXPECT_FALSE(first->MainEditor()->Memo().Overwrite());
}

// ---------------------------------------------------------------------------
// The speller's popup

TEST(MessageHandlerSpellPopup, BuildsTheSpellingMenuFromTheSpellersItems)
{
    // Each call adds one caption, and the state remembers between calls how far the menu has come.
    // The speller's list has to be fed in its own order, because the meaning of a caption depends
    // on what came before it.
    TSpellPopupState state;
    for (const TBrnSpellPopupItem& item : TBrnMemoHilitManager::SpellPopupItems({"cat", "cut"}))
        BuildSpellPopup(state, item.Caption);
    BuildSpellPopup(state, QStringLiteral("late"));

    using A = TSpellItemAction;
    // "cat" and "cut" appear twice: at the top they replace the one word, after "&Change All" they
    // become entries of its submenu with another action. "late" is missing, since the dialog item
    // closes the menu and later captions are dropped.
    const std::vector<TSpellMenuItem> expected = {
        {"cat", A::ReplaceWord},
        {"cut", A::ReplaceWord},
        {"I&gnore", A::Ignore},
        {"&Ignore All", A::IgnoreAll},
        {"&Add to Dictionary", A::AddToDictionary, true},
        {"&Change All", A::None, true, true, {{"cat", A::ChangeAll}, {"cut", A::ChangeAll}}},
        {"&Open SpellCheck Dialog", A::CheckDialog},
    };
    EXPECT_EQ(state.Items, expected);
    EXPECT_TRUE(state.SpellDialogItemAdded);
    // Counts the two suggestions that went into the submenu.
    EXPECT_EQ(state.SubItemCount, 2);

    // The next opening of the popup starts afresh.
    state.SpellDialogItemAdded = false;
    // These resets are all the caller does. Items still holds the seven old entries, and the next
    // call is expected to drop them and not append to them.
    state.MainItemCount = 0;
    state.InChangeAllSubmenu = false;
    BuildSpellPopup(state, QStringLiteral("(no suggestions)"));
    // The placeholder gets the action None, so a notice is not mistaken for a replacement word.
    EXPECT_EQ(state.Items, std::vector<TSpellMenuItem>({{"(no suggestions)", A::None}}));
}

// Gives the handler a real bar manager with the items it looks up by name. Those names must match
// the handler's, or it would find nothing to enable, click or fill.
class MessageHandlerBarsTest : public DispatcherTest
{
protected:
    MessageHandlerBarsTest()
    {
        for (const char* name : {"MacroRecordBtn", "MacroPlayBtn", "MacroStopBtn", "PasteMenuItem"})
            Bars.AddItem({.Name = name});
        Spelling = Bars.AddPopup(QStringLiteral("SpellingPopupItem"));
    }

    // Shows separators as "-", so one list comparison checks the captions, their order and the
    // grouping.
    QStringList Captions(const QMenu& menu) const
    {
        QStringList captions;
        for (const QAction* action : menu.actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }

    QWidget Window;
    TBarManager Bars{&Window};
    QMenu* Spelling = nullptr;
    TFakeTools Tools;
    // Comes last because it takes the addresses of Bars and Tools, and so it is also destroyed
    // before them.
    TMessageHandler Handler{{.Dispatcher = D.get(), .Bars = &Bars, .Tools = &Tools}};
};

TEST_F(MessageHandlerBarsTest, TheSpellingSubmenuSendsTheItemsCommands)
{
    TSearchRequest replace;
    // Catches the replace request that Change All sends. It goes through the search handlers and
    // not through a spied command, which is why it is missing from CalledIds below.
    D->Commands().ReplaceSearch(evReplace, [&replace](TOvEventHandler&, QObject*, TEventId, TSearchRequest& r) {
        replace = r;
        return 0;
    });
    Spy(evSpellReplaceWord);
    Spy(evSpellCheckDialog);

    for (const TBrnSpellPopupItem& item : TBrnMemoHilitManager::SpellPopupItems({"cat", "cut"}))
        Handler.BuildSpellPopup(item);
    // The separators stand before the two items that begin a group, and they count as actions: cat
    // 0, cut 1, separators at 4 and 6, Change All 7, the dialog item 8. The indexes below rest on
    // this.
    EXPECT_EQ(Captions(*Spelling), QStringList({"cat", "cut", "I&gnore", "&Ignore All", "-", "&Add to Dictionary", "-",
                                                "&Change All", "&Open SpellCheck Dialog"}));
    QAction* cut = Spelling->actions().at(1);
    QMenu* changeAll = Spelling->actions().at(7)->menu();
    // An assertion, because the next lines use the pointer and would crash on an item without a
    // submenu.
    ASSERT_NE(changeAll, nullptr);
    EXPECT_EQ(Captions(*changeAll), QStringList({"cat", "cut"}));

    cut->trigger();
    Spelling->actions().at(8)->trigger();
    changeAll->actions().at(0)->trigger();
    ASSERT_EQ(CalledIds(), std::vector<TEventId>({evSpellReplaceWord, evSpellCheckDialog}));
    // The clicked action itself is the sender when a word is replaced, whereas the dialog command
    // is sent without one.
    EXPECT_EQ(Calls()[0].Sender, cut);
    EXPECT_EQ(Calls()[1].Sender, nullptr);
    // The handler leaves the search text empty and supplies only the replacement, the caption of
    // the submenu entry that was clicked.
    EXPECT_EQ(replace.FindText, QString());
    EXPECT_EQ(replace.ReplaceText, QStringLiteral("cat"));
    EXPECT_TRUE(replace.CaseSensitive);
    EXPECT_TRUE(replace.WholeWord);
    EXPECT_EQ(replace.Scope, 0);
    EXPECT_EQ(replace.Direction, 0);
    EXPECT_EQ(replace.Origin, 0);

    // evSpellPopupClear and evUpdateEditorPopup: the next popup starts afresh.
    Handler.ClearSpellPopup();
    // Clearing empties the menu, while this call resets the counters. Both are needed: with the
    // old counters the next caption would still be taken for one after the closing dialog item,
    // and dropped.
    Handler.ResetSpellPopupCounters();
    EXPECT_TRUE(Spelling->actions().isEmpty());
    Handler.BuildSpellPopup({QStringLiteral("(no suggestions)")});
    EXPECT_EQ(Captions(*Spelling), QStringList({"(no suggestions)"}));
}

TEST_F(MessageHandlerBarsTest, MacroEndsSetTheButtonsAndRefocusTheEditor)
{
    Spy(evFocusEditor);
    struct TCase
    {
        void (TMessageHandler::*Event)();
        bool Record, Play, Stop;
    };
    // Only a cancelled recording leaves Play disabled; the three other endings enable it. Stop is
    // off after all four, as nothing is running any more.
    const TCase cases[] = {
        {&TMessageHandler::MacroRecordCancelled, true, false, false},
        {&TMessageHandler::MacroPlaybackFinished, true, true, false},
        {&TMessageHandler::MacroPlaybackCancelled, true, true, false},
        {&TMessageHandler::MacroRecordFinished, true, true, false},
    };
    for (const TCase& c : cases) {
        // Each row expects Record to be enabled, so every round starts with the three buttons
        // disabled and the handler has to do the enabling itself.
        for (const char* name : {"MacroRecordBtn", "MacroPlayBtn", "MacroStopBtn"})
            Bars.SetEnabled(QString::fromLatin1(name), !c.Record);
        // Drops the focus command of the round before, so that the check below sees exactly one.
        ClearCalls();
        (Handler.*c.Event)();
        EXPECT_EQ(Bars.IsEnabled(QStringLiteral("MacroRecordBtn")), c.Record);
        EXPECT_EQ(Bars.IsEnabled(QStringLiteral("MacroPlayBtn")), c.Play);
        EXPECT_EQ(Bars.IsEnabled(QStringLiteral("MacroStopBtn")), c.Stop);
        EXPECT_EQ(CalledIds(), std::vector<TEventId>({evFocusEditor}));
    }
}

TEST_F(MessageHandlerBarsTest, CtrlVRunsThePasteItemWhileTheClipboardHoldsText)
{
    int clicks = 0;
    Bars.SetItemHandler(QStringLiteral("PasteMenuItem"), [&clicks](QAction*) { ++clicks; });
    // The item follows the clipboard at the key, whatever a menu last showed.
    Bars.SetEnabled(QStringLiteral("PasteMenuItem"), false);
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    // The press refreshes the item from the clipboard, clicks it and is consumed because the item
    // ran. Without the refresh the item, disabled above, would refuse the click.
    EXPECT_TRUE(Handler.HandleKey(Press('V', kCtrl)));
    EXPECT_EQ(clicks, 1);
    // Ends the hold, so the press below counts as a new one and not as part of this one.
    Handler.HandleKey(Release('V', kCtrl));
    // Without text the key goes on to the focused control.
    QGuiApplication::clipboard()->clear();
    // The disabled item does not run, the condition for consuming the key is not met, and the
    // result is false. That lets a focused control do its own paste.
    EXPECT_FALSE(Handler.HandleKey(Press('V', kCtrl)));
    EXPECT_FALSE(Bars.IsEnabled(QStringLiteral("PasteMenuItem")));
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------
// The small handlers

class MessageHandlerEventsTest : public DispatcherTest
{
protected:
    TFakeTools Tools;
    // No bars, tab bar or main window are given: the handlers below have to do their work with a
    // dispatcher and tools alone.
    TMessageHandler Handler{{.Dispatcher = D.get(), .Tools = &Tools}};
};

TEST_F(MessageHandlerEventsTest, HelpShowsTheContextAndItsOffset)
{
    // The offset is what remains above the base of the range: 1005 gives 5 over 1000, 150 gives 50
    // over 100, and 42, below both bases, gives 0. Context 0 means no help and shows nothing.
    const struct
    {
        int Context;
        const char* Message; // null: none shown
    } cases[] = {
        {1005, "REAL Context = 1005, Offset Context = 5"},
        {150, "REAL Context = 150, Offset Context = 50"},
        {42, "REAL Context = 42, Offset Context = 0"},
        {0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Context);
        // Forgets the message of the round before, without which the count of one would fail from
        // the second row on.
        Dialogs.Clear();
        Handler.ShowHelpContext(c.Context, false);
        if (!c.Message) {
            EXPECT_TRUE(Dialogs.Shown().empty());
            continue;
        }
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Message.Message, QString::fromLatin1(c.Message));
        EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtInformation);
        EXPECT_EQ(Dialogs.Shown()[0].Message.Buttons, mbOK);
    }
    // Starts as true so that the change is visible: the handler answers the request itself and
    // turns the caller's own help call off.
    bool callHelp = true;
    EXPECT_FALSE(Handler.AppHelp(1, 1005, callHelp));
    EXPECT_FALSE(callHelp);
}

TEST_F(MessageHandlerEventsTest, ForwardedEvents)
{
    for (TEventId id : {evFocusEditor, evSpellPopupClear, evUpdateCurrentLineHighlight, evShowLineNumbersInGutter,
                        evShowParagraphNumbers})
        Spy(id);
    Handler.AppRestore(nullptr);
    Handler.SpellPopupCreate();
    Handler.SpellPromptWord();
    Handler.GutterLineNumbersClick();
    Handler.GutterParagraphNumbersClick();
    // One command for each of the five calls, in the order they were made; a handler that sent a
    // second spied one would lengthen the list.
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evFocusEditor, evSpellPopupClear, evUpdateCurrentLineHighlight,
                                                  evShowLineNumbersInGutter, evShowParagraphNumbers}));
    bool show = true;
    // The flag is passed by reference, and the handler turns it off so that its caller does not
    // show a popup of its own.
    Handler.LiveSpellSuggestPopup(nullptr, QStringLiteral("teh"), show);
    EXPECT_FALSE(show);
}

TEST_F(MessageHandlerEventsTest, AToolButtonRunsTheToolAtItsTag)
{
    Spy(evLoadToolSettings);
    D->GetToolList() = QStringList({"Lint", "Format"});
    QAction button;
    // The tag is a 0-based index into the tool list: 1 picks "Format", and 2, equal to the size of
    // the list, is the first value out of range.
    button.setProperty("tag", 1);
    Handler.ToolItemClick(&button);
    ASSERT_EQ(Tools.Runs.size(), 1u);
    EXPECT_EQ(Tools.Runs[0].ToolName, QStringLiteral("Format"));
    EXPECT_EQ(Tools.Runs[0].DocClass, QString()); // no editor page
    ASSERT_EQ(CalledIds(), std::vector<TEventId>({evLoadToolSettings}));
    // The settings command gets the runner's object as its sender, so the receiver knows which
    // runner to fill.
    EXPECT_EQ(Calls()[0].Sender, &Tools.RunnerObject);
    EXPECT_EQ(Tools.Executed, 1);
    // A tag outside the list runs nothing.
    button.setProperty("tag", 2);
    Handler.ToolItemClick(&button);
    EXPECT_EQ(Tools.Runs.size(), 1u);
}

// ---------------------------------------------------------------------------
// In a window, fed through the window as the platform feeds it

class MessageHandlerWindowTest : public DispatcherTest
{
protected:
    MessageHandlerWindowTest()
    {
        auto* layout = new QVBoxLayout(&Window);
        Tabs = new QTabBar(&Window);
        Edit = new QLineEdit(&Window);
        Tracked = new QWidget(&Window);
        // Without tracking Qt delivers mouse moves only while a button is pressed, and the counter
        // would stay at 0.
        Tracked->setMouseTracking(true);
        // Leaves room for the points the mouse test uses, which go down to 30 pixels below the top
        // of this widget.
        Tracked->setMinimumHeight(100);
        Tracked->installEventFilter(&MoveCounter);
        layout->addWidget(Tabs);
        layout->addWidget(Edit);
        layout->addWidget(Tracked);
        Window.resize(300, 240);
        Window.show();
        // The window has to be active before the focus counts, and the pending events must run
        // before a test asks for the focus widget.
        Window.activateWindow();
        QApplication::setActiveWindow(&Window);
        Edit->setFocus();
        QCoreApplication::processEvents();
        // Set here and not in the member's initializer because the widgets exist only from this
        // point on. The context is complete before Install lets events in.
        Handler.SetContext({.Dispatcher = D.get(), .TabBar = Tabs, .MainWindow = &Window,
                            .SelectionPopup = &Popup, .Tools = &Tools});
        Handler.Install();
    }

    void Key(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat = false)
    {
        // Enters where the platform's own key events do, so Qt's shortcut matching runs before the
        // widget gets the key. Sending an event straight to the line edit would skip that step and
        // could not show who wins.
        qt_handleKeyEvent(Window.windowHandle(), type, key, modifiers, QString(), repeat);
    }

    // Counts the mouse moves that reach the widget.
    struct TMoveCounter : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseMove)
                ++Moves;
            // False lets the event go on to the widget; the filter counts and takes nothing away.
            return false;
        }
        int Moves = 0;
    };

    QWidget Window;
    QTabBar* Tabs = nullptr;
    QLineEdit* Edit = nullptr;
    QWidget* Tracked = nullptr;
    TMoveCounter MoveCounter;
    TFakeSelectionPopup Popup;
    TFakeTools Tools;
    // The last member, and so the first destroyed: the handler goes before the window, the fakes
    // and the popup its context points to.
    TMessageHandler Handler;
};

TEST_F(MessageHandlerWindowTest, HoldingCtrlSSavesOnceAndNoActionTakesIt)
{
    ASSERT_EQ(QApplication::focusWidget(), Edit);
    Spy(evSaveDocument);
    int actionFired = 0;
    QAction save(&Window);
    save.setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // A shortcut works only once its action belongs to a widget of the active window. Now two
    // parties claim Ctrl+S, the filter and this action.
    Window.addAction(&save);
    QObject::connect(&save, &QAction::triggered, [&actionFired] { ++actionFired; });

    Key(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    // A held key as X11 reports it: three pairs of release and press marked as repeats, between
    // one real press and one real release.
    for (int i = 0; i < 3; ++i) {
        Key(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, true);
        Key(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, true);
    }
    Key(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evSaveDocument}));
    Key(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    Key(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
    // The real release ended the first hold, so the second press saves again.
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evSaveDocument, evSaveDocument}));
    // The filter must claim the key before shortcut matching; if the action fired as well, one key
    // would do two things.
    EXPECT_EQ(actionFired, 0);
    EXPECT_EQ(Edit->text(), QString());
}

// While a modal dialog is up (Go To, the syntax setup), the main window's
// shortcuts do nothing: Ctrl+S saves nothing, Alt+F4 leaves the program
// running, Ctrl+T opens nothing inside the dialog. The keys are the dialog's:
// its edit still takes Ctrl+A and Ctrl+V. Once it is gone, and beside a
// window of the program that is not modal, the shortcuts work as before.
TEST_F(MessageHandlerWindowTest, AModalDialogHoldsTheMainWindowsShortcutsBack)
{
    Spy(evSaveDocument);
    // The command of Ctrl+T; spied so that the empty list of calls below covers that key as well.
    Spy(evShowTemplates);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto keys = [](QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers);
    };
    // Shows a window and moves activation and focus to it, which decides whose keys the filter
    // believes it sees.
    auto showAndFocus = [](QWidget& window, QWidget* focus) {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        focus->setFocus();
        QCoreApplication::processEvents();
    };

    QDialog dialog(&Window);
    auto* field = new QLineEdit(&dialog);
    field->setText(QStringLiteral("typed"));
    // Shown with a modality and not run with exec, which would block here and keep the test from
    // sending its keys.
    dialog.setWindowModality(Qt::ApplicationModal);
    showAndFocus(dialog, field);
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_EQ(QApplication::focusWidget(), field);
    keys(dialog.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    keys(dialog.windowHandle(), Qt::Key_T, Qt::ControlModifier);
    keys(dialog.windowHandle(), Qt::Key_F4, Qt::AltModifier);
    // The order matters: Ctrl+A selects "typed" and Ctrl+V then replaces it. Had the selection not
    // happened, the field would read "typedpasted".
    keys(dialog.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    keys(dialog.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Fakes.MainWindow.CloseRequests, 0);
    EXPECT_EQ(field->text(), QStringLiteral("pasted"));
    EXPECT_TRUE(dialog.isVisible());
    // Hiding ends the modality, which the rest of the test depends on.
    dialog.hide();

    // A window of the program that is not modal: the shortcuts go on working.
    QWidget tool;
    auto* toolField = new QLineEdit(&tool);
    showAndFocus(tool, toolField);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    keys(tool.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evSaveDocument}));
    tool.hide();

    showAndFocus(Window, Edit);
    keys(Window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evSaveDocument, evSaveDocument}));
}

TEST_F(MessageHandlerWindowTest, CtrlVPastesIntoTheLineEditWithoutThePasteCommand)
{
    Spy(evPaste);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    Key(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    // The text is there once and no command was sent: the filter let the key through and the line
    // edit did the paste itself.
    EXPECT_EQ(Edit->text(), QStringLiteral("pasted"));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MessageHandlerWindowTest, TypeAheadSearchTakesWhatAnInputMethodComposes)
{
    // An input method delivers finished text in an event of its own, without a key press, so the
    // key table does not see it. The filter has to watch this event type as well.
    const auto commit = [this](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(Edit, &event);
    };
    Tools.TypeAhead = true;
    commit(QStringLiteral("\u00E9"));
    EXPECT_EQ(Edit->text(), QString());
    // One character, passed on as WM_CHAR just like a typed one, while the edit stays empty.
    EXPECT_EQ(Tools.TypeAheadKeys, (std::vector<std::pair<int, int>>{{WM_CHAR, 0xE9}}));
    // Without the search the widget types it as usual.
    Tools.TypeAhead = false;
    commit(QStringLiteral("\u00E9"));
    EXPECT_EQ(Edit->text(), QStringLiteral("\u00E9"));
    // Still the one entry from before: with the search off, the handler did not even offer the
    // text.
    EXPECT_EQ(Tools.TypeAheadKeys.size(), 1u);
}

TEST_F(MessageHandlerWindowTest, TheWheelOverTheTabsScrollsThemAndKeepsTheCurrentTab)
{
    Tabs->setUsesScrollButtons(true);
    // Far more tabs than fit into a window 300 pixels wide, so the bar has something to scroll.
    for (int i = 0; i < 30; ++i)
        Tabs->addTab(QStringLiteral("Document %1").arg(i));
    Tabs->setCurrentIndex(3);
    QCoreApplication::processEvents();
    // Qt's own name for the scroll button inside a tab bar. Its visibility proves the overflow;
    // without that the positions compared below could not change.
    auto* right = Tabs->findChild<QToolButton*>(QStringLiteral("ScrollRightButton"));
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(right->isVisible());

    const QPoint over = Tabs->mapTo(&Window, Tabs->rect().center());
    // Sends a wheel turn to the native window, which passes it to the widget under the pointer. A
    // delta of 120 is one notch, and a negative one turns towards the user.
    auto turn = [this, over](int delta) {
        QWheelEvent wheel(over, Window.mapToGlobal(over), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Window.windowHandle(), &wheel);
    };
    // The left edge of the first tab serves as the measure of scrolling: it moves left as the bar
    // scrolls on and right as it scrolls back.
    const int firstLeft = Tabs->tabRect(0).left();
    turn(-120);
    turn(-120);
    // By default QTabBar changes the current tab on the wheel, so an unchanged index shows that
    // the filter took the event first.
    EXPECT_EQ(Tabs->currentIndex(), 3);
    EXPECT_LT(Tabs->tabRect(0).left(), firstLeft);
    const int scrolledLeft = Tabs->tabRect(0).left();
    turn(120);
    EXPECT_EQ(Tabs->currentIndex(), 3);
    EXPECT_GT(Tabs->tabRect(0).left(), scrolledLeft);
}

TEST_F(MessageHandlerWindowTest, MouseMovesReachTheWidgetsWhileTheSelectionPopupFloats)
{
    const QPoint inside = Tracked->mapTo(&Window, QPoint(10, 10));
    const QPoint global = Window.mapToGlobal(inside);
    // Relative to the first point, the rectangle spans -5 to 5 vertically, and doubling its height
    // adds another 10. The move by 20 therefore lands outside and the one by 1 inside.
    Tools.Popup = QRect(global - QPoint(5, 5), QSize(40, 10)); // the hover area is twice as high
    QTest::mouseMove(Window.windowHandle(), inside);
    QTest::mouseMove(Window.windowHandle(), inside + QPoint(0, 20));
    // Both moves arrived although a popup floats; the handler watches them and must not swallow
    // them, or widgets below would lose their own hover handling.
    EXPECT_EQ(MoveCounter.Moves, 2);
    EXPECT_FALSE(Popup.HoverFlag);
    EXPECT_EQ(Tools.Alpha, 175);
    QTest::mouseMove(Window.windowHandle(), inside + QPoint(1, 1));
    EXPECT_EQ(MoveCounter.Moves, 3);
    EXPECT_TRUE(Popup.HoverFlag);
    // Back over the hover area the popup becomes fully opaque, after the 175 it had while the
    // mouse was away.
    EXPECT_EQ(Tools.Alpha, 255);
}

TEST_F(MessageHandlerWindowTest, F1TakesTheContextOfTheToolBarItemUnderTheMouse)
{
    auto* bar = new QToolBar(&Window);
    QAction* item = bar->addAction(QStringLiteral("Item"));
    // The context is set on the action and not on the button drawn for it, so the lookup must find
    // its way from the widget under the mouse back to the action.
    item->setProperty("helpContext", 1005);
    Window.layout()->addWidget(bar);
    Edit->setProperty("helpContext", 150);
    // Lets the layout place the new bar; the screen positions taken below would otherwise be those
    // from before it was added.
    QCoreApplication::processEvents();

    bool fromBar = false;
    const QWidget* button = bar->widgetForAction(item);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(TMessageHandler::HelpContextAt(button->mapToGlobal(button->rect().center()), &fromBar), 1005);
    EXPECT_TRUE(fromBar);
    // A plain widget carries the context itself. The flag was true from the call before, so false
    // here shows that it is written anew.
    EXPECT_EQ(TMessageHandler::HelpContextAt(Edit->mapToGlobal(Edit->rect().center()), &fromBar), 150);
    EXPECT_FALSE(fromBar);
    // Nothing here carries a context, and the answer is 0, for which the help handler shows no
    // message.
    EXPECT_EQ(TMessageHandler::HelpContextAt(Tracked->mapToGlobal(Tracked->rect().center()), &fromBar), 0);
}

// The capture frame moves with Ctrl+arrows: the program's key filter, which
// scrolls the editor with them, leaves them to the frame while it is active.
TEST_F(MessageHandlerWindowTest, CtrlArrowsMoveTheCaptureFrameAndScrollOnlyInTheMainWindow)
{
    TSearchMessageTools tools(D.get());
    // Replaces the whole context, so the fake popup and fake tools are out of play: whether the
    // frame is active is now answered by the real tools. The filter installed by the fixture stays
    // in place.
    Handler.SetContext({.Dispatcher = D.get(), .TabBar = Tabs, .MainWindow = &Window, .Tools = &tools});
    Spy(evScrollLineUp);
    Spy(evScrollLineDown);
    const auto ctrl = [](QWindow* window, Qt::Key key) {
        qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::ControlModifier, QString(), false);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::ControlModifier, QString(), false);
    };

    TSnipletMeasurementFormEx frame(true);
    frame.show();
    QApplication::setActiveWindow(&frame);
    // Activation arrives as an event of its own. Keys sent earlier would still be judged as keys
    // of the main window and scroll the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const QPoint start = frame.pos();
    ctrl(frame.windowHandle(), Qt::Key_Up);
    ctrl(frame.windowHandle(), Qt::Key_Up);
    ctrl(frame.windowHandle(), Qt::Key_Down);
    // Two steps up and one down, a pixel each, leave the frame one pixel higher. The empty list of
    // calls below shows that none of these keys scrolled as well.
    EXPECT_EQ(frame.pos(), start + QPoint(0, -1));
    EXPECT_TRUE(Calls().empty());

    frame.hide();
    QApplication::setActiveWindow(&Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    // The same key as before, now with the main window active: the frame's claim must end with its
    // activation, and Ctrl+Up scrolls again.
    ctrl(Window.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evScrollLineUp}));
}

} // namespace
