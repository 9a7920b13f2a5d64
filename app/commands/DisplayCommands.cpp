// The editor display commands: the current-line mark, white space, the
// alignment and font of an editor, the Terminal font and the re-format
// question for information files, the ruler, the line a jump landed on, and
// the split view of a page with its bar and splitter.

#include "app/commands/DisplayCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "app/commands/SplitBar.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "editor/EditorParts.h"
#include "editor/EditorPrefs.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/UpdateLock.h"
#include "tools/dialogs/FontSelectorU.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

using enum TEventId;

QString TerminalFontFamily()
{
    // The font selector keeps the one substitution for the name.
    SubstituteTerminalFont();
    return QStringLiteral("Terminal");
}

namespace {

// Files above this size are re-formatted only when the user agrees: the
// visual formatting of a large file takes a while.
constexpr qint64 ReformatQuestionSize = 5'000'000;
// The loader's J1: the file is re-formatted without the question.
constexpr int ReformatWithoutQuestion = 99;

// The window update lock on the main window for a scope, released however
// the scope ends.
class TWindowUpdateLock
{
public:
    explicit TWindowUpdateLock(TOvEventHandler& d) { BeginUpdateLock(d.MainWindow().Widget(), true); }
    ~TWindowUpdateLock() { EndUpdateLock(); }
    TWindowUpdateLock(const TWindowUpdateLock&) = delete;
    TWindowUpdateLock& operator=(const TWindowUpdateLock&) = delete;
};

TEditorParentFrm* CurrentEditorPage(TOvEventHandler& d)
{
    TPageCollectionManager* pages = PageList(d);
    return pages ? qobject_cast<TEditorParentFrm*>(pages->CurrentPage()) : nullptr;
}

// A font and the line height it needs: lines as high as the old font's would
// cut a larger one's glyphs at top and bottom and let them overlap.
void SetEditorFont(TBrnCustomMemo& editor, const QFont& font)
{
    editor.Memo().SetFont(font);
    editor.CalculateLineHeight();
}

QString ExtensionOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

// ---------------------------------------------------------------------------
// The current-line mark

// 204: the mark follows the caret to its paragraph.
int UpdateCurrentLineHighlight(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (editor && editor->Memo().CaretPar() != editor->MarkedParagraph)
        editor->MarkCaretParagraph();
    return 0;
}

// 205: the mark goes (a selection of the whole text shows without it).
int RefreshCurrentLineHighlight(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender))
        editor->ClearCurrentLineMark();
    return 0;
}

// 231: gives the caret's line (where the caller has just put the caret) the
// colour J1; -1 leaves it alone.
int GotoLine(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    if (a.J1 == -1)
        return 0;
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    editor->MarkCaretParagraph(TPlusColor(a.J1));
    return 0;
}

// ---------------------------------------------------------------------------
// White space, alignment and font

void ApplyWhiteSpace(TBrnCustomMemo& editor, bool show)
{
    editor.ShowWhiteSpace = show;
    editor.Memo().SetShowNonPrintChars(show ? editor.NonPrintChars : TPlusNonPrintChars());
}

// 216: the target editor and the page's split view follow the preference.
int ApplyShowWhiteSpace(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    const bool show = EditorPrefs().ShowWhiteSpace;
    TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
    if (editor)
        ApplyWhiteSpace(*editor, show);
    TPageCollectionManager* pages = PageList(d);
    if (TBrnCustomMemo* split = pages ? pages->GetSplitMemo() : nullptr; split && split != editor)
        ApplyWhiteSpace(*split, show);
    return 0;
}

// 219: information files are drawn in the Terminal font, size 9.
int UseTerminalFont(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    if (a.S1.isEmpty() || !IsInfoFileExt(ExtensionOf(a.S1)))
        return 0;
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    QFont font = editor->Memo().Font();
    font.setFamily(TerminalFontFamily());
    font.setPointSize(9);
    SetEditorFont(*editor, font);
    return 0;
}

// 222: J1 0 left, 1 centred, 2 right; the caret and the selection stay as
// they were (the command states send this on every change of focus, and a
// selection must survive that).
int SetAlignment(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    TCustomPlusMemo& memo = editor->Memo();
    const qsizetype caret = memo.SelStart();
    const qsizetype selected = memo.SelLength();
    static constexpr TPlusAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
    if (a.J1 >= 0 && a.J1 <= 2) {
        memo.SetAlignment(alignments[a.J1]);
        // Only the three alignments have a picture.
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetGlyph(QStringLiteral("AlignToolBtn"), MainIcon(MainImage::AlignLeft + a.J1));
    }
    memo.viewport()->update();
    const QPointer<QWidget> alive = EditorWidget(*editor);
    d.HandleEvent(SenderOf(editor), evFocusEditor);
    if (!alive || (memo.SelStart() == caret && memo.SelLength() == selected))
        return 0;
    memo.SetSelStart(caret);
    if (selected)
        memo.SetSelLength(selected);
    return 0;
}

// 223: S1, the font name the font selector shows.
int SetFontName(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    QFont font = editor->Memo().Font();
    // No name would leave the editor a font the system picks at random.
    if (a.S1.trimmed().isEmpty() || a.S1 == font.family())
        return 0;
    font.setFamily(a.S1);
    SetEditorFont(*editor, font);
    return 0;
}

// 224: I1, the font size the font selector shows.
int SetFontSize(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    QFont font = editor->Memo().Font();
    if (a.I1 <= 0 || a.I1 == font.pointSize())
        return 0;
    font.setPointSize(a.I1);
    SetEditorFont(*editor, font);
    return 0;
}

// ---------------------------------------------------------------------------
// The re-format question

// 225: an information file is formatted for viewing (0); a large one only
// when the user (or the remembered answer) agrees, else 2.
int QueryReformat(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    if (a.S1.isEmpty() || !IsInfoOrRegFileExt(ExtensionOf(a.S1)))
        return 2;
    bool skip = false;
    if (GetFileSizeByName(a.S1) > ReformatQuestionSize && a.J1 != ReformatWithoutQuestion) {
        d.HandleEvent(nullptr, evShowProgress);
        TGeneralPersistent& prefs = General();
        bool remember = prefs.AutoReformatAnswer;
        int answer = prefs.AutoReformatSetting;
        if (!remember)
            answer = d.GetDialogHandler().ShowTaskDialog(
                QStringLiteral("Visual Formatting Query..."), QStringLiteral("Re-Format the Current File?"), remember,
                QStringLiteral("Do not ask for this setting next time"), -1,
                QStringLiteral("To make the File more readable,"),
                QStringLiteral("it might need to be re-formatted (Visually only)."),
                QStringLiteral("Due to its Size this could take a while...\n"),
                QStringLiteral("Do you want to re-format the File?"), QStringLiteral("Yes"), QStringLiteral("No"),
                QString(), QString(), tiQuestion);
        // A dialog closed without an answer is a "No": the file stays as it is.
        if (answer == 0 || answer == 1 || answer == TaskDialogDismissed) {
            skip = answer != 0;
            prefs.AutoReformatAnswer = remember;
            prefs.AutoReformatSetting = skip ? 1 : 0;
        }
        if (remember) {
            TRegistryUse registry;
            registry->WriteAutoReformatAnswer(prefs.AutoReformatAnswer);
            registry->WriteAutoReformatSetting(prefs.AutoReformatSetting);
        }
    }
    if (skip)
        return 2;
    d.HandleEvent(sender, evApplyStaticFormat, {.I3 = 1, .J1 = a.J1});
    return 0;
}

// ---------------------------------------------------------------------------
// The ruler

const char* const kRulerButtons[] = {"ColSelCB", "ColSelBtn", "cxWrapAtRightMarginBtn"};

// The ruler row's buttons start plain: not pressed down, not lit by a mouse
// that was over them when they were last shown.
void PlainRulerButtons(TOvEventHandler& d)
{
    QMainWindow* window = d.MainWindow().Widget();
    if (!window)
        return;
    for (const char* name : kRulerButtons)
        for (QToolButton* button : window->findChildren<QToolButton*>(QLatin1String(name))) {
            button->setDown(false);
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
        }
}

// 257: 0 when the ruler shows now, else 2.
int ToggleRuler(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 2;
    const TWindowUpdateLock lock(d);
    if (!editor->Ruler)
        PlainRulerButtons(d);
    editor->ToggleRuler();
    const bool visible = editor->RulerVisible;
    if (TBarManager* bars = d.MainWindow().Bars()) {
        for (const char* name : kRulerButtons)
            bars->SetVisible(QString::fromLatin1(name), visible);
        if (EditorPrefs().RightMarginWrap)
            bars->SetDown(QStringLiteral("cxWrapAtRightMarginBtn"), true);
    }
    return visible ? 0 : 2;
}

// 253: a compare shows no ruler: the page's editors hide theirs.
int RefreshRulers(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return 0;
    for (TBrnCustomMemo* editor : {pages->GetMainMemo(), pages->GetSplitMemo()})
        if (editor && editor->RulerVisible)
            d.HandleViewEvent(SenderOf(editor), evToggleRuler);
    return 0;
}

// ---------------------------------------------------------------------------
// The split view

// 214 and 215: opens the split view in that direction, closes it when it
// shows in that direction, switches it when it shows in the other. The bar
// comes with the first split view and goes with the last.
int ToggleSplit(TOvEventHandler& d, QObject*, TEventId id, TViewArgs&)
{
    const QPointer<TEditorParentFrm> page = CurrentEditorPage(d);
    if (!page)
        return 0;
    const int mode = id == evSplitHorizontal ? 1 : 2;
    const bool closing = page->SplitMode == mode;
    if (closing) {
        // The compare texts are no document: they go before their view does.
        TBrnCustomMemo* active = ActiveMemo(d);
        if (active && active->CompareMode)
            d.HandleEvent(nullptr, evRestoreCompare);
        d.HandleViewEvent(nullptr, evShowSplitBar, {.I1 = 0});
    } else if (page->SplitMode == 0) {
        d.HandleViewEvent(nullptr, evShowSplitBar, {.I1 = 1});
    }
    // Leaving the compare may have closed the view already (or the page):
    // it must not open again.
    if (page && !(closing && page->SplitMode != mode))
        page->ToggleSplit(mode);
    d.HandleViewEvent(nullptr, evUpdateCommandStates);
    return 0;
}

// 252: I1 shows the Split Bar (made on first use), else hides it.
int ShowSplitBar(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    const TWindowUpdateLock lock(d);
    if (a.I1)
        BuildSplitBar(d);
    TBarManager* bars = d.MainWindow().Bars();
    if (QToolBar* bar = bars ? bars->Bar(QString::fromLatin1(SplitBarName)) : nullptr) {
        // It shares its row with the bars before it.
        QMainWindow* window = d.MainWindow().Widget();
        if (a.I1 && window && window->toolBarArea(bar) != Qt::NoToolBarArea && window->toolBarBreak(bar))
            window->removeToolBarBreak(bar);
        bar->setVisible(a.I1 != 0);
    }
    return 0;
}

// 251: Sender's Tag places the splitter: 0 the main pane almost closed, 1 in
// the middle, 2 the main pane almost all of it.
int AlignSplitter(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    if (!sender)
        return 0;
    const QVariant tag = sender->property("tag");
    TEditorParentFrm* page = CurrentEditorPage(d);
    QStackedWidget* topPanel = d.MainWindow().TopPanel();
    if (!tag.isValid() || !page || !topPanel || !page->PageSplitter)
        return 0;
    const int mode = page->SplitMode;
    if (mode != 1 && mode != 2)
        return 0;
    const int extent = mode == 1 ? topPanel->height() : topPanel->width();
    int size = 0;
    switch (tag.toInt()) {
    case 0:
        size = 7;
        break;
    case 1:
        size = extent / 2;
        break;
    case 2:
        size = extent - 10;
        break;
    default:
        return 0;
    }
    QSplitter* splitter = page->PageSplitter;
    const int total = mode == 1 ? splitter->height() : splitter->width();
    const int usable = std::max(total - splitter->handleWidth(), 0);
    size = std::clamp(size, 0, usable);
    // Either pane may be made as small as the buttons ask, below its
    // editor's own smallest size.
    for (QWidget* pane : {page->MainPanel, page->SplitPanel})
        if (pane)
            pane->setMinimumSize(1, 1);
    splitter->setSizes({size, usable - size});
    return 0;
}

// 254: the split view after a compare needs nothing more.
int SplitRestored(TOvEventHandler&, QObject*, TEventId, TViewArgs&)
{
    return 0;
}

} // namespace

void RegisterDisplayCommands(TCommandTable& table)
{
    table.AddView(evUpdateCurrentLineHighlight, UpdateCurrentLineHighlight);
    table.AddView(evRefreshCurrentLineHighlight, RefreshCurrentLineHighlight);
    table.AddView(evSplitHorizontal, ToggleSplit);
    table.AddView(evSplitVertical, ToggleSplit);
    table.AddView(evApplyShowWhiteSpace, ApplyShowWhiteSpace);
    table.AddView(evUseTerminalFont, UseTerminalFont);
    table.AddView(evSetAlignment, SetAlignment);
    table.AddView(evSetFontName, SetFontName);
    table.AddView(evSetFontSize, SetFontSize);
    table.AddView(evQueryReformat, QueryReformat);
    table.AddView(evGotoLine, GotoLine);
    table.AddView(evAlignSplitter, AlignSplitter);
    table.AddView(evShowSplitBar, ShowSplitBar);
    table.AddView(evRefreshRulers, RefreshRulers);
    table.AddView(evSplitRestored, SplitRestored);
    table.AddView(evToggleRuler, ToggleRuler);
}
