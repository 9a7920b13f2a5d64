#pragma once
// The search manager: the find of the search dialog, the replace run on one
// editor, the regular-expression find and the histories of the find and
// replace boxes. It works on either editor kind: both hold UTF-16 text, so
// one implementation serves both.

#include "core/dispatch/EventArgs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QDateTime;
class QWidget;
class TBrnCustomMemo;
class TCancelDlg;
class TRunThread;
class TSearchResultFrame;
struct TSearchSource;

// One document page as the search code sees it.
struct TSearchPage {
    int Kind = 0; // 1 Unicode, 2 ANSI editor page; anything else has no editors
    TBrnCustomMemo* Main = nullptr;
    TBrnCustomMemo* Split = nullptr; // the split view while the page is split
    TBrnCustomMemo* Active = nullptr; // the view that has (or last had) the focus
};

// What the search code needs of the program around it.
class ISearchHost
{
public:
    virtual ~ISearchHost() = default;
    virtual void SetStatusText(const QString& text) = 0;
    // Clears the status text; wide 1 also widens its panel, 0 collapses it.
    virtual void ClearStatusText(int /*wide*/) {}
    // Gives the keyboard focus back to the editor.
    virtual void FocusEditor(TBrnCustomMemo* editor) = 0;
    // The find command on the target editor (nullptr: the page's main one);
    // answers 3 for a hit.
    virtual int Find(TBrnCustomMemo* target, const TSearchRequest& request) = 0;
    virtual TSearchPage CurrentPage() = 0;
    // Every open page, in list order.
    virtual std::vector<TSearchPage> AllPages() = 0;
    // The folder browser: list holds the start folder, the prompt and the
    // root's label; 0 with the choice in entry 0, 2 otherwise.
    virtual int BrowseFolder(QWidget* /*owner*/, QStringList& /*list*/) { return 2; }
    virtual void ShowHelp(int /*page*/) {}
    // The main window, which the dialog opens over; none in tests.
    virtual QWidget* OwnerWindow() { return nullptr; }

    // --- Search in files and its results -----------------------------------
    // The open-file command (8): 0 when the file is open, or was opened and
    // made current.
    virtual int OpenFile(const QString& /*fileName*/) { return 1; }
    // The index of the current page in AllPages(), -1 when none; making a
    // page current by that index.
    virtual int CurrentPageIndex() { return -1; }
    virtual void ActivatePage(int /*index*/) {}
    // Gives the caret's line of the editor the go-to line colour.
    virtual void MarkGotoLine(TBrnCustomMemo* /*editor*/) {}
    // The bottom panel: -2 hides it, 0 shows the search results page.
    virtual void ShowBottomPanel(int /*page*/) {}
    // The search results page's caption; also makes that page the bottom
    // panel's current one.
    virtual void SetSearchResultsCaption(const QString& /*caption*/) {}
    // Files deleted when the program ends.
    virtual void AddTempFile(const QString& /*fileName*/) {}
    // The results panel's tree; none before the main window has made it.
    virtual TSearchResultFrame* ResultFrame() { return nullptr; }
};

// Where a history goes in the registry.
enum class THistoryKind { Search, Replace };

// Which history a combo keeps: the dialog marks its replace box so.
void SetHistoryKind(QComboBox& combo, THistoryKind kind);

// Adds a text to the history of a find or replace box and saves the list.
void AddToHistory(QComboBox* combo, const QString& text);

// The histories as the registry keeps them (comma text).
QStringList LoadHistory(THistoryKind kind);

// The options of one replace run, as the dialog's Replace page gives them.
struct TReplaceOptions {
    QString FindText;
    QString ReplaceText;
    bool MatchCase = false;
    bool WholeWord = false;
    bool Prompt = false;
    bool Forward = true; // "Down"
    bool EntireScope = true; // else from the cursor
    bool SelectedText = false; // else the whole text
};

// One replace loop on an editor: the worker of both the dialog's replace run
// and the replace command.
struct TReplaceLoop {
    QString FindText;
    QString ReplaceText;
    bool Forward = true;
    bool MatchCase = false;
    bool WholeWord = false;
    bool FromStart = false; // the first find from the start (or end) of the text
    bool Prompt = false;
    // The selection the run is kept in: a forward run starts at its start and
    // stops at a hit that ends beyond its end, which moves with every
    // replacement; a backward run starts at its end and stops at a hit that
    // begins before its start.
    std::optional<qsizetype> LimitStart;
    std::optional<qsizetype> LimitEnd;
    std::function<void()> OnHit; // every hit, before it is offered or replaced
    std::function<void()> BeforePrompt;
    std::function<void()> AfterPrompt;
    std::function<void()> OnDeclined; // "No"
    // Without prompts: called now and then while the hits are looked for
    // (searched so far, of total); false cancels the run, and nothing is
    // replaced.
    std::function<bool(qsizetype searched, qsizetype total)> Progress;
};

struct TReplaceOutcome {
    int Hits = 0;
    int Replaced = 0;
    bool Cancelled = false; // at a prompt, or in the progress window
    qsizetype LimitEnd = 0; // where the selection ends after the run
};

// Runs the loop under the editor's update lock as one undo step, prompting
// through the dialogs service. A forward hit past the limit leaves the caret
// at the limit.
TReplaceOutcome RunReplaceLoop(TBrnCustomMemo& editor, const TReplaceLoop& loop);

// The progress window of a replace run that goes on long enough to need
// one: shown over owner, modal to the program; and what it says when searched
// characters of total have been looked at.
std::unique_ptr<TCancelDlg> OpenReplaceProgress(QWidget* owner, const QString& findText);
void ShowReplaceProgress(TCancelDlg& progress, qsizetype searched, qsizetype total);

// The line mark: every find and replace unmarks before it moves the caret
// and marks the caret's line when it is done.
void UnmarkLine(TBrnCustomMemo& editor);
void MarkCaretLine(TBrnCustomMemo& editor);

class TBrnSearchManager
{
public:
    explicit TBrnSearchManager(ISearchHost& host) : m_host(&host) {}
    // Deletes the private copies of unsaved documents it made.
    ~TBrnSearchManager();
    TBrnSearchManager(const TBrnSearchManager&) = delete;
    TBrnSearchManager& operator=(const TBrnSearchManager&) = delete;

    ISearchHost& Host() { return *m_host; }
    void SetHost(ISearchHost& host) { m_host = &host; }

    // The replace command on one editor. moreFollow: another eligible
    // editor is processed after this one, so the closing message, the
    // refocusing and the status reset are left to that one. True when the
    // run ended without an error and nothing follows.
    bool ReplaceAllInMemo(TBrnCustomMemo& editor, const TReplaceOptions& options, bool moreFollow,
                          const std::function<void()>& onFirstHit = {}, const std::function<void()>& beforePrompt = {});

    // Search in files with the search dialog's Search in Files page: 0 when
    // the find box is empty, else 1 once the run has ended (also when
    // another run is still going, which this one then leaves alone).
    int SearchInFiles(const QString& folder);
    // Search in files runs (one at a time; the progress window's waits let
    // the dialog be used meanwhile).
    int SearchInFilesRuns() const { return m_runs; }
    // Ends the running search in files at once and without the question
    // about its hits (the program is closing).
    void AbandonSearchInFiles();

    // The documents a scope-0 or scope-1 search reads: a file on disk, or for
    // a document without one a private copy of its text under its name.
    // uncopied receives "name: reason" for each document whose text could not
    // be copied for the search.
    std::vector<TSearchSource> DocumentSources(int scope, QStringList* uncopied = nullptr);

    // Names the temporary copies by the clock; tests set a fixed one.
    static std::function<QDateTime()> Clock;
    // Called with the run's progress window each time hits have reached the
    // panel (tests cancel from it).
    std::function<void(TCancelDlg& dialog, int shown)> OnHitsShown;
    // The milliseconds since a replace run began, which decide when its
    // progress window shows and updates (tests step them); and a call with
    // that window each time it has shown progress (tests cancel from it).
    std::function<qint64()> ReplaceClock;
    std::function<void(TCancelDlg& dialog)> OnReplaceProgress;
    // Given to the worker, which calls it after every file.
    std::function<void()> WorkerAfterFile;
    // The hits a search in files keeps; 0 for the standard limit (tests
    // set a small one).
    int HitLimit = 0;

    bool Prompting = false;
    // The last replace run was cancelled in its progress window.
    bool RunCancelled = false;
    bool SplitSearched = false;
    bool Cancelled = false;
    bool FoundInRun = false;
    // Replacements made so far in a replace-all run over several editors.
    int ReplacedInRun = 0;

private:
    ISearchHost* m_host;
    int m_runs = 0;
    TRunThread* m_running = nullptr;
    QStringList m_copies;
    bool m_abandoned = false;
};

// Writes a document's text, as its save would, to a new file of its own in
// this user's private temporary folder (mode 0700; the file 0600, made
// exclusively, never through a link); the name is the time to the
// millisecond with a counter when taken. The path, or empty on failure with
// the system's reason in *reason.
QString WriteTempCopy(TBrnCustomMemo& editor, const QDateTime& now, QString* reason = nullptr);
// The private temporary folder, made when missing; empty when it cannot be
// made safely (not a folder, another owner, open to others).
QString PrivateTempFolder();

// The last text found by the find command and by type-ahead search, for a
// Unicode and for an ANSI editor: the find-next key goes on with it.
extern QString LastSearchText;
extern QString LastSearchTextAnsi;

// The single search manager while the search dialog exists.
extern TBrnSearchManager* BrnSearchManager;
