// Comparing the two sides of a split page line by line, leaving the
// comparison, the open documents offered under "Compare with", and stepping
// through the differences. The search and the rewrite belong to the compare
// frame (tools/compare); these commands drive it.

#include "app/commands/CompareCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/commands/SplitBar.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "app/shared/MainImages.h"
#include "platform/codepage/CodePage.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"
#include "tools/compare/CompareFrameU.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <optional>

namespace {

using enum TEventId;

const QString kComparing = QStringLiteral("Comparing the two sides, Please Wait!");

void Log(const QString& text, const QString& method)
{
    if (BrnLogger)
        BrnLogger->LogError(text, QStringLiteral("Exception"), QStringLiteral("TOvEventHandler"), method);
}

// 159: the main view against the split view of the current page.
int CompareDocuments(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TPageCollectionManager* pages = PageList(d);
    TBrnCustomMemo* main = MainMemo(d);
    TBrnCustomMemo* split = pages ? pages->GetSplitMemo() : nullptr;
    TCompareFrame* frame = CompareFrameOf(d);
    // Nothing to compare without a shown split view; and one comparison at
    // a time (a second would start from inside the first one's pump).
    if (!main || !split || !frame || frame->Comparing())
        return 0;
    if (main->MemoKind != split->MemoKind)
        return 0;

    // The editors (and their page) stay while the search hands the event
    // loop its turns; they are still checked afterwards.
    const QPointer<QWidget> mainAlive = EditorWidget(*main);
    const QPointer<QWidget> splitAlive = EditorWidget(*split);
    const std::shared_ptr<void> mainHeld = main->HoldDuringWait();
    const std::shared_ptr<void> splitHeld = split->HoldDuringWait();
    const QPointer<TCompareFrame> frameAlive = frame;
    const QPointer<TOvEventHandler> dispatcher = &d;

    TDispatcherState& state = d.State();
    frame->OnCancelled = [dispatcher] {
        if (dispatcher)
            dispatcher->State().CompareCancelled = true;
    };
    state.CancelCallback = [frameAlive] {
        if (frameAlive)
            frameAlive->CancelCompare();
    };
    state.CompareCancelled = false;

    d.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = 3});
    int progressLeft = 0;
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        progressLeft = bar->PanelLeft(6) + bar->PanelWidth(6) / 2 - 100;
    d.HandleEvent(nullptr, evShowProgress, {.S = kComparing, .J1 = progressLeft});
    // The message stays while the comparison runs: the events run meanwhile,
    // and the timer that empties a message a second after it came would
    // take it away.
    if (IOneShotTimer* timer = d.Timer(TDispatcherTimer::Status))
        timer->Stop();

    // Whatever way the comparison ends, the status bar is cleaned up and a
    // cancelled one gives the compare button back.
    struct TCleanUp
    {
        TOvEventHandler& D;
        const QPointer<QWidget>& MainAlive;
        const QPointer<QWidget>& SplitAlive;
        TBrnCustomMemo* Main;
        TBrnCustomMemo* Split;
        ~TCleanUp()
        {
            try {
                D.State().CancelCallback = nullptr;
                D.HandleEvent(nullptr, evShowProgress);
                D.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QString()});
                // The button is the document's again (a Reload, say, for a
                // file changed on disk meanwhile).
                D.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = ReloadButtonOf(MainMemo(D))});
                for (auto [alive, editor] : {std::pair{MainAlive.data(), Main}, std::pair{SplitAlive.data(), Split}})
                    if (alive && editor && editor->MarkedParagraph >= 0 &&
                        editor->MarkedParagraph < editor->Memo().ParagraphCount())
                        editor->CompareBlockColor = editor->Memo().ParBackground(editor->MarkedParagraph);
                if (D.State().CompareCancelled) {
                    SetCompareButtonMode(D, true);
                    D.HandleEvent(nullptr, evFocusEditor);
                }
            } catch (const std::exception& error) {
                Log(QString::fromLocal8Bit(error.what()), QStringLiteral("evCompareDocuments"));
            }
        }
    } cleanUp{d, mainAlive, splitAlive, main, split};

    // While the search hands the event loop its turns, both texts stay as
    // they were taken: the user's typing, pasting, undoing and saving are
    // refused as while the result shows, and a change that comes another
    // way cancels the comparison, whose rows would show lines no longer in
    // the document.
    struct TEditsRefused
    {
        const QPointer<QWidget>& Alive;
        TBrnCustomMemo* Editor;
        bool DisplayOnlyBefore;
        qint64 Changes;
        TEditsRefused(const QPointer<QWidget>& alive, TBrnCustomMemo* editor)
            : Alive(alive), Editor(editor), DisplayOnlyBefore(editor->Memo().DisplayOnly()),
              Changes(editor->Memo().ChangeCount())
        {
            Editor->CompareRunning = true;
            Editor->Memo().SetDisplayOnly(true);
        }
        ~TEditsRefused()
        {
            if (!Alive)
                return;
            Editor->CompareRunning = false;
            Editor->Memo().SetDisplayOnly(Editor->CompareMode || DisplayOnlyBefore);
        }
        bool Unchanged() const { return Alive && Editor->Memo().ChangeCount() == Changes; }
        TEditsRefused(const TEditsRefused&) = delete;
        TEditsRefused& operator=(const TEditsRefused&) = delete;
    };
    const TEditsRefused mainRefuses(mainAlive, main);
    const TEditsRefused splitRefuses(splitAlive, split);
    const auto unchanged = [&mainRefuses, &splitRefuses] {
        return mainRefuses.Unchanged() && splitRefuses.Unchanged();
    };

    frame->InitCompare();
    d.HandleViewEvent(nullptr, evRefreshRulers);
    // The comparison hands the event loop its turns: the window's close and
    // the session's end cancel it, as its Cancel does, and wait for it. The
    // user goes on meanwhile (its Cancel, the other pages): both texts refuse
    // changes until it is over.
    const TLoopGuard guard(
        QStringLiteral("Compare"),
        [frameAlive] {
            if (frameAlive)
                frameAlive->CancelCompare();
        },
        TLoopGuard::EndOnClose, TLoopGuard::LetsInputThrough);
    // The texts are taken a part at a time, as the search and the rows go,
    // with the events run between the parts: nothing leaves the window
    // still for long, and Cancel stops the comparison at its next part.
    const bool differences =
        frame->CompareTexts(main->Memo().Document().Buffer(), split->Memo().Document().Buffer(), unchanged);
    if (!frameAlive)
        return 0;
    if (!mainAlive || !splitAlive) {
        frame->DropRowRoom();
        return 0;
    }
    if (differences && !state.CompareCancelled && !unchanged())
        frame->CancelCompare();
    // Both sides' rows are written aside while the events go on; until they
    // all are, nothing of either editor has changed, and a cancel leaves
    // them as they were.
    std::optional<TMemoCompareEditor> left;
    std::optional<TMemoCompareEditor> right;
    bool written = false;
    if (differences && !state.CompareCancelled) {
        left.emplace(*main);
        right.emplace(*split);
        written = frame->PrepareRows(*left, *right, unchanged);
        if (!frameAlive || !mainAlive || !splitAlive)
            return 0;
        if (written && !state.CompareCancelled && !unchanged())
            frame->CancelCompare();
    }
    if (written && !state.CompareCancelled) {
        SetCompareButtonMode(d, false);
        // What the comparison changes for its own view, Restore gives back.
        for (TBrnCustomMemo* editor : {main, split})
            if (editor->CompareLevelBefore < 0) {
                editor->CompareLevelBefore = editor->HighlightLevel;
                editor->CompareClassBefore = editor->DocClass;
            }
        d.HandleEvent(SenderOf(main), evSetHighlightLevel, {.J1 = 1});
        d.HandleEvent(SenderOf(split), evSetHighlightLevel, {.J1 = 1});
        if (!mainAlive || !splitAlive)
            return 0;
        split->SetDocClass(main->DocClass);
        // The lines compared are the texts the editors hold: they are kept
        // as the texts Restore gives back.
        main->SetCompareMode(true, &frame->LeftLines());
        split->SetCompareMode(true, &frame->RightLines());
        frame->ShowDifferences(*left, *right);
        // The rows are the comparison's, not an edit: there is nothing to
        // undo while it shows (the history from before waits aside).
        main->Memo().ClearUndo();
        split->Memo().ClearUndo();
        // The rows stand side by side: with the views locked, the split view
        // shows the lines the main view shows, wherever its caret put it.
        main->SyncPartnerScroll();
    }
    if (!state.CompareCancelled) {
        frame->ShowBarFor(SenderOf(main));
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetDown(QString::fromLatin1(SplitLineCompareBtn), true);
    }
    return 0;
}

// The compare bar shows the current row of both sides.
void ShowCompareRow(TOvEventHandler& d, TBrnCustomMemo& main, TBrnCustomMemo& split)
{
    TCompareFrame* frame = CompareFrameOf(d);
    if (!frame)
        return;
    TBrnCustomMemo& active = split.Memo().hasFocus() ? split : main;
    const qsizetype row = active.Memo().CaretPar();
    const auto textAt = [row](TBrnCustomMemo& editor) {
        return row < editor.Memo().ParagraphCount() ? editor.Memo().Paragraph(row) : QString();
    };
    frame->SetLeftLine(textAt(main), int(row));
    frame->SetRightLine(textAt(split), int(row));
}

// Leaving the comparison gives an editor the highlighting and the class it
// had before it.
void RestoreViewAfterCompare(TOvEventHandler& d, TBrnCustomMemo& editor)
{
    const int level = editor.CompareLevelBefore;
    const QString docClass = editor.CompareClassBefore;
    editor.CompareLevelBefore = -1;
    editor.CompareClassBefore.clear();
    if (level < 0)
        return;
    QObject* sender = SenderOf(&editor);
    if (!docClass.isEmpty() && docClass != editor.DocClass)
        editor.SetDocClass(docClass);
    d.HandleEvent(sender, evSetHighlightLevel, {.J1 = level});
    if (level > 0)
        d.HandleEvent(sender, evApplyHighlighting, {.I2 = 0});
}

// 160: both sides get their texts back.
int RestoreCompare(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TPageCollectionManager* pages = PageList(d);
    TBrnCustomMemo* main = MainMemo(d);
    TBrnCustomMemo* split = pages ? pages->GetSplitMemo() : nullptr;
    const QPointer<QWidget> splitAlive = split ? EditorWidget(*split) : nullptr;
    if (main) {
        // The caption and tab stay as they are while the texts come back
        // (either text, put back, is a change until its modified state
        // follows); each editor keeps the modified state it had before the
        // compare, and the tab and caption show it once both are back.
        const QPointer<QWidget> mainAlive = EditorWidget(*main);
        struct TLeaving
        {
            const QPointer<QWidget>& Alive;
            TBrnCustomMemo* Editor;
            TLeaving(const QPointer<QWidget>& alive, TBrnCustomMemo* editor) : Alive(alive), Editor(editor)
            {
                if (Editor)
                    Editor->LeavingCompare = true;
            }
            ~TLeaving()
            {
                if (Editor && Alive)
                    Editor->LeavingCompare = false;
            }
            TLeaving(const TLeaving&) = delete;
            TLeaving& operator=(const TLeaving&) = delete;
        };
        {
            const TLeaving mainLeaving(mainAlive, main);
            const TLeaving splitLeaving(splitAlive, split);
            main->SetCompareMode(false);
            if (split && splitAlive)
                split->SetCompareMode(false);
        }
        // The names are made again from the modified state: a save while
        // compared (the document's own text) cleared it unseen by them.
        for (const auto& [alive, editor] : {std::pair{splitAlive.data(), split}, std::pair{mainAlive.data(), main}})
            if (alive && editor) {
                editor->ModifiedMarkShown = !editor->IsModified();
                d.HandleViewEvent(SenderOf(editor), evUpdateCaption);
            }
    }
    if (main)
        RestoreViewAfterCompare(d, *main);
    if (split && splitAlive)
        RestoreViewAfterCompare(d, *split);
    // The status bar counts the lines of the text now shown, not the rows
    // before it, also where the caret stayed on its line.
    if (TBrnCustomMemo* active = SenderOrActiveMemo(d, nullptr))
        active->SetLineCounts();
    SetCompareButtonMode(d, true);
    if (TCompareFrame* frame = CompareFrameOf(d))
        frame->HideBar();
    if (TBarManager* bars = d.MainWindow().Bars())
        bars->SetDown(QString::fromLatin1(SplitLineCompareBtn), false);
    d.HandleViewEvent(nullptr, evSplitRestored);
    return 0;
}

// 162: one entry per page, in page order: the main editor's display name,
// or nothing for a page without editors.
int CompareWith(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TPageCollectionManager* pages = PageList(d);
    if (!a.I4 || !pages)
        return 0;
    for (int i = 0; i < pages->Count(); ++i) {
        QString name;
        const int kind = pages->GetPageKindAt(i);
        if (kind == pkUnicode) {
            if (TBrnCustomMemo* editor = pages->GetMemoAt(i))
                name = editor->DisplayName;
        } else if (kind == pkAnsi) {
            if (TBrnCustomMemo* editor = pages->GetAnsiMemoAt(i))
                name = editor->DisplayName;
        }
        a.I4->append(name);
    }
    return 0;
}

int StepDifference(TOvEventHandler& d, QObject*, TEventId id, TMainArgs&)
{
    if (TBrnCustomMemo* editor = ActiveMemo(d)) {
        if (id == evNextDifference)
            editor->NextDifference();
        else
            editor->PreviousDifference();
        TPageCollectionManager* pages = PageList(d);
        TBrnCustomMemo* main = MainMemo(d);
        TBrnCustomMemo* split = pages ? pages->GetSplitMemo() : nullptr;
        if (editor->CompareMode && main && split)
            ShowCompareRow(d, *main, *split);
    }
    return 0;
}

} // namespace

void FillCompareWithMenu(TOvEventHandler& d, QMenu& menu)
{
    menu.clear();
    const TBrnCustomMemo* main = MainMemo(d);
    const QString current = main ? main->DisplayName : QString();
    QStringList names;
    d.HandleEvent(nullptr, evCompareWith, {.I4 = &names});
    // Reading another file into the split view is not offered (yet): the
    // item stays, disabled.
    QAction* fromFile = menu.addAction(MainIcon(MainImage::Open), QStringLiteral("From File..."));
    fromFile->setEnabled(false);
    bool first = true;
    const QPointer<TOvEventHandler> dispatcher = &d;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty() || names[i] == current)
            continue;
        if (first)
            menu.addSeparator();
        first = false;
        QAction* item = menu.addAction(MainIcon(MainImage::Document), names[i]);
        item->setData(i);
        QObject::connect(item, &QAction::triggered, item, [dispatcher, i] {
            if (dispatcher)
                dispatcher->RunGuarded("TBrnMainForm", "CompareItemClick", [&] { CompareItemClick(*dispatcher, i); });
        });
    }
}

void CompareItemClick(TOvEventHandler& d, int pageIndex)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages || !MainMemo(d))
        return;
    // The split view's text goes, also when the view is closed and keeps it
    // out of sight: the user agrees first.
    const auto* page = qobject_cast<TEditorParentFrm*>(pages->CurrentPage());
    if (const TBrnCustomMemo* split = page ? page->SplitEditor() : nullptr) {
        if (split->OwnTextSnapshot().TextLength() > 0 &&
            ShowMessageDlg(QStringLiteral("The current split document contains text that will be erased if you "
                                          "continue! Continue?"),
                           mtWarning, mbYes | mbNo, 0, QString(), mbNo) != mrYes)
            return;
    }
    if (pages->GetSplitMode() != 2)
        d.HandleViewEvent(nullptr, evSplitVertical);

    TBrnCustomMemo* target = pages->GetSplitMemo();
    TBrnCustomMemo* source = nullptr;
    switch (pages->GetPageKindAt(pageIndex)) {
    case pkUnicode:
        source = pages->GetMemoAt(pageIndex);
        break;
    case pkAnsi:
        source = pages->GetAnsiMemoAt(pageIndex);
        break;
    default:
        break;
    }
    if (!target || !source)
        return;
    // A document compared elsewhere gives its own text, not its aligned rows.
    QString text = source->OwnText();
    qsizetype replaced = 0;
    // The ANSI editor holds only what the code page can hold: the others
    // become "?", and the user is told how many.
    if (target->MemoKind == mkAnsi && source->MemoKind != mkAnsi) {
        const TCodePage& page = TCodePage::System();
        text = page.Decode(page.Encode(text, &replaced));
    }
    {
        TCustomPlusMemo& memo = target->Memo();
        memo.BeginUpdate();
        struct TEnd
        {
            TCustomPlusMemo& Memo;
            ~TEnd() { Memo.EndUpdate(); }
        } end{memo};
        memo.SetText(text);
        // The text is put in for the comparison, over one the user agreed to
        // lose: the view's history starts with it, so that an undo there,
        // also after the comparison, never empties the view.
        memo.ClearUndo();
    }
    // The copy is no text of the user's: the view is unmodified, and it no
    // longer stands for a file of its own, which a later save would fill
    // with the other document's text.
    target->SetFileName(QString());
    target->DiskStamp = TDiskStamp();
    target->FileGone = false;
    target->MarkSaved();
    target->ModifiedMarkShown = true;
    target->CalculateDisplayName(false);
    d.HandleViewEvent(SenderOf(target), evUpdateCaption);
    if (replaced > 0)
        d.HandleViewEvent(nullptr, evSetStatusText,
                          {.S1 = QStringLiteral("%1 characters could not be held by the code page and became \"?\"")
                                     .arg(replaced)});
}

void FollowComparePage(TOvEventHandler& d, TBrnCustomMemo* editor)
{
    TBrnCustomMemo* main = !editor ? MainMemo(d) : editor->SplitMemo ? editor->PartnerMemo : editor;
    const bool comparing = main && main->CompareMode;
    TBarManager* bars = d.MainWindow().Bars();
    if (bars) {
        SetCompareButtonMode(*bars, !comparing);
        // The one button shows the lock of the page in front: each page's
        // views keep their own.
        if (main)
            ShowScrollLock(*bars, main->ScrollSync);
    }
    TCompareFrame* frame = CompareFrameOf(d);
    if (!frame)
        return;
    frame->FollowPage(main ? SenderOf(main) : nullptr);
    if (bars)
        bars->SetDown(QString::fromLatin1(SplitLineCompareBtn), !frame->isHidden());
}

void ToggleCompareBar(TOvEventHandler& d)
{
    TCompareFrame* frame = CompareFrameOf(d);
    if (!frame)
        return;
    if (!frame->isHidden()) {
        frame->HideBar();
    } else {
        TBrnCustomMemo* main = MainMemo(d);
        frame->ShowBarFor(main ? SenderOf(main) : nullptr);
    }
    if (TBarManager* bars = d.MainWindow().Bars())
        bars->SetDown(QString::fromLatin1(SplitLineCompareBtn), !frame->isHidden());
}

TCompareFrame* CompareFrameOf(TOvEventHandler& d)
{
    QMainWindow* window = d.MainWindow().Widget();
    return window ? window->findChild<TCompareFrame*>() : nullptr;
}

void RegisterCompareCommands(TCommandTable& table)
{
    table.Window.FillCompareWithMenu = FillCompareWithMenu;
    table.AddMain(evCompareDocuments, CompareDocuments);
    table.AddMain(evRestoreCompare, RestoreCompare);
    table.AddMain(evCompareWith, CompareWith);
    table.AddMain(evNextDifference, StepDifference);
    table.AddMain(evPreviousDifference, StepDifference);
}
