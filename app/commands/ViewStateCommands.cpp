// The view commands that keep the main window in step with the current
// document: the window and tab captions, the enabled, shown and pressed state
// of the commands' items and buttons, the File, Edit, tab and editor menus,
// the encoding and line-break items, the font-style button, the highlight-
// level button, the marker style and the project buttons.
//
// Every command finds its editor the same way: Sender when it is an editor,
// else the current page's editor (its main or its active one, as the command
// says). An extension page has no editor; the commands then know they stand
// on one. Items and buttons are reached by name through the bar manager;
// names that do not exist (yet) are passed over.

#include "app/commands/Commands.h"
#include "app/commands/CompareCommands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/StatusCommands.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/EditorParts.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/ImageRoutines.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/projects/ProjectIntf.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QToolBar>

namespace {

using enum TEventId;

// The bar manager's named controls, or nothing while there is none.
class TControls
{
public:
    // The bar manager is looked up once, when the object is made. Each command makes its own on
    // the stack, so a manager that appears later is picked up by the next command.
    explicit TControls(TOvEventHandler& d) : m_bars(d.MainWindow().Bars()) {}
    explicit operator bool() const { return m_bars != nullptr; }
    void Enable(const char* name, bool on) const
    {
        if (m_bars)
            m_bars->SetEnabled(QString::fromLatin1(name), on);
    }
    // False without a bar manager, so code that reads a state back and passes it on turns things
    // off rather than on.
    bool Enabled(const char* name) const { return m_bars && m_bars->IsEnabled(QString::fromLatin1(name)); }
    void Show(const char* name, bool on) const
    {
        if (m_bars)
            m_bars->SetVisible(QString::fromLatin1(name), on);
    }
    bool Shown(const char* name) const { return m_bars && m_bars->IsVisible(QString::fromLatin1(name)); }
    void Press(const char* name, bool on) const
    {
        if (m_bars)
            m_bars->SetDown(QString::fromLatin1(name), on);
    }
    bool Down(const char* name) const { return m_bars && m_bars->IsDown(QString::fromLatin1(name)); }
    void Glyph(const char* name, const QPixmap& glyph) const
    {
        if (m_bars)
            m_bars->SetGlyph(QString::fromLatin1(name), QIcon(glyph));
    }
    TBarManager* Bars() const { return m_bars; }

private:
    // Not owned. Null turns every setter into a no-op and every question into false.
    TBarManager* m_bars;
};

// The editor a command acts on (Sender first), and whether the current page
// is an extension page.
struct TTarget
{
    // Null on an extension page and also when no page is open; Extension tells these two apart.
    TBrnCustomMemo* Editor = nullptr;
    bool Extension = false;
};

// A sender that is an editor wins over the current page, even when that page is an extension.
// Otherwise active chooses between the editor in use and the page's main one, which differ in a
// split view. With no page both fields keep their defaults.
TTarget TargetOf(TOvEventHandler& d, QObject* sender, bool active)
{
    if (TBrnCustomMemo* editor = MemoOf(sender))
        return {editor, false};
    switch (d.Pages().CurrentPageKind()) {
    case pkUnicode:
    case pkAnsi:
        return {active ? ActiveMemo(d) : MainMemo(d), false};
    case pkExtension:
        return {nullptr, true};
    default:
        return {};
    }
}

// Zero also when there is no page list yet, so the rules below treat that like having no open
// page.
int PageCount(TOvEventHandler& d)
{
    TPageCollectionManager* pages = PageList(d);
    return pages ? pages->Count() : 0;
}

bool ClipboardHasText()
{
    // The clipboard may hand out no data object at all, so the pointer is tested before it is
    // asked for text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The editor lays itself out whenever its text, font or width changes; the
// command only has it drawn again, never made to wrap its lines anew.
void Relayout(TBrnCustomMemo& editor)
{
    // Both calls only post requests to Qt; the layout and the painting happen later, outside this
    // command.
    editor.Memo().updateGeometry();
    editor.Memo().viewport()->update();
}

void UpdateRulerMarkers(TBrnCustomMemo& editor)
{
    // A hidden ruler is skipped, and so is an editor that has none.
    if (editor.RulerVisible && editor.Ruler)
        editor.Ruler->UpdateMarkerLines();
}

QPixmap StatusGlyph(int index)
{
    const QList<QPixmap>& images = StatusBarImageList();
    return DrawImageToGlyph(images, QSize(16, 16), index);
}

// ---------------------------------------------------------------------------
// 181 to 184

int DocumentChanged(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    // I2 asks to leave the caption alone. I1 goes on to UpdateCaption, which hands it to the
    // editor's display-name calculation.
    if (!a.I2)
        d.HandleViewEvent(sender, evUpdateCaption, {.I1 = a.I1});
    d.HandleViewEvent(sender, evUpdateEditButtons, {.I1 = a.I1});
    return 0;
}

// Names the tab of the editor and, when that editor's page is the current one, the window and the
// tray tip too. Compare texts, split views and documents behind another tab leave early, each
// before the window caption is touched.
int UpdateCaption(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    // The caption follows the current page, its file and its state, and so
    // does the encoding shown in the status bar.
    ShowDocumentKind(d);
    IMainWindow& window = d.MainWindow();
    // Asks for the main editor, not the active one, because the window is named after the page's
    // main document even when the caret is in the split view.
    const TTarget target = TargetOf(d, sender, false);
    QString caption;
    if (TBrnCustomMemo* editor = target.Editor) {
        // The compare texts are no document of their own.
        if (editor->CompareMode || editor->LeavingCompare)
            return 0;
        // The flag is cleared by TFinally on every way out of this block, the early returns
        // included.
        d.State().CaptionUpdating = true;
        TFinally clear([&d] { d.State().CaptionUpdating = false; });
        // Has to run before any caption is built, as the names below are read from what it works
        // out.
        editor->CalculateDisplayName(a.I1 != 0);
        TTabSetHandler* tabs = TabStrip();
        const TGeneralPersistent& general = General();
        // A split view's name is not the window's; its page's tab shows
        // whether it holds unsaved text.
        if (editor->SplitMemo) {
            // The tab is looked up by the split editor's tag but takes its name from the page's
            // main editor.
            const TEditorParentFrm* page = PageOfMemo(d, *editor);
            if (tabs && page && page->MainEditor())
                tabs->SetTabName(tabs->GetTabIndex_via_Tag(editor->Tag),
                                 TabCaptionOf(PageDisplayName(d, *page->MainEditor()), general));
            return 0;
        }
        if (tabs) {
            const int index = tabs->GetTabIndex_via_Tag(editor->Tag);
            tabs->SetTabName(index, TabCaptionOf(PageDisplayName(d, *editor), general));
        }
        // A document behind another tab names its own tab only: the caption
        // and the current tab's hint belong to the current page.
        if (TPageCollectionManager* pages = PageList(d); pages && pages->Behind(editor))
            return 0;
        // A document without a file shows its whole display name and sets no tab hint; one with a
        // file gets its path shortened by the two indents, and the full file name becomes the
        // hint.
        if (editor->FileName.isEmpty()) {
            caption = QStringLiteral("Orvanta - { ") + editor->DisplayName + QStringLiteral(" }");
        } else {
            if (tabs && tabs->TabSet())
                tabs->SetTabHint(tabs->TabSet()->currentIndex(), editor->FileName);
            caption = QStringLiteral("Orvanta - { ") +
                      ShortenPath(editor->DisplayName, general.LeftPathIndent, general.RightPathIndent) +
                      QStringLiteral(" }");
        }
    } else if (target.Extension) {
        // An extension page has no file, so the caption borrows the text its tab already shows. If
        // no tab is found, the braces stay empty.
        QString tabCaption;
        TTabSetHandler* tabs = TabStrip();
        TPageCollectionManager* pages = PageList(d);
        if (tabs && tabs->TabSet() && pages && pages->CurrentPage()) {
            const int index = tabs->GetTabIndex_via_Tag(pages->CurrentPage()->PageTag);
            // The lookup may fail or be ahead of the strip, so the index is checked against the
            // tabs that exist.
            if (index >= 0 && index < tabs->TabSet()->count())
                tabCaption = tabs->TabSet()->tabText(index);
        }
        caption = QStringLiteral("Orvanta - { ") + tabCaption + QStringLiteral(" }");
    } else {
        caption = QStringLiteral("Orvanta");
    }
    if (caption.isEmpty())
        return 0;
    window.SetCaption(caption);
    // While several files open the tip would change with each one, so it is left alone then, and
    // also while the window closes.
    if (!d.State().OpeningFiles && !window.Flags().Closing)
        window.SetTrayTip(caption);
    return 0;
}

// Works on the active editor, so in a split view the buttons follow the side in use. During a
// comparison the five buttons below are off, whatever the editor could undo or save.
int UpdateEditButtons(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    const TControls c(d);
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    const bool compare = editor && editor->CompareMode;
    // Indenting needs some text to work on; an empty document turns both indent buttons off.
    const bool text = editor && editor->Memo().TextLength() > 0;
    c.Enable("UndoToolBtn", editor && editor->Memo().CanUndo() && !compare);
    c.Enable("RedoToolBtn", editor && editor->Memo().CanRedo() && !compare);
    c.Enable("LeftIndentToolBtn", text && !compare);
    c.Enable("RightIndentToolBtn", text && !compare);
    c.Enable("SaveToolBtn", editor && editor->ModifiedMarkShown && !compare);
    if (editor)
        UpdateRulerMarkers(*editor);
    // The selection popup may show and hide by itself again.
    if (TPageCollectionManager* pages = PageList(d)) {
        ISelectionPopup& popup = pages->SelectionPopup();
        if (popup.Visible()) {
            // The block is lifted only while the popup shows; the timer event follows only if its
            // bar is floating, as a docked one stays in place.
            popup.SetBlocked(false);
            const QToolBar* bar = c.Bars() ? c.Bars()->Bar(QStringLiteral("dxBarManagerBar4")) : nullptr;
            if (bar && bar->isFloating())
                d.HandleEvent(nullptr, evPageTimerDeferred);
        }
    }
    return 0;
}

// Brings the whole window in line with the current page. It first gathers the editor's state into
// the locals below, then handles the page's split state, and at the end sets the items by rule.
// The order counts, since some later lines read back what earlier ones have set.
int UpdateCommandStates(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    TDispatcherState& state = d.State();
    // With the lock set the whole refresh is dropped, not postponed; whoever holds it has to ask
    // for one afterwards.
    if (state.CommandStateLock)
        return 0;
    // While this is set, ShowReloadButton leaves out its own repaint of the status bar, as the bar
    // is repainted once at the end of this function.
    state.Updating = true;
    TFinally clear([&state] { state.Updating = false; });

    IMainWindow& window = d.MainWindow();
    const TControls c(d);
    const TTarget target = TargetOf(d, sender, true);
    TBrnCustomMemo* editor = target.Editor;
    const bool x = target.Extension;
    const bool compare = editor && editor->CompareMode;
    const int n = PageCount(d);

    // These starting values are the state without an editor: the toggles come up released, the
    // level falls to the lowest, and -1 hides the reload button.
    bool wrap = false, gutter = false, columns = false, bullets = false, ruler = false;
    int level = 0;
    int reload = -1;
    if (editor) {
        QObject* e = SenderOf(editor);
        d.HandleEvent(e, evToggleReadOnly, {.I2 = 1});
        wrap = editor->Memo().WordWrap();
        gutter = editor->ShowGutterFlag;
        columns = editor->ColumnSelectionMode;
        bullets = editor->BulletActive;
        ruler = editor->RulerVisible;
        if (gutter)
            editor->ShowGutter(true);
        Relayout(*editor);
        d.HandleViewEvent(e, evApplyShowWhiteSpace);
        d.HandleEvent(e, evUpdateSpellButton);
        const TPlusAlignment alignment = editor->Memo().Alignment();
        // Centre is 1 and right is 2; left and any other alignment become 0.
        const int index = alignment == taCenter ? 1 : alignment == taRightJustify ? 2 : 0;
        d.HandleViewEvent(e, evSetAlignment, {.J1 = index});
        reload = ReloadButtonOf(editor);

        const bool markup = editor->DocClass == u"XML" || editor->DocClass == u"HTML";
        const bool xml = editor->DocClass == u"XML";
        const bool pascal = editor->DocClass == u"PAS";
        // suffix() gives only the part after the last dot and without the dot, so one is put in
        // front: "notes.old.txt" is tested as ".txt", a name without an extension as a lone dot.
        const bool project = IsProjectFileExt(QString(u'.' + QFileInfo(editor->FileName).suffix()));

        // Both the class and the file must suit the procedure list, and a comparison rules it out.
        // Otherwise the item is disabled and the bar is sent I1 = 0.
        if (IsProcListSupported(editor->DocClass, editor->FileName) && !compare) {
            c.Enable("ProcedureBarMenuItem", true);
            c.Press("ProcedureBarMenuItem", editor->ProcedureBarShown);
        } else {
            c.Enable("ProcedureBarMenuItem", false);
            d.HandleViewEvent(e, evToggleProcedureBar, {.I1 = 0});
        }
        level = editor->HighlightLevel;
        window.SetDropEditor(e);
        // The button holds the marker mode and the editor takes it over, so the mode stays the
        // same when the user moves to another document.
        editor->SetMarkerMode(c.Down("dxMarkerToggleBtn"));
        // UpdateFormatMenu makes the style from five bits, so it is at most 31 and fits the byte.
        editor->MarkerFormats = std::uint8_t(state.MarkerStyle);
        if (QAction* compareButton = c.Bars() ? c.Bars()->Item(QStringLiteral("CompareDocumentsBtn")) : nullptr)
            compareButton->setText(compare ? QStringLiteral("Restore Previous Documents")
                                           : QStringLiteral("Compare Documents"));
        d.HandleViewEvent(e, evUpdateFontButton);
        UpdateRulerMarkers(*editor);
        // UpdateProjectButtons decides whether these two show; here only their enabled state
        // follows the document. With ProjectFlag set both are off, otherwise exactly one is on.
        if (c.Shown("RemoveFileFromProjectToolItem")) {
            c.Enable("RemoveFileFromProjectToolItem", editor->OpenedFromProject && !editor->ProjectFlag);
            c.Enable("AddFileToProjectToolItem", !editor->OpenedFromProject && !editor->ProjectFlag);
        }

        // These follow the document class and are not exclusive: an XML document shows both the
        // HTML view and the XML parse button, an HTML one only the first.
        c.Show("ParseToolBtn", pascal);
        c.Show("HTMLViewBtn", markup);
        c.Show("cxParseXMLBtn", xml);
        c.Show("ParseProjectToolBtn", project);
    } else {
        // Without an editor, on an extension page or with no page at all, whatever the last
        // document switched on is taken back here.
        d.HandleEvent(nullptr, evToggleReadOnly, {.I2 = 1});
        c.Press("ProcedureBarMenuItem", false);
        c.Enable("ProcedureBarMenuItem", false);
        d.HandleViewEvent(nullptr, evToggleProcedureBar, {.I1 = 0});
        c.Press("dxMarkerToggleBtn", false);
        d.HandleViewEvent(nullptr, evUpdateFontButton);
        if (c.Shown("MailFrame_"))
            d.HandleViewEvent(nullptr, evToggleMailPanel);
        d.HandleViewEvent(nullptr, evPlaceLogo);
        // Resets status panels 3 and 4, so that the caret position and count of the last document
        // do not stay behind.
        d.HandleViewEvent(nullptr, evSetStatusPanels, {.S1 = QStringLiteral("0: 0"), .S2 = QStringLiteral(" 0")});
        c.Show("ParseToolBtn", false);
        c.Show("HTMLViewBtn", false);
        c.Show("cxParseXMLBtn", false);
        c.Show("ParseProjectToolBtn", false);
    }

    // The split state of the editor's page: while the tabs change, the
    // editor that takes the focus is ahead of the current page.
    TPageCollectionManager* pages = PageList(d);
    // 1 goes with the horizontal split button and 2 with the vertical one, as the presses further
    // down show. Without a page list the value is 0, which counts as no split.
    const int split = !pages ? 0 : editor ? pages->GetSplitModeViaTag(editor->Tag) : pages->GetSplitMode();
    c.Show("AttachSplitDocBtn", split == 1 || split == 2);
    // A bar is no named control: it is shown and hidden itself.
    if (QToolBar* bar = c.Bars() ? c.Bars()->Bar(QStringLiteral("Split Bar")) : nullptr)
        bar->setVisible(split == 1 || split == 2);
    FollowComparePage(d, editor);

    // Level 0, sent without an editor, is drawn as the minimum level.
    d.HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = level});
    d.HandleEvent(nullptr, evToggleOverwrite, {.I2 = 1, .I3 = 1});
    d.HandleEvent(nullptr, evTogglePastePlus, {.I2 = 1});
    d.HandleEvent(nullptr, evToggleCatchClipboard, {.I2 = 1});
    // While a comparison or a tool runs, the button is its Cancel, whichever
    // page shows: the run can be stopped from any of them.
    d.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = state.CancelCallback ? 3 : reload});
    d.HandleViewEvent(nullptr, evLoadClassTools);

    // The preferences may not be loaded; each use below tests the pointer and takes a missing one
    // as off.
    const TBrnMemoPrefs* prefs = MemoPrefs;
    c.Press("WrapToolBtn", wrap);
    c.Press("LineNoToolBtn", gutter);
    c.Press("ColSelCB", columns);
    c.Press("dxBulletToggleBtn", bullets);
    c.Press("ToggleRulerBtn", ruler);
    // The column and right-margin controls are offered only along with the ruler.
    c.Show("ColSelCB", ruler);
    c.Show("ColSelBtn", ruler);
    c.Show("cxWrapAtRightMarginBtn", ruler);
    c.Press("cxWrapAtRightMarginBtn", prefs && prefs->RightMarginWrap);
    c.Press("ShowWhiteSpacePopupItem", prefs && prefs->ShowWhiteSpace);
    c.Press("SplitHorToolBtn", split == 1);
    c.Press("SplitVerToolBtn", split == 2);

    // With the last page gone there is no document to add to a project or take out of one, so both
    // items are hidden.
    if (n == 0) {
        d.HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = 0});
        c.Show("AddFileToProjectToolItem", false);
        c.Show("RemoveFileFromProjectToolItem", false);
    }
    c.Show("oTabSet", n >= 1);

    // A and B need an open editor page, and A also needs it not to be comparing. D asks for no
    // page: with none open A and B are false and D is true, so the menus stay usable. In a
    // comparison A and D are false and B is true, which leaves splitting and printing available.
    const bool ruleA = n >= 1 && !x && !compare;
    const bool ruleB = n >= 1 && !x;
    const bool ruleD = !x && !compare;
    for (const char* name : {"SyntaxHighlightingToolBtn", "HighlightLevelBtn", "BreakLineMenuItem", "FontToolBtn",
                             "AlignToolBtn", "SaveAllToolBtn", "WrapToolBtn", "SpellToolBtn", "SearchToolBtn",
                             "SyntaxToolBtn", "MacroRecordBtn", "MacroLoadBtn", "dxMarkerToggleBtn", "ViewXMLTree",
                             "ReadWriteBtn", "ToggleRulerBtn"})
        c.Enable(name, ruleA);
    for (const char* name :
         {"SplitHorToolBtn", "SplitVerToolBtn", "LineNoToolBtn", "dxBulletToggleBtn", "PrintToolBtn", "EMailToolBtn"})
        c.Enable(name, ruleB);
    for (const char* name : {"EditMenu", "SearchMenu", "FormatMenu"})
        c.Enable(name, ruleD);
    // Only the macro recorder enables these two; here they can only go off.
    for (const char* name : {"MacroStopBtn", "MacroPlayBtn"})
        c.Enable(name, ruleA && c.Enabled(name));
    // Reads back what the loop above has just set, so it has to stay after it.
    c.Enable("SpellCheckerBtn", c.Enabled("SpellToolBtn"));

    c.Show("EmbededCompanyLogo", n == 0);
    c.Press("MatchBracketsMenuItem", prefs && prefs->MatchBrackets);

    // This is the one repaint of the bar for the whole refresh, including the one ShowReloadButton
    // left out.
    if (IStatusBar* bar = window.StatusBar())
        bar->Invalidate();
    return 0;
}

// ---------------------------------------------------------------------------
// Menus

int UpdateFileMenu(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    // Save and Save As are off during a comparison, while export, print and mail stay on, since
    // they only read the text.
    const TControls c(d);
    const TTarget target = TargetOf(d, sender, true);
    TBrnCustomMemo* editor = target.Editor;
    const bool x = target.Extension;
    const bool compare = editor && editor->CompareMode;
    const int n = PageCount(d);
    const bool modified = editor && editor->ModifiedMarkShown;
    TPageCollectionManager* pages = PageList(d);
    // Any split counts here, whichever way the page is divided.
    const bool split = pages && pages->GetPageSplitState() != 0;
    const bool text = editor && editor->Memo().TextLength() >= 1;

    c.Enable("SaveMenuItem", modified && !compare);
    c.Enable("SaveSplitWindowMenuItem", split && !compare);
    c.Enable("AppendDocumentMenuItem", text && !compare);
    // Closing all projects, like closing all documents below, is offered from two up; for a single
    // one the plain close command does.
    c.Enable("CloseAllProjectsMenuItem", d.Projects().ProjectCount() >= 2);
    c.Enable("SaveProjectMenuItem", false);
    c.Enable("SaveProjectAsMenuItem", false);
    for (const char* name : {"SaveAsMenuItem", "SaveAllMenuItem"})
        c.Enable(name, n >= 1 && !x && !compare);
    for (const char* name : {"ExportToHTMLMenuItem", "ExporttoRTFMenuItem", "PrintMenuItem", "EMailMenuItem"})
        c.Enable(name, n >= 1 && !x);
    c.Enable("CloseCurrentMenuItem", n >= 1);
    c.Enable("CloseAllMenuItem", n >= 2);

    // The recent lists are left unfilled until the window's first activation is over.
    if (!d.MainWindow().Flags().FirstActivation) {
        d.HandleEvent(nullptr, evFillRecentFilesMenu);
        d.HandleEvent(nullptr, evFillRecentProjectsMenu);
    }
    return 0;
}

int UpdateEditMenu(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    const TControls c(d);
    const TTarget target = TargetOf(d, sender, true);
    TBrnCustomMemo* editor = target.Editor;
    const int n = PageCount(d);
    // The editor popup uses these same items and hides some of them according to the selection.
    // They are shown again here because the Edit menu disables items instead of hiding them.
    for (const char* name : {"CutMenuItem", "CopyMenuItem", "CutLineMenuItem", "CopyLineMenuItem", "DeleteLineMenuItem"})
        c.Show(name, true);
    const bool text = editor && editor->Memo().TextLength() > 0;
    // A column block is a selection too: copy, cut and case work on it.
    const bool selection = editor && (editor->Memo().SelLength() != 0 || editor->Memo().ColumnSelection());
    // The answer comes from the editor itself; unlike the toolbar buttons, these two items do not
    // look at the compare mode.
    c.Enable("UndoMenuItem", editor && editor->Memo().CanUndo());
    c.Enable("RedoMenuItem", editor && editor->Memo().CanRedo());
    for (const char* name : {"SelectAllMenuItem", "CutLineMenuItem", "CopyLineMenuItem", "DeleteLineMenuItem"})
        c.Enable(name, text);
    c.Enable("PasteMenuItem", ClipboardHasText());
    for (const char* name : {"CutMenuItem", "CopyMenuItem", "UpperCaseMenuItem", "LowerCaseMenuItem",
                             "InvertCaseMenuItem", "CapitalizeMenuItem"})
        c.Enable(name, selection);
    // Inserting needs an open editor page but no text, so these work in an empty document too.
    for (const char* name : {"LineBeforeMenuItem", "LineAfterMenuItem", "ColorMenuItem", "TimeMenuItem",
                             "ShortDateMenuItem", "LongDateMenuItem"})
        c.Enable(name, n >= 1 && !target.Extension);
    return 0;
}

int UpdateTabPopup(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    const TControls c(d);
    c.Enable("CloseOtherTabsPopupItem", PageCount(d) >= 2);
    // Both are enabled first and turned off again below for an extension page, so that coming back
    // to a document restores them.
    c.Enable("ShowFullFileNamesPopupItem", true);
    c.Enable("ShowFullPathsPopupItem", true);
    const int kind = d.Pages().CurrentPageKind();
    if (kind == pkUnicode || kind == pkAnsi) {
        // Asks for the page's main editor, because the tab stands for that document and not for
        // the split view.
        if (TBrnCustomMemo* editor = MainMemo(d)) {
            c.Enable("PropertiesPopupItem", !editor->FileName.isEmpty() && QFileInfo::exists(editor->FileName));
            c.Enable("CompareWithPopupItem", !editor->CompareMode);
        }
    } else if (kind == pkExtension) {
        for (const char* name :
             {"PropertiesPopupItem", "ShowFullFileNamesPopupItem", "ShowFullPathsPopupItem", "CompareWithPopupItem"})
            c.Enable(name, false);
    }
    // The path commands follow the properties item. It is read back here, after the branches have
    // settled it, so this line must not move above them.
    const bool properties = c.Enabled("PropertiesPopupItem");
    c.Enable("dxCopyFilePathToClipboardPopupBtn", properties);
    c.Enable("FindTargetPopupItem", properties);
    const TGeneralPersistent& general = General();
    // The setting says "shorten" and the item says "full", so the pressed state is the opposite of
    // the setting.
    c.Press("ShowFullFileNamesPopupItem", !general.ShortenTabNames);
    c.Press("ShowFullPathsPopupItem", general.ShowFullTabPath);
    return 0;
}

int UpdateEditorPopup(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    // The popup hides what does not apply, where the Edit menu only disables it. It acts on the
    // active editor, whatever the sender.
    const TControls c(d);
    TBrnCustomMemo* editor = ActiveMemo(d);
    // A column block counts as a selection, as in the Edit menu.
    const bool selection = editor && (editor->Memo().SelLength() != 0 || editor->Memo().ColumnSelection());
    const qsizetype count = editor ? editor->Memo().TextLength() : 0;
    const QString word = editor ? editor->Memo().WordAtCaret() : QString();

    // The line marker belongs to one paragraph and is removed once the caret stands in another.
    if (editor && editor->Memo().CaretPar() != editor->MarkedParagraph)
        editor->ClearLineMarker();
    // The callback is optional and runs before the spelling items are decided below.
    if (d.OnResetSpellPopup)
        d.OnResetSpellPopup();

    for (const char* name : {"CutMenuItem", "CopyMenuItem", "ChangeCasePopupItem"})
        c.Show(name, selection);
    for (const char* name : {"ChangeCasePopupItem", "UpperCaseMenuItem", "LowerCaseMenuItem", "InvertCaseMenuItem",
                             "CapitalizeMenuItem", "CutMenuItem", "CopyMenuItem"})
        c.Enable(name, selection);
    // It opens the selected run of text; a block holds none.
    c.Enable("ViewAsXMLPopupItem", editor && editor->Memo().SelLength() != 0);
    c.Enable("PasteMenuItem", ClipboardHasText());
    if (editor) {
        c.Enable("UndoPopupItem", editor->Memo().CanUndo());
        c.Enable("RedoPopupItem", editor->Memo().CanRedo());
    }
    c.Enable("SelectAllMenuItem", count > 0);
    // The line commands take the place of cut and copy. With text but no selection they show and
    // Cut and Copy are hidden; with a selection it is the other way round; an empty document shows
    // neither.
    for (const char* name : {"CutLineMenuItem", "CopyLineMenuItem", "DeleteLineMenuItem"})
        c.Show(name, count > 0 && !selection);
    c.Show("ThesaurusPopupItem", !word.isEmpty());

    // The lookup is optional. Without an editor or without the lookup the context is 0, and the
    // spelling item is hidden.
    const int context = editor && editor->HighlightContextAt ? editor->HighlightContextAt(editor->Memo().SelStart()) : 0;
    if (context == 2000) {
        c.Show("SpellingPopupItem", true);
        if (BrnHilitManager) {
            // The context can only be non-zero with an editor, so the pointer is valid here. The
            // word goes into the first text argument for an ANSI editor and into the second for
            // any other; the unused one stays empty.
            const bool ansi = dynamic_cast<TBrnMemoAnsi*>(editor) != nullptr;
            BrnHilitManager->ShowSpellPopup(editor->Memo().window(), QCursor::pos(), ansi ? word : QString(),
                                            ansi ? QString() : word);
        }
    } else {
        c.Show("SpellingPopupItem", false);
    }
    // The file must still be on disk; a name alone is not enough.
    c.Enable("PropertiesPopupItem", editor && !editor->FileName.isEmpty() && QFileInfo::exists(editor->FileName));
    return 0;
}

// ---------------------------------------------------------------------------
// Small ids

// Presses the item of a group that stands for a kind; kinds without an item
// press nothing.
template <size_t N>
int PressItemOfKind(TOvEventHandler& d, QObject* sender, const char* const (&items)[N], int TBrnCustomMemo::*kind)
{
    TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
    // The kind is the index into the items, so each list has to follow the numbering of its kinds.
    // With three line-break items kind 2 presses the third; -1 or 3 is outside the list and
    // presses nothing.
    if (editor && editor->*kind >= 0 && editor->*kind < int(N))
        TControls(d).Press(items[editor->*kind], true);
    return 0;
}

int UpdateEncodingMenu(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    // A change of encoding also changes the status bar's text. That panel follows the current
    // page's main editor, even when the sender is another editor.
    ShowDocumentKind(d);
    // Entry n is the item of encoding kind n, so the order must stay that of the kinds.
    static const char* const items[] = {"EncodeinUTF8MenuItem", "EncodeinUTF16LEMenuItem", "EncodeinUTF16BEMenuItem",
                                        "EncodeinANSIMenuItem"};
    return PressItemOfKind(d, sender, items, &TBrnCustomMemo::EncodingKind);
}

int UpdateLineBreakMenu(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    ShowDocumentKind(d);
    // The same order as the short names in ShowDocumentKind: CRLF, CR, LF.
    static const char* const items[] = {"WindowsCRLFMenuItem", "MacintoshCRMenuItem", "UnixLFMenuItem"};
    return PressItemOfKind(d, sender, items, &TBrnCustomMemo::LineBreakKind);
}

int UpdateFontButton(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    const TControls c(d);
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    // The picture shows the styles at the caret. Without an editor it is drawn with none of them,
    // so the button does not keep the last document's look.
    const QPixmap glyph = editor ? LoadFontStyleBitmap(editor->CaretBold, editor->CaretItalic, editor->CaretUnderline,
                                                       editor->CaretHighlight, editor->CaretAltFont)
                                 : LoadFontStyleBitmap(false, false, false, false, false);
    c.Glyph("FontToolBtn", glyph);
    return 0;
}

int UpdateHighlightLevelButton(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    const TControls c(d);
    // Only the low byte counts: 0x103 is taken as 3, and -1 becomes 255, which matches no level.
    const int level = a.J1 & 0xFF;
    int image = -1;
    const char* item = nullptr;
    // Levels 0 and 1 share the minimum picture, so a missing editor (0) looks the same as the
    // lowest level.
    if (level < 2) {
        image = StatusImage::LevelMinimum;
        item = "HighlightLevelMinItem";
    } else if (level == 2) {
        image = StatusImage::LevelMedium;
        item = "HighlightLevelMedItem";
    } else if (level == 3) {
        image = StatusImage::LevelMaximum;
        item = "HighlightLevelMaxItem";
    } else {
        // An unknown level leaves the menu item and both pictures as they were.
        return 0;
    }
    c.Press(item, true);
    const QPixmap glyph = StatusGlyph(image);
    // This takes the panel number, not the status number: the button here is the one that
    // SetStatusText addresses as 1.
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        bar->SetButtonGlyph(2, glyph);
    c.Glyph("SyntaxHighlightingToolBtn", glyph);
    return 0;
}

int UpdateFormatMenu(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    const TControls c(d);
    // Each pressed item adds its own bit, so the styles combine freely: bold with underline gives
    // 1 + 4 = 5. No pressed item gives 0.
    int style = 0;
    if (c.Down("BoldMenuItem"))
        style |= 1;
    if (c.Down("ItalicMenuItem"))
        style |= 2;
    if (c.Down("UnderlineMenuItem"))
        style |= 4;
    if (c.Down("HighlightMenuItem"))
        style |= 8;
    if (c.Down("AltFontMenuItem"))
        style |= 16;
    // The style is only stored here. UpdateCommandStates copies it to the editor on its next run.
    d.State().MarkerStyle = style;
    return 0;
}

int UpdateProjectButtons(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    const TControls c(d);
    TBrnCustomMemo* editor = ActiveMemo(d);
    // The sender is not an editor here but an object that carries the project's file name as a
    // property. Without a sender or the property the name is empty.
    const QString projectFile = sender ? sender->property("ProjectFileName").toString() : QString();
    // Both buttons show only for an own project while an editor is active; otherwise they are
    // hidden together.
    const bool own = editor && sender && IsOwnProjectFile(projectFile);
    const bool member = editor && editor->OpenedFromProject;
    c.Show("AddFileToProjectToolItem", own);
    c.Show("RemoveFileFromProjectToolItem", own);
    // Exactly one of the two is enabled. Without an editor that would be Add, but both are hidden
    // then.
    c.Enable("RemoveFileFromProjectToolItem", member);
    c.Enable("AddFileToProjectToolItem", !member);
    return 0;
}

} // namespace

// The commands above call each other through the dispatcher by these events, for example
// DocumentChanged the caption and the edit buttons, so an entry left out here would also cut off
// the commands that rely on it.
void RegisterViewStateCommands(TCommandTable& table)
{
    table.AddView(evDocumentChanged, DocumentChanged);
    table.AddView(evUpdateCaption, UpdateCaption);
    table.AddView(evUpdateEditButtons, UpdateEditButtons);
    table.AddView(evUpdateCommandStates, UpdateCommandStates);
    table.AddView(evUpdateFileMenu, UpdateFileMenu);
    table.AddView(evUpdateEditMenu, UpdateEditMenu);
    table.AddView(evUpdateTabPopup, UpdateTabPopup);
    table.AddView(evUpdateEditorPopup, UpdateEditorPopup);
    table.AddView(evUpdateEncodingMenu, UpdateEncodingMenu);
    table.AddView(evUpdateLineBreakMenu, UpdateLineBreakMenu);
    table.AddView(evUpdateFontButton, UpdateFontButton);
    table.AddView(evUpdateHighlightLevelButton, UpdateHighlightLevelButton);
    table.AddView(evUpdateFormatMenu, UpdateFormatMenu);
    table.AddView(evUpdateProjectButtons, UpdateProjectButtons);
}
