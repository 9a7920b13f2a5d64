#include "app/mainwindow/MessageHandlerU.h"

#include "app/pages/ActiveEditor.h"
#include "app/mainwindow/MainBindings.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/dispatch/PageServices.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/CancelDlgU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HeldInput.h"
#include "platform/ui/InputGate.h"
#include "platform/ui/InputTurn.h"
#include "syntax/manager/BrnSpellDialogs.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

TMessageHandler* MessageHandler = nullptr;

namespace {

const TShiftState kCtrl = ssCtrl;
const TShiftState kShift = ssShift;
const TShiftState kCtrlShift = ssCtrl | ssShift;

constexpr std::uint16_t kVkF3 = VK_F1 + 2;
constexpr std::uint16_t kVkF4 = VK_F1 + 3;

// The Windows help command that asks for the topic of a context.
constexpr int HELP_CONTEXT = 1;

const QString kSpellingPopup = QStringLiteral("SpellingPopupItem");
const QString kPasteItem = QStringLiteral("PasteMenuItem");
const QString kWhiteSpaceItem = QStringLiteral("ShowWhiteSpacePopupItem");
// Marks the "&Change All" submenus the filter made, so that a rebuild frees them.
const char* const kSpellSubmenu = "ovSpellSubmenu";

TKeyAction Command(TEventId id)
{
    TKeyAction action;
    action.Id = id;
    return action;
}

TKeyAction Act(TKeyActionKind kind)
{
    TKeyAction action;
    action.Kind = kind;
    return action;
}

TKeyAction TypeAheadKey(int msg, int key)
{
    TKeyAction action = Act(TKeyActionKind::FastSearchKey);
    action.Msg = msg;
    action.Key = key;
    return action;
}

bool IsArrow(std::uint16_t vk)
{
    return vk >= VK_LEFT && vk <= VK_DOWN;
}

// A key with Alt and without Ctrl: what Windows reports as a system key.
bool IsSystemKey(TShiftState shift)
{
    return (shift & ssAlt) && !(shift & ssCtrl);
}

// The line edit that has the focus: a plain one, or the one of an editable
// combo box or a spin box.
QLineEdit* FocusedEditBox()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QAbstractSpinBox*>(focus))
        return focus->findChild<QLineEdit*>();
    return nullptr;
}

QWidget* TopLevelOf(QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// A progress window is up: the work it stands for runs below.
bool ProgressWindowUp()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TCancelDlg*>(widget) && widget->isVisible())
            return true;
    return false;
}

bool Within(const QWidget* outer, const QWidget* widget)
{
    return outer && widget && (outer == widget || outer->isAncestorOf(widget));
}

} // namespace

// ---------------------------------------------------------------------------
// The key table

TKeyDecision Decide(const TKeyInput& key, const TKeyContext& c)
{
    using enum TKeyActionKind;

    TKeyDecision d;
    d.KeyGuard = c.KeyGuard;
    const std::uint16_t vk = key.Key;
    const TShiftState shift = key.Shift;
    const bool press = key.Press;
    // Commands run on a fresh press only: the release of a key can arrive
    // while a dialog that its press opened is up.
    const bool run = press && !key.AutoRepeat;
    const bool guardedRun = run && !c.KeyGuard;
    // X11 sends a held key as release and press pairs marked auto-repeat;
    // only the real release ends the guard.
    const bool keyUp = !press && !key.AutoRepeat;
    auto add = [&d](TKeyAction action) { d.Actions.push_back(std::move(action)); };
    auto done = [&d, keyUp] {
        if (keyUp)
            d.KeyGuard = false;
        return d;
    };
    auto stop = [&d] {
        d.Ended = true;
        return d;
    };
    // Ctrl+A, C, X and Z act on the focused line edit, wherever it is.
    auto editBoxKey = [&] {
        if (shift != kCtrl || (vk != 'A' && vk != 'C' && vk != 'X' && vk != 'Z'))
            return;
        if (c.EditBoxFocused) {
            d.Consume = true;
            if (guardedRun)
                add(Act(vk == 'A' ? EditSelectAll : vk == 'C' ? EditCopy : vk == 'X' ? EditCut : EditUndo));
        }
        if (press)
            d.KeyGuard = true;
    };

    // A message box or task dialog runs its own loop on the original
    // platform, which the filter never saw: no key runs a command meanwhile.
    if (c.MessageDlgShowing && !IsSystemKey(shift)) {
        if (vk == kVkF3)
            return stop();
        if (vk == VK_ESCAPE && press)
            d.KeyGuard = true;
        return done();
    }
    if (c.MessageDlgShowing)
        return done();

    // A modal dialog (Go To, the syntax setup, a file dialog, a progress
    // window) takes its keys itself, Escape, Enter, Ctrl+Tab and Ctrl+V
    // among them: a command of the main window run under it would act
    // behind the dialog's back (a save, the program's end) or open the
    // dialog a second time inside itself. Only what acts on the dialog's
    // own focused edit goes on as everywhere.
    if (c.ModalDialogShowing) {
        editBoxKey();
        if (vk == VK_ESCAPE && press)
            d.KeyGuard = true;
        return done();
    }

    // Type-ahead search: the arrow keys end it; Backspace, Delete and typed
    // characters go to it first.
    if (c.FastSearchActive && press) {
        if (IsArrow(vk))
            add(Act(EndFastSearch));
        else if (vk == VK_BACK || vk == VK_DELETE)
            add(TypeAheadKey(WM_KEYDOWN, vk));
        else if (key.Char != 0 && !IsSystemKey(shift)) // Alt+letter types nothing
            add(TypeAheadKey(WM_CHAR, int(key.Char)));
    }

    // Alt combinations.
    if (IsSystemKey(shift)) {
        if (press) {
            switch (vk) {
            case VK_RETURN:
                d.Consume = true;
                if (run && c.WindowState == TWindowState::Maximized)
                    add(Command(TEventId::evRestoreWindow));
                else if (run && c.WindowState == TWindowState::Normal)
                    add(Command(TEventId::evMaximize));
                break;
            case 'Z':
                d.Consume = true;
                if (run && c.HighlightLevelDown >= 1 && c.HighlightLevelDown <= 3) {
                    // Minimum, medium, maximum, minimum, ...
                    TKeyAction level = Command(TEventId::evSetHighlightLevel);
                    level.J1 = c.HighlightLevelTags[size_t(c.HighlightLevelDown % 3)];
                    add(level);
                }
                break;
            case kVkF4:
                if (run)
                    add(Act(CloseMainWindow));
                break;
            default:
                break;
            }
        }
        return done();
    }

    // Ctrl+Tab and Ctrl+Shift+Tab switch pages; the key goes on when the
    // command did not switch (the focus is in a panel).
    if (vk == VK_TAB) {
        if (press) {
            std::optional<TEventId> id;
            if ((shift & ssCtrl) && (shift & ssShift))
                id = TEventId::evPreviousTab;
            else if (shift == kCtrl)
                id = TEventId::evNextTab;
            if (id && run) {
                TKeyAction tab = Command(*id);
                tab.ConsumeOnResult = 0;
                add(tab);
            } else if (id) {
                d.Consume = true;
            }
        }
        return done();
    }

    switch (vk) {
    case VK_ESCAPE:
        if (press) {
            if (guardedRun && c.SearchWindowVisible) {
                add(Act(CloseSearchWindow));
                add(Command(TEventId::evFocusEditorDeferred));
            } else if (guardedRun && c.GotoWindowVisible) {
                add(Act(CancelGotoWindow));
            }
            d.KeyGuard = true;
        }
        break;

    case VK_UP:
    case VK_DOWN:
        if (c.CaptureEditFocused)
            return stop();
        if (shift == kCtrl) {
            if (press) {
                d.Consume = true;
                d.KeyGuard = true;
                if (run)
                    add(Command(vk == VK_UP ? TEventId::evScrollLineUp : TEventId::evScrollLineDown));
            } else if (c.KeyGuard) {
                d.Consume = true;
            }
        } else if (shift == kCtrlShift && press) {
            d.Consume = true;
            if (run)
                add(Command(TEventId::evJumpToMatchingBlock));
        }
        break;

    case VK_INSERT:
        if (!(shift & kCtrlShift)) {
            // The key that the overwrite toggle sent itself.
            if (c.OverwriteToggleRunning)
                return stop();
            d.Consume = true;
            if (press) {
                if (guardedRun) {
                    add(Act(InvertOverwrite));
                    TKeyAction show = Command(TEventId::evToggleOverwrite);
                    show.I3 = 1;
                    add(show);
                }
                d.KeyGuard = true;
            }
        } else if (shift == kCtrl || shift == kShift || shift == kCtrlShift) {
            if (c.EditorFocused) {
                d.Consume = true;
                if (guardedRun)
                    add(Act(shift == kCtrl ? EditorCopy : shift == kShift ? EditorPaste : EditorCut));
            }
            if (press)
                d.KeyGuard = true;
        }
        break;

    case 'A':
    case 'C':
    case 'X':
    case 'Z':
        editBoxKey();
        break;

    case 'M':
    case 'P':
        if (shift == kCtrl && press) {
            d.Consume = true;
            if (guardedRun)
                add(Command(vk == 'M' ? TEventId::evToggleMailPanel : TEventId::evPrint));
            d.KeyGuard = true;
        }
        break;

    case 'S':
        if (shift == kCtrl) {
            d.Consume = true;
            if (press) {
                if (guardedRun)
                    add(Command(TEventId::evSaveDocument));
                d.KeyGuard = true;
            }
        } else if (shift == kCtrlShift) {
            d.Consume = true;
            if (run)
                add(Command(TEventId::evSaveDocumentAs));
        }
        break;

    case 'T':
    case 'W':
        if (shift == kCtrl) {
            d.Consume = true;
            if (press) {
                if (guardedRun)
                    add(vk == 'T' ? Command(TEventId::evShowTemplates) : Act(WhiteSpaceItem));
                d.KeyGuard = true;
            }
        }
        break;

    case 'V':
        if (shift == kCtrl) {
            if (press) {
                if (guardedRun && c.ClipboardPictureOnly) {
                    TKeyAction panel = Command(TEventId::evShowBottomPanel);
                    panel.I1 = 1;
                    panel.J1 = 3;
                    panel.J2 = 3;
                    add(panel);
                    add(Command(TEventId::evPasteImage));
                }
                // The paste itself, as the Paste item does it; also on
                // auto-repeat, so that a held Ctrl+V goes on pasting.
                TKeyAction paste = Act(PasteItem);
                paste.ConsumeOnResult = 1;
                add(paste);
                d.KeyGuard = true;
            } else {
                d.Consume = true;
            }
        } else if (shift == kCtrlShift) {
            if (press && guardedRun) {
                TKeyAction pastePlus = Command(TEventId::evPaste);
                pastePlus.I2 = 1;
                pastePlus.ConsumeOnResult = 0;
                add(pastePlus);
            } else {
                d.Consume = true;
            }
            if (press)
                d.KeyGuard = true;
        }
        break;

    case VK_F1:
        d.Consume = true;
        if (run)
            add(Act(ContextHelp));
        break;

    case kVkF3:
        d.Consume = true;
        if (press) {
            TKeyAction again = Act(SearchAgain);
            again.InvertDirection = shift == kShift;
            add(again);
        }
        break;

    default:
        break;
    }
    return done();
}

bool IsFilterOwnedKey(const TKeyInput& key)
{
    const TShiftState keys = key.Shift & (ssShift | ssAlt | ssCtrl);
    const std::uint16_t vk = key.Key;
    if (IsSystemKey(keys))
        return vk == VK_RETURN || vk == 'Z' || vk == kVkF4;
    switch (vk) {
    case VK_ESCAPE:
    case VK_F1:
    case kVkF3:
        return true;
    case VK_TAB:
        return bool(keys & ssCtrl);
    case VK_UP:
    case VK_DOWN:
    case 'S':
    case 'V':
        return keys == kCtrl || keys == kCtrlShift;
    case VK_INSERT:
        return !(keys & ssAlt);
    case 'M':
    case 'P':
    case 'T':
    case 'W':
        return keys == kCtrl;
    default:
        return false;
    }
}

TKeyInput KeyInputOf(const QKeyEvent& event, Qt::MouseButtons buttons)
{
    TKeyInput key;
    key.Key = VirtualKeyOf(event);
    key.Shift = ShiftStateOf(event.modifiers() & ~Qt::KeypadModifier, buttons);
    // X11 sends Shift+Tab as Backtab.
    if (event.key() == Qt::Key_Backtab)
        key.Shift |= ssShift;
    key.Press = event.type() != QEvent::KeyRelease;
    key.AutoRepeat = event.isAutoRepeat();
    const QList<uint> codes = event.text().toUcs4();
    if (codes.size() == 1)
        key.Char = char32_t(codes.front());
    return key;
}

// ---------------------------------------------------------------------------
// Quick match

std::optional<qsizetype> QuickMatchInParagraph(QStringView paragraph, qsizetype column, QStringView text,
                                               bool caseSensitive, const std::function<bool(QChar)>& isDelimiter)
{
    if (text.isEmpty() || column < 0 || column > paragraph.size())
        return std::nullopt;
    // The word around the caret.
    qsizetype start = column;
    while (start > 0 && !isDelimiter(paragraph[start - 1]))
        --start;
    qsizetype end = column;
    while (end < paragraph.size() && !isDelimiter(paragraph[end]))
        ++end;
    const QStringView word = paragraph.mid(start, end - start);
    const bool inWord = caseSensitive ? word.contains(text)
                                      : word.toString().toUpper().contains(text.toString().toUpper());
    if (!inWord)
        return std::nullopt;
    // From the caret to the next delimiter; nothing on a control character
    // (or at the end of the paragraph).
    if (column >= paragraph.size() || paragraph[column].unicode() < 32)
        return std::nullopt;
    const qsizetype at = paragraph.mid(column, end - column).indexOf(text);
    if (at < 0)
        return std::nullopt;
    return column + at + text.size();
}

TQuickMatchResult QuickMatch(const TQuickMatchText& text, qsizetype caretPar, qsizetype caretCol, const QString& find,
                             bool caseSensitive)
{
    TQuickMatchResult result{false, caretPar, caretCol};
    if (caretPar < 0 || caretPar >= text.ParagraphCount)
        return result;
    QString paragraph = text.Paragraph(caretPar);
    while (paragraph.isEmpty() && result.Par < text.ParagraphCount - 1) {
        ++result.Par;
        result.Col = 0;
        paragraph = text.Paragraph(result.Par);
    }
    if (const auto end = QuickMatchInParagraph(paragraph, result.Col, find, caseSensitive, text.IsDelimiter)) {
        result.Found = true;
        result.Col = *end;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The speller's popup

namespace {

const QString kSpellingDialog = QStringLiteral("&Spelling ...");
const QString kOpenDialog = QStringLiteral("&Open SpellCheck Dialog");
const QString kChangeAll = QStringLiteral("&Change All");
const QString kAdd = QStringLiteral("&Add");
const QString kAddToDictionary = QStringLiteral("&Add to Dictionary");
const QString kIgnore = QStringLiteral("I&gnore");
const QString kIgnoreAll = QStringLiteral("&Ignore All");
const QString kNoSuggestions = QStringLiteral("(no suggestions)");

TSpellItemAction SpellActionOf(const QString& caption)
{
    if (caption == kIgnore)
        return TSpellItemAction::Ignore;
    if (caption == kIgnoreAll)
        return TSpellItemAction::IgnoreAll;
    if (caption == kAdd || caption == kAddToDictionary)
        return TSpellItemAction::AddToDictionary;
    if (caption == kSpellingDialog || caption == kOpenDialog)
        return TSpellItemAction::CheckDialog;
    if (caption == kNoSuggestions || caption == kChangeAll || caption == u"-")
        return TSpellItemAction::None;
    return TSpellItemAction::ReplaceWord;
}

} // namespace

void BuildSpellPopup(TSpellPopupState& state, const QString& caption)
{
    if (state.SpellDialogItemAdded)
        return;
    if (state.MainItemCount == 0)
        state.Items.clear();
    const bool dialogItem = caption == kSpellingDialog || caption == kOpenDialog;
    if (dialogItem)
        state.InChangeAllSubmenu = false;
    // The submenu may have gone with the items it was among.
    TSpellMenuItem* changeAll = nullptr;
    if (state.InChangeAllSubmenu) {
        for (TSpellMenuItem& item : state.Items)
            if (item.Submenu)
                changeAll = &item;
        if (!changeAll)
            state.InChangeAllSubmenu = false;
    }

    if (state.InChangeAllSubmenu) {
        changeAll->SubItems.push_back({caption, TSpellItemAction::ChangeAll});
        ++state.SubItemCount;
    } else if (caption != u"-") {
        TSpellMenuItem item{caption, SpellActionOf(caption)};
        if (item.Action == TSpellItemAction::AddToDictionary) {
            item.Caption = kAddToDictionary;
            item.BeginGroup = true;
        }
        if (dialogItem) {
            item.Caption = kOpenDialog;
            state.SpellDialogItemAdded = true;
        }
        if (caption == kChangeAll) {
            item.Submenu = true;
            item.BeginGroup = true;
            state.InChangeAllSubmenu = true;
            ++state.MainItemCount;
        }
        state.Items.push_back(std::move(item));
    }
    if (!state.InChangeAllSubmenu)
        ++state.MainItemCount;
}

// ---------------------------------------------------------------------------
// Help

int HelpContextOffset(int data)
{
    if (data > 1000)
        return data - 1000;
    if (data > 100)
        return data - 100;
    return 0;
}

QString HelpContextMessage(int data)
{
    return QStringLiteral("REAL Context = %1, Offset Context = %2").arg(data).arg(HelpContextOffset(data));
}

// ---------------------------------------------------------------------------
// TMessageHandler

TMessageHandler::TMessageHandler(TMessageHandlerContext context, QObject* parent)
    : QObject(parent), m_context(context), m_noTools(std::make_unique<IMessageHandlerTools>())
{
    if (!MessageHandler) {
        MessageHandler = this;
        SetMessageFilterHandlers(this);
    }
}

TMessageHandler::~TMessageHandler()
{
    Remove();
    if (MessageHandler == this) {
        MessageHandler = nullptr;
        SetMessageFilterHandlers(nullptr);
    }
}

void TMessageHandler::SetContext(const TMessageHandlerContext& context)
{
    m_context = context;
}

void TMessageHandler::Install()
{
    if (!m_installed && qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
        TInputTurn::Install();
        m_inputHolder = TInputTurn::AddHolder([handler = QPointer<TMessageHandler>(this)](const TInputEvent& event) {
            return handler && handler->DispatcherHolds(event.Window);
        });
        // Where no window has the keyboard, the keys that waited go to the
        // document window.
        m_inputGate = TInputGate::Install([handler = QPointer<TMessageHandler>(this)]() -> QWindow* {
            QWidget* main = handler ? handler->m_context.MainWindow : nullptr;
            return main && main->isVisible() ? main->windowHandle() : nullptr;
        });
    }
}

void TMessageHandler::Remove()
{
    m_inputGate.reset();
    if (m_inputHolder)
        TInputTurn::RemoveHolder(std::exchange(m_inputHolder, 0));
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

bool TMessageHandler::InputWaits() const
{
    return m_inputGate && m_inputGate->Busy();
}

IMessageHandlerTools& TMessageHandler::Tools() const
{
    return m_context.Tools ? *m_context.Tools : *m_noTools;
}

template <class F>
void TMessageHandler::Guarded(const char* method, F&& code)
{
    if (m_context.Dispatcher) {
        m_context.Dispatcher->RunGuarded("TMessageHandler", method, std::forward<F>(code));
        return;
    }
    try {
        code();
    } catch (const std::exception& error) {
        qWarning("TMessageHandler.%s: %s", method, error.what());
    } catch (...) {
        qWarning("TMessageHandler.%s: unknown error", method);
    }
}

namespace {

// The current page's active editor, on an editor page.
// The dispatcher's active editor; the filter may run without a dispatcher.
TBrnCustomMemo* ActiveMemoOf(TOvEventHandler* d)
{
    return d ? ActiveMemo(*d) : nullptr;
}

bool EditorHasFocus(TOvEventHandler* d)
{
    TBrnCustomMemo* memo = ActiveMemoOf(d);
    return memo && MemoHasFocus(*memo);
}

} // namespace

TKeyContext TMessageHandler::KeyContext(const TKeyInput& key) const
{
    TOvEventHandler* d = m_context.Dispatcher;
    IMessageHandlerTools& tools = Tools();
    TKeyContext c;
    c.MessageDlgShowing = MessageDlgShowing;
    c.ModalDialogShowing = QApplication::activeModalWidget() != nullptr;
    c.EditBoxFocused = FocusedEditBox() != nullptr;
    c.EditorFocused = EditorHasFocus(d);
    c.SearchWindowVisible = tools.SearchWindowVisible();
    c.GotoWindowVisible = tools.GotoWindowVisible();
    c.CaptureEditFocused = tools.CaptureEditFocused();
    c.FastSearchActive = tools.FastSearchActive();
    if (d) {
        c.OverwriteToggleRunning = d->State().OverwriteToggleRunning;
        const TMainWindowFlags& flags = d->MainWindow().Flags();
        c.WindowState = flags.StateMinimized   ? TWindowState::Minimized
                        : flags.StateMaximized ? TWindowState::Maximized
                                               : TWindowState::Normal;
    } else if (m_context.MainWindow) {
        const Qt::WindowStates state = m_context.MainWindow->windowState();
        c.WindowState = state & Qt::WindowMinimized   ? TWindowState::Minimized
                        : state & Qt::WindowMaximized ? TWindowState::Maximized
                                                      : TWindowState::Normal;
    }
    if (TBarManager* bars = m_context.Bars) {
        static const char* const levels[] = {"HighlightLevelMinItem", "HighlightLevelMedItem", "HighlightLevelMaxItem"};
        for (int i = 0; i < 3; ++i)
            if (QAction* item = bars->Item(QString::fromLatin1(levels[i])))
                c.HighlightLevelTags[size_t(i)] = item->property("tag").toInt();
        c.HighlightLevelDown = HighlightLevelItemDown(*bars);
    }
    // The clipboard is asked only for the key that needs it.
    if (key.Key == 'V' && key.Shift == kCtrl && key.Press) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        c.ClipboardPictureOnly = data && data->hasImage() && !data->hasText();
    }
    c.KeyGuard = m_keyGuard;
    return c;
}

bool TMessageHandler::HandleKey(const TKeyInput& key)
{
    const TKeyDecision decision = Decide(key, KeyContext(key));
    bool consume = decision.Consume;
    // The guard is set before a command runs: a release that arrives while
    // the command's dialog is up must find it set, and must not be undone
    // afterwards.
    bool guardSet = false;
    auto setGuard = [&] {
        if (!guardSet)
            m_keyGuard = decision.KeyGuard;
        guardSet = true;
    };
    for (const TKeyAction& action : decision.Actions) {
        const bool typeAhead =
            action.Kind == TKeyActionKind::FastSearchKey || action.Kind == TKeyActionKind::EndFastSearch;
        if (!typeAhead)
            setGuard();
        const int result = RunAction(action, key);
        if (action.ConsumeOnResult && result == *action.ConsumeOnResult)
            consume = true;
        // Type-ahead search took the key: nothing else sees it.
        if (action.Kind == TKeyActionKind::FastSearchKey && result)
            return true;
    }
    setGuard();
    if (!decision.Ended)
        Tools().MacroKey(key, consume);
    return consume;
}

int TMessageHandler::Send(TEventId id, const TKeyAction& a, QObject* sender)
{
    TOvEventHandler* d = m_context.Dispatcher;
    if (!d)
        return 0;
    switch (EventEntry(id)) {
    case TEventEntry::Main:
        return d->HandleEvent(sender, id, {.I2 = a.I2, .I3 = a.I3, .J1 = a.J1, .J2 = a.J2});
    case TEventEntry::View:
        return d->HandleViewEvent(sender, id, {.I1 = a.I1, .I2 = a.I2, .J1 = a.J1, .J2 = a.J2});
    default:
        return 0;
    }
}

int TMessageHandler::RunAction(const TKeyAction& action, const TKeyInput& key)
{
    using enum TKeyActionKind;
    IMessageHandlerTools& tools = Tools();
    switch (action.Kind) {
    case Send:
        return this->Send(action.Id, action);
    case EditSelectAll:
    case EditCopy:
    case EditCut:
    case EditUndo:
        if (QLineEdit* edit = FocusedEditBox()) {
            if (action.Kind == EditSelectAll)
                edit->selectAll();
            else if (action.Kind == EditCopy)
                edit->copy();
            else if (action.Kind == EditCut)
                edit->cut();
            else
                edit->undo();
        }
        return 0;
    case EditorCopy:
    case EditorPaste:
    case EditorCut:
        if (TBrnCustomMemo* memo = ActiveMemoOf(m_context.Dispatcher)) {
            if (action.Kind == EditorCopy)
                memo->Memo().CopyToClipboard();
            else if (action.Kind == EditorPaste)
                memo->Memo().PasteFromClipboard();
            else
                memo->Memo().CutToClipboard();
        }
        return 0;
    case CloseSearchWindow:
        tools.CloseSearchWindow();
        return 0;
    case CancelGotoWindow:
        tools.CancelGotoWindow();
        return 0;
    case InvertOverwrite:
        this->InvertOverwrite();
        return 0;
    case ContextHelp:
        this->ContextHelp();
        return 0;
    case SearchAgain:
        this->SearchAgain(action.InvertDirection);
        return 0;
    case PasteItem:
        return this->PasteItem();
    case WhiteSpaceItem:
        this->WhiteSpaceItem();
        return 0;
    case EndFastSearch:
        tools.FastSearchEnd();
        return 0;
    case FastSearchKey:
        return tools.FastSearchProcessKey(action.Msg, action.Key, key.Shift) ? 1 : 0;
    case CloseMainWindow:
        if (m_context.Dispatcher)
            m_context.Dispatcher->MainWindow().RequestClose();
        else if (m_context.MainWindow)
            m_context.MainWindow->close();
        return 0;
    }
    return 0;
}

int TMessageHandler::PasteItem()
{
    // The Paste item decides, when the window has one; a disabled item
    // leaves the key to the focused control.
    if (TBarManager* bars = m_context.Bars; bars && bars->Item(kPasteItem)) {
        // The item is up to date with the clipboard, not with the last time
        // a menu showed it.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        bars->SetEnabled(kPasteItem, data && data->hasText());
        if (!bars->IsEnabled(kPasteItem))
            return 0;
        bars->Click(kPasteItem);
        return 1;
    }
    // Without one, the same rule: the editor's paste command, else the
    // focused control's own paste.
    if (EditorHasFocus(m_context.Dispatcher)) {
        m_context.Dispatcher->HandleEvent(nullptr, TEventId::evPaste);
        return 1;
    }
    return PasteIntoWidget(QApplication::focusWidget()) ? 1 : 0;
}

void TMessageHandler::WhiteSpaceItem()
{
    // The item's tick is the switch its command reads: the key goes through
    // the item, which flips the tick and then sends the command, so that the
    // key switches as a click does and the tick shows what the key did.
    if (TBarManager* bars = m_context.Bars; bars && bars->Item(kWhiteSpaceItem)) {
        bars->Click(kWhiteSpaceItem);
        return;
    }
    Send(TEventId::evToggleWhiteSpace, {});
}

void TMessageHandler::InvertOverwrite()
{
    TOvEventHandler* d = m_context.Dispatcher;
    if (!d)
        return;
    SetOverwriteEverywhere(*d, !d->State().Overwrite);
}

void TMessageHandler::SearchAgain(bool invertDirection)
{
    if (MessageDlgShowing)
        return;
    IMessageHandlerTools& tools = Tools();
    const QString wide = tools.LastSearchText();
    const QString ansi = tools.LastSearchTextAnsi();
    if (wide.isEmpty() && ansi.isEmpty())
        return;
    tools.EnsureSearchWindow();
    TOvEventHandler* d = m_context.Dispatcher;
    TBrnCustomMemo* editor = ActiveMemoOf(d);
    if (!editor)
        return;
    const bool ansiEditor = d->Pages().CurrentPageKind() == pkAnsi;
    QObject* editorObject = EditorWidget(*editor);
    TCustomPlusMemo& memo = editor->Memo();

    memo.SetParBackground(memo.CaretPar(), editor->GetClearLineColor());
    const TSearchWindowOptions options = tools.SearchOptions();
    bool backward = !options.SearchForward;
    if (invertDirection)
        backward = !backward;
    // The selection collapses to the side the search moves away from.
    const qsizetype selLength = memo.SelLength();
    if ((!backward && selLength > 0) || (backward && selLength < 0))
        memo.SetSelStart(memo.SelStart() + selLength);

    const bool typeAhead = tools.FastSearchActive();
    if (!typeAhead)
        d->HandleViewEvent(this, TEventId::evSetStatusText, {.S1 = QStringLiteral("Searching, Please Wait...")});

    const QString text = wide.isEmpty() ? ansi : wide;
    bool found = false;
    if (!backward && !options.RegularExpression) {
        const TQuickMatchText model{memo.ParagraphCount(), [&memo](qsizetype par) { return memo.Paragraph(par); },
                                    [&memo](QChar c) { return memo.IsDelimiter(c); }};
        const TQuickMatchResult match = QuickMatch(model, memo.CaretPar(), memo.CaretCol(), text, options.CaseSensitive);
        if (match.Par != memo.CaretPar())
            memo.SetCaretPar(match.Par);
        if (match.Found) {
            memo.SetSelStart(memo.Document().OffsetOf(match.Par, match.Col));
            memo.SetSelLength(-text.size());
            memo.SetParBackground(memo.CaretPar(), editor->GetCurrentLineColor());
            found = true;
        }
    }
    if (!found) {
        TSearchRequest request;
        (ansiEditor ? request.FindTextAnsi : request.FindText) = text;
        request.CaseSensitive = options.CaseSensitive;
        request.WholeWord = options.WholeWord;
        request.RegularExpression = options.RegularExpression;
        request.Highlight = options.Highlight;
        request.Scope = 0;
        request.Direction = backward ? 1 : 0;
        request.Origin = 1; // from the caret
        request.Reserved11 = 0;
        request.FileMask = QStringLiteral("*.*");
        request.Reserved13 = true;
        request.Reserved14.clear();
        request.ShowMessages = true;
        d->HandleSearchEvent(editorObject, TEventId::evFind, request);
    }
    if (!typeAhead)
        d->HandleViewEvent(nullptr, TEventId::evSetStatusText);
}

int TMessageHandler::HelpContextAt(QPoint globalPos, bool* fromBar)
{
    if (fromBar)
        *fromBar = false;
    QWidget* widget = QApplication::widgetAt(globalPos);
    if (!widget)
        return 0;
    // A tool bar's buttons are the bar.
    QWidget* bar = widget;
    if (!qobject_cast<QToolBar*>(bar) && qobject_cast<QToolBar*>(widget->parentWidget()))
        bar = widget->parentWidget();
    const QAction* action = nullptr;
    if (auto* toolBar = qobject_cast<QToolBar*>(bar))
        action = toolBar->actionAt(toolBar->mapFromGlobal(globalPos));
    else if (auto* menu = qobject_cast<QMenu*>(bar))
        action = menu->actionAt(menu->mapFromGlobal(globalPos));
    else if (auto* menuBar = qobject_cast<QMenuBar*>(bar))
        action = menuBar->actionAt(menuBar->mapFromGlobal(globalPos));
    else
        return widget->property("helpContext").toInt();
    if (fromBar)
        *fromBar = true;
    return action ? action->property("helpContext").toInt() : 0;
}

void TMessageHandler::ContextHelp()
{
    bool fromBar = false;
    const int context = HelpContextAt(QCursor::pos(), &fromBar);
    ShowHelpContext(context, fromBar);
}

void TMessageHandler::ShowHelpContext(int context, bool fromBar)
{
    if (context == 0)
        return;
    if (fromBar) {
        // The open menus close first; a popup that refuses cannot hold this up.
        for (int i = 0; i < 16; ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            popup->close();
        }
    }
    bool callHelp = true;
    AppHelp(HELP_CONTEXT, context, callHelp);
}

bool TMessageHandler::AppHelp(int /*command*/, int data, bool& callHelp)
{
    callHelp = false;
    ShowMessageDlg(HelpContextMessage(data), mtInformation, mbOK);
    return false;
}

void TMessageHandler::AppRestore(QObject* /*sender*/)
{
    Send(TEventId::evFocusEditor, {});
}

bool TMessageHandler::HandleWheel(QWidget* widget, int delta)
{
    if (Within(m_context.TabBar, widget)) {
        // Only the visible part of the tab row moves: the bar itself would
        // switch the current tab.
        if (delta != 0) {
            const QString name = delta > 0 ? QStringLiteral("ScrollLeftButton") : QStringLiteral("ScrollRightButton");
            auto* button = m_context.TabBar->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
            if (button && button->isVisible())
                button->click();
        }
        return true;
    }
    QAbstractScrollArea* list = Tools().ClipboardList();
    if (delta != 0 && Within(list, widget)) {
        for (int i = 0; i < 4; ++i)
            list->verticalScrollBar()->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
        return true;
    }
    return false;
}

bool TMessageHandler::Wheel(QWindow* window, QWheelEvent& event)
{
    QWidget* top = TopLevelOf(window);
    if (!top)
        return false;
    QWidget* widget = top->childAt(event.position().toPoint());
    if (!widget)
        widget = top;
    const int delta = event.angleDelta().y() != 0 ? event.angleDelta().y() : event.angleDelta().x();
    bool taken = false;
    Guarded("AppMessage", [&] { taken = HandleWheel(widget, delta); });
    return taken;
}

void TMessageHandler::MouseMoved(QPoint globalPos)
{
    // Only watched: the move still reaches whatever is under the mouse.
    const std::optional<QRect> popup = Tools().FloatingSelectionPopup();
    if (!popup)
        return;
    if (m_context.SelectionPopup && !m_context.SelectionPopup->Visible())
        return;
    const QRect area(popup->left(), popup->top(), popup->width(), 2 * popup->height());
    const bool hover = area.contains(globalPos);
    if (m_context.SelectionPopup)
        m_context.SelectionPopup->SetHover(hover);
    Tools().SetSelectionPopupAlpha(hover ? 255 : 175);
}

bool TMessageHandler::KeyEvent(QKeyEvent& event)
{
    const TKeyInput key = KeyInputOf(event, QGuiApplication::mouseButtons());
    bool consume = false;
    Guarded("AppMessage", [&] { consume = HandleKey(key); });
    return consume;
}

bool TMessageHandler::DispatcherHolds(const QWindow* window) const
{
    // Keys typed while a file loads or saves, or while the command that
    // loads or saves runs, would reach an editor that takes none, change the
    // text being saved, or run a command inside that one: they wait, and
    // come in their order once it is over, behind whatever else waits. Those
    // for the document window only: a dialog or a menu opened meanwhile
    // takes its own. Once the load or save is over, though, the keys typed
    // into a dialog or a menu that a held key opened wait behind the held
    // keys still to come, which go there too: typed straight in, they would
    // come before those, and the held keys after the dialog's Return would
    // land in the document. Not behind a command, though: that waits for the
    // dialog to close, and the keys held behind it with it.
    const TOvEventHandler* d = m_context.Dispatcher;
    QWidget* main = m_context.MainWindow;
    if (!d || !main)
        return false;
    QWidget* top = window ? TopLevelOf(const_cast<QWindow*>(window)) : nullptr;
    return top == main ? d->StreamWaitRuns() || d->HasPutOffWork() || d->KeysWaitForCommand()
                       : !d->StreamWaitRuns() && d->HasOnlyPutOffKeys();
}

bool TMessageHandler::HoldKey(QWindow* window, QEvent& event)
{
    // How long a held key waits for its window to become active.
    constexpr qint64 kActivationWaitMs = 500;
    const QEvent::Type type = event.type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // On X11 the input gate holds the keys back before the toolkit reads
    // them, in one line with the clicks.
    TOvEventHandler* d = m_context.Dispatcher;
    if (m_inputGate || !d || ReplayingHeldInput() || !event.spontaneous() || !m_context.MainWindow)
        return false;
    const auto& keyEvent = static_cast<const QKeyEvent&>(event);
    TInputEvent described;
    described.Kind = type == QEvent::KeyRelease ? TInputEvent::KeyRelease : TInputEvent::KeyPress;
    described.Window = window;
    described.Key = keyEvent.key();
    described.Modifiers = keyEvent.modifiers();
    // A progress window takes the keys that cancel it; the others are typed
    // for the document under it, and wait for the work to end, as the keys
    // typed before the window showed do (a Ctrl+S typed meanwhile runs
    // after the work, the letters typed with it are not lost).
    if (TInputTurn::WorksOwn(described) || !TInputTurn::MustWait(described))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // No shortcut takes it now: its press comes to the window and waits.
        event.accept();
        return true;
    }
    d->PutOff(
        [handler = QPointer<TMessageHandler>(this), key = HeldKeyOf(keyEvent)] {
            if (!handler)
                return;
            // A menu or a dialog that an earlier key opened takes it, even
            // before the window system has given it the focus; not a window
            // that has gone since (a dialog just closed).
            QWidget* main = handler->m_context.MainWindow;
            ReplayHeldKey(TInputTurn::KeyboardWindow(main ? main->windowHandle() : nullptr), key);
        },
        false,
        [handler = QPointer<TMessageHandler>(this), asked = false, clock = QElapsedTimer()]() mutable {
            QWidget* main = handler ? handler->m_context.MainWindow : nullptr;
            // Not while work holds the input back (a progress window's, a
            // replayed key's), nor into a progress window.
            QWindow* target = TInputTurn::KeyboardWindow(main ? main->windowHandle() : nullptr);
            if (ProgressWindowUp() || TInputTurn::WorkHolds(target))
                return false;
            // The key was typed into the document window. Where no window
            // manager gives the activation back after a dialog closed, no
            // window is active, and its shortcuts would not see it: the
            // window is asked to become active first (for a moment at most).
            if (!main || !main->isVisible() || QApplication::activeWindow() || QApplication::activeModalWidget() ||
                QApplication::activePopupWidget())
                return true;
            if (!asked) {
                asked = true;
                clock.start();
                main->activateWindow();
            }
            return clock.elapsed() > kActivationWaitMs;
        });
    return true;
}

void TMessageHandler::TakeActivationForKey(QWindow* window)
{
    // Where no window manager gives the activation back after a dialog
    // closed, no window of the program is active, yet the window system
    // still sends the keys to the document window. Qt then runs none of the
    // window's shortcuts, and the key would reach the editor as the
    // character it carries (Ctrl+Shift+I as a Tab). The window the key came
    // to takes the activation: at once in Qt's eyes, so that this key's
    // shortcut runs, and from the window system for the keys after it.
    QWidget* main = m_context.MainWindow;
    if (!main || !main->isVisible() || TopLevelOf(window) != main || QApplication::activeWindow() ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    QApplication::setActiveWindow(main);
    main->activateWindow();
}

bool TMessageHandler::eventFilter(QObject* watched, QEvent* event)
{
    // A letter composed by an input method (a dead key, a compose sequence)
    // comes to the focused widget as text, never as a key: type-ahead
    // search takes it as it takes a typed key, and the text never sees it.
    if (event->type() == QEvent::InputMethod) {
        const QString commit = static_cast<QInputMethodEvent&>(*event).commitString();
        // What is composed in a modal dialog is the dialog's.
        if (commit.isEmpty() || !Tools().FastSearchActive() || QApplication::activeModalWidget())
            return false;
        bool taken = false;
        Guarded("AppMessage", [&] {
            for (const char32_t code : commit.toUcs4())
                if (!(taken = Tools().FastSearchProcessKey(WM_CHAR, int(code), {})))
                    break;
        });
        return taken;
    }
    // Each physical event reaches the window first, then the widgets; acting
    // there sees it once, whatever the widgets do with it.
    if (!watched->isWindowType())
        return false;
    if (HoldKey(static_cast<QWindow*>(watched), *event))
        return true;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The filter's own keys: no menu action may take them. Under a modal
        // dialog they are the dialog's, shortcuts and all.
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (QApplication::activeModalWidget())
            return false;
        TakeActivationForKey(static_cast<QWindow*>(watched));
        if (!IsFilterOwnedKey(KeyInputOf(key, QGuiApplication::mouseButtons()))) {
            // A menu sets its items' state only when it opens; the item a key
            // is bound to takes the state its menu would give it now (the
            // selection, the page, the editor in front), so that the key does
            // what the item would do.
            if (TBarManager* bars = m_context.Bars) {
                const QKeyCombination combination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key()));
                Guarded("AppMessage", [&] { bars->BeforeShortcut(QKeySequence(combination)); });
            }
            return false;
        }
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return KeyEvent(static_cast<QKeyEvent&>(*event));
    case QEvent::MouseMove:
        Guarded("AppMessage", [&] { MouseMoved(static_cast<QMouseEvent&>(*event).globalPosition().toPoint()); });
        return false;
    case QEvent::MouseButtonPress: {
        const Qt::MouseButton button = static_cast<QMouseEvent&>(*event).button();
        if ((button == Qt::LeftButton || button == Qt::RightButton) && Tools().FastSearchActive())
            Guarded("AppMessage", [&] { Tools().FastSearchEnd(); });
        return false;
    }
    case QEvent::Wheel:
        return Wheel(static_cast<QWindow*>(watched), static_cast<QWheelEvent&>(*event));
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Handlers the program binds

void TMessageHandler::BuildSpellPopup(const TBrnSpellPopupItem& item)
{
    ::BuildSpellPopup(m_spell, item.Caption);
    if (QMenu* menu = m_context.Bars ? m_context.Bars->Popup(kSpellingPopup) : nullptr)
        RealizeSpellPopup(*menu);
}

void TMessageHandler::SpellPopupCreate()
{
    Send(TEventId::evSpellPopupClear, {});
}

void TMessageHandler::SpellPromptWord()
{
    Send(TEventId::evUpdateCurrentLineHighlight, {});
}

void TMessageHandler::LiveSpellSuggestPopup(TLiveSpellHighlighterU* /*sender*/, const QString& /*word*/, bool& show)
{
    show = false;
}

void TMessageHandler::EnableMacroButtons(bool record, bool play, bool stop)
{
    if (TBarManager* bars = m_context.Bars) {
        bars->SetEnabled(QStringLiteral("MacroRecordBtn"), record);
        bars->SetEnabled(QStringLiteral("MacroPlayBtn"), play);
        bars->SetEnabled(QStringLiteral("MacroStopBtn"), stop);
    }
    Send(TEventId::evFocusEditor, {});
}

void TMessageHandler::MacroPlaybackFinished()
{
    EnableMacroButtons(true, true, false);
}

void TMessageHandler::MacroPlaybackCancelled()
{
    EnableMacroButtons(true, true, false);
}

void TMessageHandler::MacroRecordFinished()
{
    EnableMacroButtons(true, true, false);
}

void TMessageHandler::MacroRecordCancelled()
{
    EnableMacroButtons(true, false, false);
}

void TMessageHandler::ToolItemClick(QObject* sender)
{
    if (!sender)
        return;
    bool ok = false;
    const int index = sender->property("tag").toInt(&ok);
    if (ok)
        RunTool(index);
}

void TMessageHandler::RunTool(int index)
{
    TOvEventHandler* d = m_context.Dispatcher;
    if (!d)
        return;
    const QStringList& tools = d->GetToolList();
    if (index < 0 || index >= tools.size())
        return;
    TToolRunRequest request;
    request.ToolName = tools.at(index);
    if (TBrnCustomMemo* memo = ActiveMemoOf(d)) {
        request.DocClass = memo->DocClass;
        request.FileName = memo->FileName;
    }
    const std::unique_ptr<IToolRunner> runner = Tools().CreateToolRunner(request);
    if (!runner)
        return;
    d->HandleEvent(runner->Object(), TEventId::evLoadToolSettings);
    runner->ExecuteTool();
}

void TMessageHandler::GutterLineNumbersClick()
{
    Send(TEventId::evShowLineNumbersInGutter, {});
}

void TMessageHandler::GutterParagraphNumbersClick()
{
    Send(TEventId::evShowParagraphNumbers, {});
}

void TMessageHandler::ResetSpellPopupCounters()
{
    m_spell.SpellDialogItemAdded = false;
    m_spell.MainItemCount = 0;
    m_spell.SubItemCount = 0;
}

void TMessageHandler::ClearSpellPopup()
{
    m_spell.Items.clear();
    m_spell.InChangeAllSubmenu = false;
    if (QMenu* menu = m_context.Bars ? m_context.Bars->Popup(kSpellingPopup) : nullptr)
        RealizeSpellPopup(*menu);
}

void TMessageHandler::RealizeSpellPopup(QMenu& menu)
{
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (submenu->property(kSpellSubmenu).toBool())
            delete submenu;
    menu.clear();
    auto addItem = [this](QMenu& target, const TSpellMenuItem& item) {
        QAction* action = target.addAction(item.Caption);
        connect(action, &QAction::triggered, this, [this, item, action] { SpellItemClick(item, action); });
    };
    for (const TSpellMenuItem& item : m_spell.Items) {
        if (item.BeginGroup && !menu.isEmpty())
            menu.addSeparator();
        if (item.Submenu) {
            QMenu* submenu = menu.addMenu(item.Caption);
            submenu->setProperty(kSpellSubmenu, true);
            for (const TSpellMenuItem& sub : item.SubItems)
                addItem(*submenu, sub);
        } else {
            addItem(menu, item);
        }
    }
}

void TMessageHandler::SpellItemClick(const TSpellMenuItem& item, QAction* action)
{
    Guarded("SpellItemClick", [&] {
        switch (item.Action) {
        case TSpellItemAction::None:
            break;
        case TSpellItemAction::ReplaceWord:
            if (m_context.Dispatcher)
                m_context.Dispatcher->HandleEvent(action, TEventId::evSpellReplaceWord);
            break;
        case TSpellItemAction::Ignore:
            Send(TEventId::evSpellIgnore, {});
            break;
        case TSpellItemAction::IgnoreAll:
            Send(TEventId::evSpellIgnoreAll, {});
            break;
        case TSpellItemAction::AddToDictionary:
            Send(TEventId::evSpellAddToDictionary, {});
            break;
        case TSpellItemAction::CheckDialog:
            Send(TEventId::evSpellCheckDialog, {});
            break;
        case TSpellItemAction::ChangeAll:
            if (m_context.Dispatcher) {
                // Every occurrence of the word at the caret becomes the suggestion.
                TSearchRequest request;
                request.ReplaceText = item.Caption;
                request.ReplaceTextAnsi = item.Caption;
                request.CaseSensitive = true;
                request.WholeWord = true;
                request.Scope = 0;
                request.Direction = 0;
                request.Origin = 0;
                m_context.Dispatcher->HandleSearchEvent(nullptr, TEventId::evReplace, request);
            }
            break;
        }
    });
}
