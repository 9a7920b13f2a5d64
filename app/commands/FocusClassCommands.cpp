// The commands that give the keyboard focus back to an editor, bind the
// current page to a document class, apply its highlighting, ask whether a
// modified document is saved, and set an editor's highlight level and font
// character set.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dialogs/FileTypes.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UpdateLock.h"

#include <QLineEdit>
#include <QPointer>

namespace {

using enum TEventId;

// The built-in classes by their index in the syntax menu; user classes
// follow from 16.
constexpr int kBuiltInClasses = 16;
// The generic picture of user classes in the class icon list.
constexpr int kUserClassIcon = 16;

int FocusEditor(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    const TMainWindowFlags& flags = d.MainWindow().Flags();
    if (flags.FirstActivation || flags.Closing)
        return 0;
    IPageAccess& pages = d.Pages();
    IEditorAccess* editor = sender ? pages.EditorOf(sender) : pages.ActiveEditor();
    if (editor) {
        auto* widget = qobject_cast<QWidget*>(editor->Object());
        if (!widget || !widget->isEnabled() || !widget->isVisible())
            return 0;
        // Taking the focus must not shrink a selection, whichever way it runs.
        TBrnCustomMemo* memo = MemoOf(widget);
        const qsizetype selection = memo ? memo->Memo().SelLength() : 0;
        widget->setFocus();
        // In a window that is not the active one (a form over it has just
        // closed), the editor gets its focus only once the window comes
        // back: it is the page's active view from now on all the same, so
        // that what is meant for the active view meanwhile finds it.
        if (memo && sender && !widget->hasFocus())
            if (TPageCollectionManager* list = PageList(d))
                list->NoteActiveView(*memo);
        if (memo && selection != 0 && memo->Memo().SelLength() != selection)
            memo->Memo().SetSelLength(selection);
        return 0;
    }
    if (!sender && pages.CurrentPageKind() == pkExtension)
        if (TPageCollectionManager* list = PageList(d))
            if (TGenericParentFrm* page = list->GetCurrentGenericPage(); page && page->FocusEdit)
                if (page->FocusEdit->isEnabled() && page->FocusEdit->isVisible())
                    page->FocusEdit->setFocus();
    return 0;
}

int SetDocumentClass(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    const QStringList users = UserDocClasses();
    if (a.J1 < 0 || a.J1 >= kBuiltInClasses + users.size()) {
        if (BrnLogger)
            BrnLogger->LogError(QStringLiteral("No document class has the index %1").arg(a.J1),
                                QStringLiteral("ERangeError"), QStringLiteral("TOvEventHandler"),
                                QStringLiteral("SetDocumentClass"));
        return 0;
    }
    const bool builtIn = a.J1 < kBuiltInClasses;
    const QString className = builtIn ? TFileExtManager::BuiltInTypeNames().at(a.J1) : users.at(a.J1 - kBuiltInClasses);

    IMainWindow& window = d.MainWindow();
    if (!sender)
        window.SelectSyntaxItem(a.J1);
    window.ShowSyntaxButton(a.J1, builtIn ? QString() : className);

    TTabSetHandler* tabs = TabStrip();
    TPageCollectionManager* pages = PageList(d);
    if (a.J2 != -2 && tabs && tabs->TabSet() && pages) {
        TDocTabBar* bar = tabs->TabSet();
        const int index = a.J2 == -1 ? bar->currentIndex() : tabs->GetTabIndex_via_Tag(a.J2);
        if (index >= 0 && index < bar->count()) {
            bar->setTabIcon(index, pages->Window().TabIcon(builtIn ? a.J1 : kUserClassIcon));
            bar->setTabText(index, bar->tabText(index));
        }
    }
    if (a.I2)
        return 0;

    int level = 0;
    if (TBrnCustomMemo* editor = ActiveMemo(d)) {
        editor->SetDocClass(className);
        editor->HighlightingApplied = false;
        d.HandleEvent(SenderOf(editor), evApplyHighlighting);
        level = editor->HighlightLevel;
    }
    d.HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = level});
    d.HandleEvent(nullptr, evFocusEditor);
    d.HandleViewEvent(nullptr, evUpdateCommandStates);
    return 0;
}

int ApplyHighlighting(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    if (a.I2)
        return 0;
    if (IEditorAccess* editor = d.Pages().EditorOf(sender))
        d.Highlighting().SetMemoHighlight(*editor);
    return 0;
}

int QuerySaveDocument(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = MainTargetMemo(d, sender);
    if (!editor)
        return 0;
    // The split view's document is its page's: the main editor is asked about and saved.
    if (editor->SplitMemo)
        if (TEditorParentFrm* page = PageOfMemo(d, *editor))
            editor = page->MainEditor();
    if (!DocumentModified(*editor))
        return 0;
    const QPointer<QWidget> alive = EditorWidget(*editor);
    BringPageToFront(d, editor->Tag);

    // Saving is the default: Enter must never throw the user's text away. The
    // document is named, as the question may come while another page shows.
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        QStringLiteral("Modified Documents"), QStringLiteral("Save changes to disk?"), verified, QString(), 0,
        QStringLiteral("The document has been modified."), DocumentNameOf(*editor),
        QStringLiteral("If you don't save changes, these modifications will be lost!"), QString(),
        QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel"), QString(), tiQuestion);
    if (!alive)
        return 2;
    switch (answer) {
    case 0: {
        const int saved = d.HandleEvent(SenderOf(editor), evSaveDocument,
                                        {.S = editor->FileName,
                                         .I2 = a.I2,
                                         .J1 = editor->EncodingIndex,
                                         .J2 = editor->LineBreakKind});
        return saved > 0 ? 2 : 0;
    }
    case 1:
        return 0;
    default:
        return 2;
    }
}

int SetHighlightLevel(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    const int level = a.J1 & 0xFF;
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    IEditorAccess* access = editor ? d.Pages().EditorOf(SenderOf(editor)) : nullptr;
    if (!editor || !access || level == editor->HighlightLevel)
        return 0;
    editor->HighlightLevel = level;
    if (level > 0)
        editor->HighlightingApplied = false;
    else
        d.Highlighting().RemoveMemoHighlight(*access, !d.MainWindow().Flags().Closing);
    d.Highlighting().SetMemoHighlight(*access);
    d.HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = a.J1});
    return 0;
}

int ReapplyHighlighting(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    const TFinally status([&d] { d.HandleViewEvent(nullptr, evShowDocumentStatus); });
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return 0;
    const int kind = pages->CurrentPageKind();
    if (kind != pkUnicode && kind != pkAnsi)
        return 0;
    QPointer<QWidget> main = pages->GetMainMemo() ? EditorWidget(*pages->GetMainMemo()) : nullptr;
    QPointer<QWidget> split = pages->GetSplitMemo() ? EditorWidget(*pages->GetSplitMemo()) : nullptr;
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("Applying Syntax Changes,")});
    SafeProcessMessages();
    for (const QPointer<QWidget>& widget : {main, split})
        if (TBrnCustomMemo* editor = MemoOf(widget))
            d.HandleEvent(widget, evApplyHighlighting, {.I2 = editor->HighlightingApplied});
    return 0;
}

int SetCharset(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    if (TBrnCustomMemo* editor = ActiveMemo(d)) {
        editor->FontCharset = a.J1 & 0xFF;
        ScrollCaretToMiddle(*editor);
    }
    return 0;
}

} // namespace

void RegisterFocusClassCommands(TCommandTable& table)
{
    table.AddMain(evFocusEditor, FocusEditor);
    table.AddMain(evSetDocumentClass, SetDocumentClass);
    table.AddMain(evApplyHighlighting, ApplyHighlighting);
    table.AddMain(evQuerySaveDocument, QuerySaveDocument);
    table.AddMain(evSetHighlightLevel, SetHighlightLevel);
    table.AddMain(evReapplyHighlighting, ReapplyHighlighting);
    table.AddMain(evSetCharset, SetCharset);
}
