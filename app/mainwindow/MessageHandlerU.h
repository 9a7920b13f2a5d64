#pragma once

// The application's message filter: the program's keyboard and mouse front
// door. It sees every key, wheel and mouse event of the user-interface thread
// before any widget does and turns a fixed set of keys and wheel turns into
// dispatcher commands, whatever control has the focus. The same object
// carries the small handlers that other parts call back: help and restore,
// the speller's suggestion popup, the live-spelling popup, the macro
// recorder's end events, the external-tool buttons and two gutter items.
//
// The key handling is split in two. Decide() is a pure function from one key
// (virtual key, exact shift state, press or release, auto-repeat) and the
// program's state (TKeyContext) to what happens (TKeyDecision): the actions
// to run in order, whether the key is cleared, and the guard that keeps a
// held key from running its shortcut again. The Qt side (eventFilter) builds
// both from the event and the program, runs the actions and swallows the
// event when the decision says so.
//
//   MessageHandler->SetContext({.Dispatcher = &d, .Bars = &bars, .TabBar = tabs, .MainWindow = &form});
//   MessageHandler->Install();                 // qApp's event filter
//   form.MessageFilter = MessageHandler;       // taken out when the window closes

#include "app/shared/MessageTools.h"
#include "core/dispatch/EventIds.h"
#include "platform/ui/KeyTable.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ISelectionPopup;
class QAbstractScrollArea;
class QAction;
class QKeyEvent;
class QMenu;
class QTabBar;
class QWheelEvent;
class QWidget;
class QWindow;
class TBarManager;
class TInputGate;
class TLiveSpellHighlighterU;
class TOvEventHandler;
struct TBrnSpellPopupItem;

// ---------------------------------------------------------------------------
// Keys (TKeyInput, and the hooks through which the filter reaches windows and
// panels, are in app/shared/MessageTools.h: the commands share them)

enum class TWindowState : unsigned char { Normal, Maximized, Minimized };

// What the key table reads of the program.
struct TKeyContext
{
    bool MessageDlgShowing = false; // a message box or task dialog is open
    // A modal dialog of the program is open: the keys are its own, and the
    // main window's shortcuts are held back.
    bool ModalDialogShowing = false;
    bool EditBoxFocused = false; // the focus is in a line edit
    bool EditorFocused = false; // the active editor has the focus
    bool SearchWindowVisible = false;
    bool GotoWindowVisible = false;
    bool CaptureEditFocused = false; // the capture frame's hidden edit box has the focus
    bool OverwriteToggleRunning = false;
    bool FastSearchActive = false; // type-ahead search runs
    TWindowState WindowState = TWindowState::Normal;
    // The highlight level whose item is down: 1 minimum, 2 medium, 3
    // maximum, 0 none; and the tags of the three items in that order.
    int HighlightLevelDown = 0;
    std::array<int, 3> HighlightLevelTags{1, 2, 3};
    bool ClipboardPictureOnly = false; // a picture and no text (read for Ctrl+V only)
    bool KeyGuard = false;
};

enum class TKeyActionKind : unsigned char {
    Send, // the command Id through the entry point that serves it
    EditSelectAll, // the focused line edit
    EditCopy,
    EditCut,
    EditUndo,
    EditorCopy, // the active editor
    EditorPaste,
    EditorCut,
    CloseSearchWindow,
    CancelGotoWindow,
    InvertOverwrite, // the dispatcher's overwrite mode inverted and given to every editor
    ContextHelp,
    SearchAgain,
    PasteItem, // what the Paste item does; answers 1 when it took the key
    WhiteSpaceItem, // what the Show White Space item does: its tick flips, then its command runs
    EndFastSearch,
    FastSearchKey, // Msg and Key to type-ahead search; answers 1 when it consumed the key
    CloseMainWindow,
};

struct TKeyAction
{
    TKeyActionKind Kind = TKeyActionKind::Send;
    TEventId Id{}; // Send
    int I1 = 0;
    int I2 = 0;
    int I3 = 0;
    int J1 = -1;
    int J2 = -1;
    // The key is cleared when the action answers this.
    std::optional<int> ConsumeOnResult;
    bool InvertDirection = false; // SearchAgain: exactly Shift searches the other way
    int Msg = 0; // FastSearchKey
    int Key = 0;

    friend bool operator==(const TKeyAction&, const TKeyAction&) = default;
};

struct TKeyDecision
{
    std::vector<TKeyAction> Actions;
    bool Consume = false; // the key is cleared (an action may clear it as well)
    bool KeyGuard = false; // the guard after this key
    // The filter stops at this key: the release does not reset the guard and
    // the macro recorder does not see the key.
    bool Ended = false;
};

// The key table. Commands run on a press only; a release resets the guard and
// clears the keys its row clears. An auto-repeated press runs no command but
// F3's search and Ctrl+V's paste.
TKeyDecision Decide(const TKeyInput& key, const TKeyContext& context);

// Whether the filter acts on the key whatever has the focus: no menu action
// may take it as its shortcut.
bool IsFilterOwnedKey(const TKeyInput& key);

// The key event as a TKeyInput: Backtab is Tab with Shift, the keypad
// modifier is no part of the shift state, held mouse buttons are.
TKeyInput KeyInputOf(const QKeyEvent& event, Qt::MouseButtons buttons);

// ---------------------------------------------------------------------------
// Search again

// The paragraphs a quick match looks at.
struct TQuickMatchText
{
    qsizetype ParagraphCount = 0;
    std::function<QString(qsizetype par)> Paragraph;
    std::function<bool(QChar)> IsDelimiter;
};

struct TQuickMatchResult
{
    bool Found = false;
    // The caret afterwards: past empty paragraphs (kept when the match
    // fails), at the end of the hit when it succeeds.
    qsizetype Par = 0;
    qsizetype Col = 0;

    friend bool operator==(const TQuickMatchResult&, const TQuickMatchResult&) = default;
};

// Within one paragraph: the column after the first occurrence of text in the
// run from column to the next delimiter, when the word around the column
// holds text (compared without case unless caseSensitive) and the run holds
// it exactly; nothing otherwise.
std::optional<qsizetype> QuickMatchInParagraph(QStringView paragraph, qsizetype column, QStringView text,
                                               bool caseSensitive, const std::function<bool(QChar)>& isDelimiter);
// From the caret: empty paragraphs that are not the last are skipped first.
TQuickMatchResult QuickMatch(const TQuickMatchText& text, qsizetype caretPar, qsizetype caretCol, const QString& find,
                             bool caseSensitive);

// ---------------------------------------------------------------------------
// The speller's popup

enum class TSpellItemAction : unsigned char {
    None,
    ReplaceWord, // evSpellReplaceWord, the clicked item as Sender
    Ignore,
    IgnoreAll,
    AddToDictionary,
    CheckDialog,
    ChangeAll, // evReplace of the word at the caret with the caption
};

struct TSpellMenuItem
{
    QString Caption;
    TSpellItemAction Action = TSpellItemAction::None;
    bool BeginGroup = false;
    bool Submenu = false; // "&Change All"
    std::vector<TSpellMenuItem> SubItems;

    friend bool operator==(const TSpellMenuItem&, const TSpellMenuItem&) = default;
};

// The "Spelling" submenu of the editors' popup while it is rebuilt from the
// speller's items, one caption at a time.
struct TSpellPopupState
{
    bool SpellDialogItemAdded = false;
    bool InChangeAllSubmenu = false;
    int MainItemCount = 0;
    int SubItemCount = 0;
    std::vector<TSpellMenuItem> Items;
};

// Takes one caption of the speller's popup into the menu.
void BuildSpellPopup(TSpellPopupState& state, const QString& caption);

// ---------------------------------------------------------------------------
// Help

// The offset a help context is shown with: Data - 1000 above 1000, Data - 100
// above 100, else 0.
int HelpContextOffset(int data);
QString HelpContextMessage(int data);

// ---------------------------------------------------------------------------

// What the filter works with; every part is optional.
struct TMessageHandlerContext
{
    TOvEventHandler* Dispatcher = nullptr;
    TBarManager* Bars = nullptr;
    QTabBar* TabBar = nullptr; // the document tab strip
    QWidget* MainWindow = nullptr;
    ISelectionPopup* SelectionPopup = nullptr;
    IMessageHandlerTools* Tools = nullptr;
};

class TMessageHandler : public QObject, public IMessageFilterHandlers
{
    Q_OBJECT

public:
    explicit TMessageHandler(TMessageHandlerContext context = {}, QObject* parent = nullptr);
    ~TMessageHandler() override;

    void SetContext(const TMessageHandlerContext& context);
    const TMessageHandlerContext& Context() const { return m_context; }
    // Puts the filter on the application, or takes it off.
    void Install();
    void Remove();

    bool KeyGuard() const { return m_keyGuard; }
    // Input from the window system waits for its turn (InputGate.h).
    bool InputWaits() const;
    void SetKeyGuard(bool guard) { m_keyGuard = guard; }

    // The key table's input from the program for one key.
    TKeyContext KeyContext(const TKeyInput& key) const;
    // Decides about one key event and carries the decision out; true when
    // the key is cleared.
    bool HandleKey(const TKeyInput& key);
    // Runs one action of a decision and returns its answer.
    int RunAction(const TKeyAction& action, const TKeyInput& key);

    // F3: searches for the last search text again in the active editor,
    // backward when the search window says so (invertDirection turns it
    // round). Nothing while a message box shows or without a last text.
    void SearchAgain(bool invertDirection);
    // F1: the help context under the mouse, shown through AppHelp.
    void ContextHelp();
    // The help context of the control at a screen point: of the item under
    // it on a tool bar, menu or menu bar (fromBar set), else the control's
    // own.
    static int HelpContextAt(QPoint globalPos, bool* fromBar = nullptr);
    void ShowHelpContext(int context, bool fromBar);
    // The wheel turned by delta over the widget: true when the filter took it.
    bool HandleWheel(QWidget* widget, int delta);

    // --- Handlers the program binds -------------------------------------------
    // The application's help request: the message with the context and its
    // offset; the platform's help is never called. False.
    bool AppHelp(int command, int data, bool& callHelp);
    void AppRestore(QObject* sender);
    // One item of the speller's popup into the "Spelling" submenu.
    void BuildSpellPopup(const TBrnSpellPopupItem& item) override;
    void SpellPopupCreate() override;
    void SpellPromptWord();
    // The live-spelling highlighters open no popup of their own.
    void LiveSpellSuggestPopup(TLiveSpellHighlighterU* sender, const QString& word, bool& show) override;
    void MacroPlaybackFinished();
    void MacroPlaybackCancelled();
    void MacroRecordFinished();
    void MacroRecordCancelled();
    // Runs the external tool at the Tag of the item in the dispatcher's list.
    void ToolItemClick(QObject* sender);
    // Runs the external tool at the index in the dispatcher's list.
    void RunTool(int index) override;
    void GutterLineNumbersClick();
    void GutterParagraphNumbersClick();

    // evUpdateEditorPopup: a new opening of the editors' popup.
    void ResetSpellPopupCounters();
    // evSpellPopupClear: the submenu emptied.
    void ClearSpellPopup() override;
    const TSpellPopupState& SpellPopup() const { return m_spell; }
    // The submenu as the state says; a click sends the item's command.
    void RealizeSpellPopup(QMenu& menu);
    void SpellItemClick(const TSpellMenuItem& item, QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IMessageHandlerTools& Tools() const;
    int Send(TEventId id, const TKeyAction& args, QObject* sender = nullptr);
    int PasteItem();
    void WhiteSpaceItem();
    void InvertOverwrite();
    bool KeyEvent(QKeyEvent& event);
    // Where no input gate holds the keys back (no X11): a key that must
    // wait its turn (InputTurn.h) is put off (TOvEventHandler::PutOff) and
    // taken from everyone now; true then.
    bool HoldKey(QWindow* window, QEvent& event);
    // Whether the dispatcher holds the input for the window back.
    bool DispatcherHolds(const QWindow* window) const;
    // A key came to the document window while no window is active: the
    // window becomes the active one, so that its shortcuts see the key.
    void TakeActivationForKey(QWindow* window);
    void MouseMoved(QPoint globalPos);
    bool Wheel(QWindow* window, QWheelEvent& event);
    void EnableMacroButtons(bool record, bool play, bool stop);
    template <class F>
    void Guarded(const char* method, F&& code);

    TMessageHandlerContext m_context;
    std::unique_ptr<IMessageHandlerTools> m_noTools;
    bool m_installed = false;
    // Keys and clicks from the X server wait their turn (InputGate.h).
    std::unique_ptr<TInputGate> m_inputGate;
    // What the dispatcher holds back (InputTurn.h): input for the document
    // window while a file loads or saves, or while work is put off.
    int m_inputHolder = 0;
    bool m_keyGuard = false;
    TSpellPopupState m_spell;
};

// The program's message filter while one exists (the first one made).
extern TMessageHandler* MessageHandler;
