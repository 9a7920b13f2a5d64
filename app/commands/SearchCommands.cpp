// The search commands: find and replace in one editor (94-98), the search
// dialog's pages (66), its folder browser (117) and the go-to dialog (123),
// with the way the search tools reach the dispatcher and the key filter's
// search hooks.

#include "app/commands/SearchCommands.h"
#include "app/commands/MacroCommands.h"
#include "app/commands/ToolCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "tools/search/BrnSearchU.h"
#include "tools/search/FastSearchU.h"
#include "tools/search/GotoClassU.h"
#include "tools/search/RegExprFind.h"
#include "tools/search/SearchHits.h"
#include "tools/search/SearchResultFrameU.h"
#include "tools/sniplets/SnipletMeasurementExU.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QRadioButton>
#include <QCheckBox>

namespace {

using enum TEventId;

// The folder browser's extra flags: folders only, the new-folder button and
// the edit box.
constexpr int kBrowseFlags = 37;

// Turns each call of the search tools into an event for the dispatcher or a read of its page list
// and main window. Without a dispatcher the calls do nothing and answer neutral values: an empty
// page, null, 0 for a find, -1 for an index, 2 for the folder browser and 1 for opening a file.
class TDispatcherSearchHost : public ISearchHost
{
public:
    // Not owned. Host() sets it anew on each use.
    TOvEventHandler* D = nullptr;

    void SetStatusText(const QString& text) override
    {
        if (D)
            D->HandleViewEvent(nullptr, evSetStatusText, {.S1 = text});
    }
    void ClearStatusText(int wide) override
    {
        if (D)
            D->HandleViewEvent(nullptr, evClearStatusText, {.I1 = wide});
    }
    void FocusEditor(TBrnCustomMemo* editor) override
    {
        if (D)
            D->HandleEvent(editor ? SenderOf(editor) : nullptr, evFocusEditor);
    }
    // The answer is that of the find handler: 3 for a hit, 1 for a finished search without one, 0
    // when there was nothing to search in.
    int Find(TBrnCustomMemo* target, const TSearchRequest& request) override
    {
        return D ? D->HandleSearchEvent(target ? SenderOf(target) : nullptr, evFind, request) : 0;
    }
    TSearchPage CurrentPage() override
    {
        TSearchPage page;
        if (!D)
            return page;
        page.Kind = D->Pages().CurrentPageKind();
        if (TPageCollectionManager* pages = PageList(*D)) {
            page.Main = pages->GetMainMemo();
            page.Split = pages->GetSplitMemo();
            page.Active = pages->GetActiveMemo();
        }
        return page;
    }
    // Every page gets an entry, also one of a kind other than 1 or 2, whose memos are not set
    // here. So position i in the list stays page index i.
    std::vector<TSearchPage> AllPages() override
    {
        std::vector<TSearchPage> list;
        TPageCollectionManager* pages = D ? PageList(*D) : nullptr;
        if (!pages)
            return list;
        for (int i = 0; i < pages->Count(); ++i) {
            TSearchPage page;
            page.Kind = pages->GetPageKindAt(i);
            // The split memo is asked for only when the page is in split mode; otherwise the entry
            // carries null, which tells the caller there is no second view.
            const bool split = pages->GetSplitModeAt(i) != 0;
            if (page.Kind == 1) {
                page.Main = pages->GetMemoAt(i);
                page.Split = split ? pages->GetSplitMemoAt(i) : nullptr;
            } else if (page.Kind == 2) {
                page.Main = pages->GetAnsiMemoAt(i);
                page.Split = split ? pages->GetAnsiSplitMemoAt(i) : nullptr;
            }
            // Here the main memo stands as the active one, whichever view has the focus; only
            // CurrentPage asks the page list for its active memo.
            page.Active = page.Main;
            list.push_back(page);
        }
        return list;
    }
    // The list goes by pointer, so the handler writes the chosen folder into its first entry. It
    // needs at least three entries and an owner that is not null; the answer is 0 for a choice and
    // 2 for none.
    int BrowseFolder(QWidget* owner, QStringList& list) override
    {
        return D ? D->HandleEvent(owner, evBrowseSearchFolder, {.I4 = &list}) : 2;
    }
    void ShowHelp(int page) override
    {
        if (!D)
            return;
        if (page == 0)
            D->GetDialogHandler().ShowRegExHelp(0);
        else if (page == 1)
            D->GetDialogHandler().ShowComplexExpressionHelp();
    }
    QWidget* OwnerWindow() override { return D ? D->MainWindow().Widget() : nullptr; }
    int OpenFile(const QString& fileName) override
    {
        return D ? D->HandleEvent(nullptr, evOpenFile, {.S = fileName}) : 1;
    }
    int CurrentPageIndex() override
    {
        TPageCollectionManager* pages = D ? PageList(*D) : nullptr;
        return pages ? pages->IndexOf(pages->CurrentPage()) : -1;
    }
    // Pages are brought to front by their tag, not by position, so the index is first resolved to
    // its page. An index for which there is no page changes nothing.
    void ActivatePage(int index) override
    {
        TPageCollectionManager* pages = D ? PageList(*D) : nullptr;
        if (TPageManager* page = pages ? pages->Page(index) : nullptr)
            BringPageToFront(*D, page->PageTag);
    }
    void MarkGotoLine(TBrnCustomMemo* editor) override
    {
        if (D && editor)
            D->HandleViewEvent(SenderOf(editor), evGotoLine, {.J1 = int(GotoLineColor)});
    }
    void ShowBottomPanel(int page) override
    {
        if (D)
            D->HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = page});
    }
    void SetSearchResultsCaption(const QString& caption) override
    {
        QMainWindow* window = D ? D->MainWindow().Widget() : nullptr;
        // The dock is found by its object name, so renaming it there without changing it here
        // would silently leave the caption as it was.
        if (QDockWidget* dock = window ? window->findChild<QDockWidget*>(QStringLiteral("SearchDP")) : nullptr)
            dock->setWindowTitle(caption);
    }
    void AddTempFile(const QString& fileName) override
    {
        if (D)
            D->GetTempFileList().append(fileName);
    }
    // Looked up by type in the main window on each call, not kept, so there is no pointer here
    // that could outlive the frame. The caller must expect null.
    TSearchResultFrame* ResultFrame() override
    {
        QMainWindow* window = D ? D->MainWindow().Widget() : nullptr;
        return window ? window->findChild<TSearchResultFrame*>() : nullptr;
    }
};

// One host serves the whole program. Each call binds it to the dispatcher given, so a reference
// handed out earlier also follows the latest binding.
TDispatcherSearchHost& Host(TOvEventHandler& d)
{
    static TDispatcherSearchHost host;
    host.D = &d;
    return host;
}

} // namespace

ISearchHost& SearchHostOf(TOvEventHandler& dispatcher)
{
    return Host(dispatcher);
}

namespace {

TBrnSearchForm& Form(TOvEventHandler& d)
{
    return EnsureSearchForm(Host(d));
}

// The selection a scope-1 replace keeps to, handed from 94 to its worker:
// the end moves with every replacement.
struct TReplaceLimit {
    // Tells a real limit from none, since a selection may well start at 0.
    bool Set = false;
    qsizetype Start = 0;
    qsizetype End = 0;
};
// Travels beside the request. Replace fills it just before the event, ReplaceInEditor takes and
// clears it, then puts the moved end back for Replace to read. Outside that exchange it must stay
// unset, or a replace over the whole text would be held to an old range.
TReplaceLimit ReplaceLimit;

bool IsAnsi(const TBrnCustomMemo& editor)
{
    return editor.MemoKind == mkAnsi;
}

// The request as the command passes it to its worker: the texts of the
// editor's kind, the unused slots as callers fill them.
TSearchRequest WorkerRequest(const TSearchRequest& request, const TBrnCustomMemo& editor)
{
    // A copy, so the caller's request keeps both texts and its own slots.
    TSearchRequest worker = request;
    if (IsAnsi(editor)) {
        worker.FindText.clear();
        worker.ReplaceText.clear();
    } else {
        worker.FindTextAnsi.clear();
        worker.ReplaceTextAnsi.clear();
    }
    worker.Reserved11 = 0;
    worker.FileMask = QStringLiteral("*.*");
    worker.Reserved13 = true;
    worker.Reserved14.clear();
    return worker;
}

// An empty find text becomes the word at the caret.
void TakeWordAtCaret(TSearchRequest& request, TBrnCustomMemo& editor)
{
    // Only the text of the editor's kind is looked at, and the word is written into the request
    // itself, so whatever is copied from it afterwards carries the word too.
    QString& text = IsAnsi(editor) ? request.FindTextAnsi : request.FindText;
    if (text.isEmpty())
        text = editor.Memo().WordAtCaret();
}

struct TSelectionMemory {
    qsizetype Start = 0;
    qsizetype End = 0;
    bool Backward = false; // the caret was at the start
};

TSelectionMemory RememberSelection(TCustomPlusMemo& memo)
{
    // SelStart is the caret and SelLength is signed, reaching from the caret to the other end. For
    // characters 10 to 15 with the caret at the end they are 15 and -5, with the caret at the
    // start 10 and 5. Both give Start 10 and End 15; only Backward differs.
    const qsizetype caret = memo.SelStart();
    const qsizetype length = memo.SelLength();
    return {std::min(caret, caret + length), std::max(caret, caret + length), length > 0};
}

void RestoreSelection(TCustomPlusMemo& memo, const TSelectionMemory& selection)
{
    // The reverse of RememberSelection: the caret goes to the end it was at, and the sign of the
    // length points to the other. For 10 to 15 that is 10 and 5 when Backward, otherwise 15 and
    // -5.
    if (selection.Backward) {
        memo.SetSelStart(selection.Start);
        memo.SetSelLength(selection.End - selection.Start);
    } else {
        memo.SetSelStart(selection.End);
        memo.SetSelLength(selection.Start - selection.End);
    }
}

// 94: replace every hit in the editor's text or selection.
int Replace(TOvEventHandler& d, QObject* sender, TEventId, TSearchRequest& request)
{
    TBrnCustomMemo* editor = MainTargetMemo(d, sender);
    if (!editor)
        return 0;
    Form(d);
    TakeWordAtCaret(request, *editor);
    // Made after the word at the caret was taken, so that the worker gets that word as well.
    TSearchRequest worker = WorkerRequest(request, *editor);
    worker.ShowMessages = true;
    TCustomPlusMemo& memo = editor->Memo();
    QObject* target = SenderOf(editor);
    // Scope 0 is the whole text: no limit is set, and the origin stays as the request has it.
    if (request.Scope == 0) {
        d.HandleSearchEvent(target, evReplaceInEditor, worker);
        memo.EndUpdate();
        return 0;
    }
    // Any other scope needs a selection; without one nothing is replaced, rather than the whole
    // text.
    if (!memo.HasSelection())
        return 0;
    TSelectionMemory selection = RememberSelection(memo);
    // The worker starts at the caret when Origin is not 0, so the caret has to stand at the
    // selection's start whichever end it was at.
    memo.SetSelStart(selection.Start);
    worker.Origin = 1;
    // With a selection from 10 to 20 and two replacements that each add one character, the worker
    // hands back 22 as the end, and the selection is restored as 10 to 22.
    ReplaceLimit = {true, selection.Start, selection.End};
    d.HandleSearchEvent(target, evReplaceInEditor, worker);
    // The selection keeps what it held, replacements included.
    selection.End = ReplaceLimit.End;
    // Cleared so that the next replace, which may be over the whole text, does not inherit this
    // range.
    ReplaceLimit = {};
    RestoreSelection(memo, selection);
    memo.EndUpdate();
    return 0;
}

// 96: the replace worker, without messages.
int ReplaceInEditor(TOvEventHandler&, QObject* sender, TEventId, TSearchRequest& request)
{
    // The sender must be the memo itself; unlike in Replace, no other target is looked for.
    TBrnCustomMemo* editor = MemoOf(sender);
    if (!editor)
        return 0;
    const bool ansi = IsAnsi(*editor);
    TReplaceLoop loop;
    loop.FindText = ansi ? request.FindTextAnsi : request.FindText;
    loop.ReplaceText = ansi ? request.ReplaceTextAnsi : request.ReplaceText;
    // Direction 0 is forward and Origin 0 is from the start of the text; other values mean
    // backward and from the caret.
    loop.Forward = request.Direction == 0;
    loop.MatchCase = request.CaseSensitive;
    loop.WholeWord = request.WholeWord;
    loop.FromStart = request.Origin == 0;
    loop.Prompt = request.Prompt;
    // Taken and cleared before the loop runs, so the limit holds for this one replace only.
    const TReplaceLimit limit = ReplaceLimit;
    ReplaceLimit = {};
    if (limit.Set) {
        loop.LimitStart = limit.Start;
        loop.LimitEnd = limit.End;
    }
    const TReplaceOutcome outcome = RunReplaceLoop(*editor, loop);
    // Written back only when a limit came in. Replace reads the end from here, and without this it
    // would restore the selection with an end of 0.
    if (limit.Set)
        ReplaceLimit = {true, limit.Start, outcome.LimitEnd};
    return 0;
}

// 95: find the next hit in the text, or from the selection's start.
int Find(TOvEventHandler& d, QObject* sender, TEventId, TSearchRequest& request)
{
    TBrnCustomMemo* editor = MainTargetMemo(d, sender);
    if (!editor)
        return 0;
    Form(d);
    TakeWordAtCaret(request, *editor);
    // Only a search that shows messages is remembered. The text of the other kind is cleared, so
    // at most one of the two is filled; the key filter reads them through TSearchMessageTools.
    if (request.ShowMessages) {
        if (IsAnsi(*editor)) {
            LastSearchTextAnsi = request.FindTextAnsi;
            LastSearchText.clear();
        } else {
            LastSearchText = request.FindText;
            LastSearchTextAnsi.clear();
        }
    }
    QObject* target = SenderOf(editor);
    // The worker gets a copy holding the text of the editor's kind alone; the caller's request
    // keeps both.
    TSearchRequest worker = request;
    (IsAnsi(*editor) ? worker.FindText : worker.FindTextAnsi).clear();
    if (request.Scope == 0) {
        UnmarkLine(*editor);
        return d.HandleSearchEvent(target, evFindInEditor, worker);
    }
    TCustomPlusMemo& memo = editor->Memo();
    if (!memo.HasSelection())
        return 0;
    const TSelectionMemory selection = RememberSelection(memo);
    // As in Replace: caret to the selection's start, and Origin 1 below so that the find begins
    // there and not at the top of the text.
    memo.SetSelStart(selection.Start);
    worker = WorkerRequest(request, *editor);
    worker.Origin = 1;
    worker.ShowMessages = true;
    const int result = d.HandleSearchEvent(target, evFindInEditor, worker);
    RestoreSelection(memo, selection);
    memo.EndUpdate();
    return result;
}

// 97: the find worker.
int FindInEditor(TOvEventHandler& d, QObject* sender, TEventId, TSearchRequest& request)
{
    TBrnCustomMemo* editor = MemoOf(sender);
    if (!editor)
        return 0;
    TBrnSearchForm& form = Form(d);
    TBrnSearchManager& manager = *BrnSearchManager;
    const bool ansi = IsAnsi(*editor);
    const QString& text = ansi ? request.FindTextAnsi : request.FindText;
    const bool forward = request.Direction == 0;
    const bool fromStart = request.Origin == 0;
    bool hit = false;
    // A malformed expression is kept apart from a plain miss: it gets its own message, leaves the
    // results unmarked and does not start a search in the other view.
    bool error = false;
    try {
        if (request.RegularExpression)
            hit = FindRegExpr(*editor, request.FindText, request.FindTextAnsi, forward, request.CaseSensitive,
                              request.WholeWord, fromStart);
        else
            hit = editor->Memo().FindTxt(text, forward, request.CaseSensitive, request.WholeWord, fromStart);
    } catch (const ERegExpr&) {
        error = true;
    }
    // Highlighting the results marks every hit on screen; it never changes
    // the text. A search without it takes the marks of the last one away.
    if (form.HighlightCheckBox->isChecked() && !error)
        MarkSearchHits(*editor, {text, request.CaseSensitive, request.WholeWord, request.RegularExpression});
    else
        ClearSearchHits();
    if (hit) {
        // Remembered so that the miss which ends a run says the search is finished, while a text
        // that was never hit gets the message that there is no match.
        manager.FoundInRun = true;
        // From here on the dialog stands at searching from the cursor, so that a repeated find
        // goes on after this hit and does not begin again at the top.
        form.searchFromCursor->setChecked(true);
        editor->ScrollToMiddle();
        MarkCaretLine(*editor);
        return 3;
    }
    // Nothing in the first view of a split page: once more in its other view
    // (the main one when the find began in the split view).
    TPageCollectionManager* pages = PageList(d);
    TBrnCustomMemo* split = pages ? pages->GetSplitMemo() : nullptr;
    // True from either side: the editor is the split view itself, or the main view whose partner
    // is the split view.
    const bool splitPage = split && (split == editor || split->PartnerMemo == editor);
    if (!error && form.BothMemosRadioBtn->isChecked() && !manager.SplitSearched && splitPage) {
        // Set before the second find, which comes back through this routine. With the flag up, a
        // miss there passes this branch by and clears it below; otherwise the two views would go
        // on calling each other.
        manager.SplitSearched = true;
        // The find in the other view answers for this one: a hit there is
        // the hit of the find the user asked for.
        return form.SearchMemo() ? 3 : 0;
    }
    manager.SplitSearched = false;
    if (request.ShowMessages) {
        const QString scope = form.globalSearch->isChecked() ? QStringLiteral("Global") : QStringLiteral("Selected text");
        MarkCaretLine(*editor);
        d.HandleViewEvent(nullptr, evSetStatusText);
        QString message;
        // The error comes first: a hit earlier in the run must not turn a malformed expression
        // into a finished search.
        if (error)
            message = QStringLiteral("\"%1\" is not a valid search expression\r\nplease correct the search criteria or "
                                     "expression...")
                          .arg(text);
        else if (manager.FoundInRun)
            message = QStringLiteral("Finished Searching for \"%1\"\r\nScope: %2").arg(text, scope);
        else
            message = QStringLiteral("No Match found for \"%1\"\r\nScope: %2").arg(text, scope);
        ShowMessageDlg(message, mtInformation, mbOK, 0, QStringLiteral("Search Message!"));
    }
    // The focus goes back to the find text for correction, but only in a dialog that is showing
    // and whose box can take it.
    if (error && form.isVisible() && form.FindCombo->isEnabled())
        form.FindCombo->setFocus();
    return 1;
}

// 98: type-ahead search starts, or ends when it runs.
int QuickSearch(TOvEventHandler& d, QObject* sender, TEventId, TSearchRequest&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor)
        return 0;
    Form(d);
    FastSearch.StartSearch(Host(d), editor);
    return 0;
}

// 66: the dialog on a page (-1 the first).
int ShowSearchPage(TOvEventHandler& d, QObject*, TEventId, TMainArgs& args)
{
    TBrnSearchForm& form = Form(d);
    // Held to the three pages 0 to 2: -1 gives 0, 1 stays 1, and 5 gives 2.
    form.SearchPageControl->setCurrentIndex(args.J1 > -1 ? std::min(args.J1, 2) : 0);
    form.show();
    form.raise();
    form.activateWindow();
    // Called directly because Qt sends no change signal when the page asked for is already the
    // current one, and the page must be set up then too.
    form.SearchPageControlChange();
    return 0;
}

// 117: the folder browser for the dialog's folder box.
int BrowseSearchFolder(TOvEventHandler&, QObject* sender, TEventId, TMainArgs& args)
{
    auto* owner = qobject_cast<QWidget*>(sender);
    QStringList* list = args.I4;
    // The entries at 0, 1 and 2 are read below, so a shorter list is turned away before that. 2 is
    // also the answer when no folder is chosen.
    if (!owner || !list || list->size() < 3)
        return 2;
    // The browser works on a copy, so the caller's list changes only once a folder was chosen.
    QString folder = list->at(0);
    if (!BrowseForFolder(owner, folder, list->at(1), list->at(2), kBrowseFlags))
        return 2;
    (*list)[0] = folder;
    return 0;
}

// 123: the go-to dialog on the current page's active editor.
int GotoLineDialog(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    // Over the main window, which centres it there.
    TGotoForm form(*editor, d.MainWindow().Widget());
    // Modal: the form lives on the stack and works on this editor until it is closed.
    form.exec();
    return 0;
}

} // namespace

// Ties the events to their handlers. Those added with AddSearch take a search request, those with
// AddMain the general arguments. The window hooks make the host and the key filter's tools
// available without the window knowing either class.
void RegisterSearchCommands(TCommandTable& table)
{
    table.Window.SearchHost = SearchHostOf;
    // Each call makes new tools that the caller owns. They keep a bare pointer to the dispatcher,
    // which must outlive them.
    table.Window.MessageTools = [](TOvEventHandler& d) -> std::unique_ptr<IMessageHandlerTools> {
        return std::make_unique<TSearchMessageTools>(&d);
    };
    table.AddSearch(evReplace, Replace);
    table.AddSearch(evFind, Find);
    table.AddSearch(evReplaceInEditor, ReplaceInEditor);
    table.AddSearch(evFindInEditor, FindInEditor);
    table.AddSearch(evQuickSearch, QuickSearch);
    table.AddMain(evShowSearchPage, ShowSearchPage);
    table.AddMain(evBrowseSearchFolder, BrowseSearchFolder);
    table.AddMain(evGotoLineDialog, GotoLineDialog);
}

// ---------------------------------------------------------------------------

TSearchWindowOptions TSearchMessageTools::SearchOptions() const
{
    TSearchWindowOptions options;
    // Asking for the options does not create the dialog; until there is one, the defaults of the
    // struct hold.
    if (!BrnSearchForm)
        return options;
    options.SearchForward = BrnSearchForm->SearchForward->isChecked();
    options.CaseSensitive = BrnSearchForm->CaseSensitiveBox->isChecked();
    options.WholeWord = BrnSearchForm->WholeWordBox->isChecked();
    options.RegularExpression = BrnSearchForm->RegExprSearchCB->isChecked();
    options.Highlight = BrnSearchForm->HighlightCheckBox->isChecked();
    return options;
}

bool TSearchMessageTools::SearchWindowVisible() const
{
    return BrnSearchForm && BrnSearchForm->isVisible();
}

void TSearchMessageTools::CloseSearchWindow()
{
    // Closing is all that is done here; the dialog is freed by FreeSearchTools.
    if (BrnSearchForm)
        BrnSearchForm->close();
}

void TSearchMessageTools::EnsureSearchWindow()
{
    if (m_dispatcher)
        Form(*m_dispatcher);
}

QString TSearchMessageTools::LastSearchText() const
{
    // The leading colons reach the global text; without them the name would mean this method.
    return ::LastSearchText;
}

QString TSearchMessageTools::LastSearchTextAnsi() const
{
    return ::LastSearchTextAnsi;
}

bool TSearchMessageTools::FastSearchActive() const
{
    return FastSearch.Active();
}

bool TSearchMessageTools::FastSearchProcessKey(int msg, int key, TShiftState shift)
{
    return FastSearch.ProcessKey(unsigned(msg), unsigned(key), shift);
}

void TSearchMessageTools::FastSearchEnd()
{
    FastSearch.EndSearch();
}

bool TSearchMessageTools::CaptureEditFocused() const
{
    // The active window decides, not the focused widget. The cast gives null for any other window
    // and also when the program has no active one.
    const auto* frame = qobject_cast<TSnipletMeasurementFormEx*>(QApplication::activeWindow());
    return frame && frame->CaptureMode();
}

void EndTypeAheadSearch()
{
    if (FastSearch.Active())
        FastSearch.EndSearch();
}

// Type-ahead search is ended first, while the dialog still exists, and only then is the dialog
// freed.
void FreeSearchTools()
{
    EndTypeAheadSearch();
    FreeSearchForm();
}

std::unique_ptr<IToolRunner> TSearchMessageTools::CreateToolRunner(const TToolRunRequest& request)
{
    // Without a dispatcher there is no runner, so the caller has to check for null. A runner that
    // is returned belongs to the caller.
    if (!m_dispatcher)
        return nullptr;
    return CreateExternalToolRunner(*m_dispatcher, request);
}

void TSearchMessageTools::MacroKey(const TKeyInput& key, bool& handled)
{
    // Without a dispatcher the key is not recorded and handled keeps the value the caller gave it.
    if (m_dispatcher)
        MacroRecorderKey(*m_dispatcher, key, handled);
}
