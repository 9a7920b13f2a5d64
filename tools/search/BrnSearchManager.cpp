#include "tools/search/BrnSearchManager.h"

#include "core/log/BrnLoggerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/text/CommaText.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"

#include "platform/ui/CancelDlgU.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QVariant>

#include <memory>
#include <utility>

TBrnSearchManager* BrnSearchManager = nullptr;
QString LastSearchText;
QString LastSearchTextAnsi;

namespace {

constexpr int kHistoryLength = 20;
// How long a replace run goes before it shows its progress window.
constexpr qint64 kReplaceProgressDelayMs = 500;
constexpr qsizetype kHistoryEntryLength = 254;
const char* const kHistoryKindProperty = "ovHistoryKind";

void LogFailure(const std::exception& error, const QString& method)
{
    if (BrnLogger)
        BrnLogger->LogError(QString::fromUtf8(error.what()), ExceptionClassName(error),
                            QStringLiteral("TBrnSearchManager"), method);
}

} // namespace

// ---------------------------------------------------------------------------
// Histories

void SetHistoryKind(QComboBox& combo, THistoryKind kind)
{
    combo.setProperty(kHistoryKindProperty, int(kind));
}

QStringList LoadHistory(THistoryKind kind)
{
    TRegistryHandler registry;
    QString text;
    if (kind == THistoryKind::Replace)
        registry.LoadReplaceHistory(text);
    else
        registry.LoadSearchHistory(text);
    return FromCommaText(text);
}

void AddToHistory(QComboBox* combo, const QString& text)
{
    if (!combo)
        return;
    const QString entry = text.trimmed().left(kHistoryEntryLength);
    const int found = combo->findText(entry, Qt::MatchFixedString); // without regard to case
    if (found >= 0) {
        combo->removeItem(found);
        combo->insertItem(0, entry);
        combo->setCurrentIndex(0);
        combo->setEditText(entry);
    } else {
        const QString shown = combo->currentText();
        while (combo->count() >= kHistoryLength)
            combo->removeItem(combo->count() - 1);
        combo->insertItem(0, entry);
        // Inserting may select the new item; the box keeps what it showed.
        combo->setEditText(shown);
    }
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    TRegistryHandler registry;
    if (combo->property(kHistoryKindProperty).toInt() == int(THistoryKind::Replace))
        registry.SaveReplaceHistory(items);
    else
        registry.SaveSearchHistory(items);
}

// ---------------------------------------------------------------------------
// The line mark

std::unique_ptr<TCancelDlg> OpenReplaceProgress(QWidget* owner, const QString& findText)
{
    auto progress = std::make_unique<TCancelDlg>(owner);
    progress->setObjectName(QStringLiteral("ReplaceProgressDlg"));
    progress->setWindowTitle(QStringLiteral("Replacing: ") + findText);
    progress->Label1->setText(QStringLiteral("Replacing, Please Wait..."));
    progress->SetGaugeRange(0, 1000);
    progress->ParseGauge->show();
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    return progress;
}

void ShowReplaceProgress(TCancelDlg& progress, qsizetype searched, qsizetype total)
{
    const qsizetype whole = std::max<qsizetype>(total, 1);
    progress.ParseGauge->setValue(int(searched * 1000 / whole));
    progress.TxtLabel->setText(QStringLiteral("%1% done").arg(searched * 100 / whole));
}

void UnmarkLine(TBrnCustomMemo& editor)
{
    editor.ClearLineMarker();
    TCustomPlusMemo& memo = editor.Memo();
    const qsizetype par = memo.CaretPar();
    if (memo.ParBackground(par) == editor.GetCurrentLineColor())
        memo.SetParBackground(par, editor.GetClearLineColor());
}

void MarkCaretLine(TBrnCustomMemo& editor)
{
    editor.MarkCaretParagraph();
}

// ---------------------------------------------------------------------------
// The replace loop

namespace {

// Keeps the editor's update lock open, with the count it was given back on
// every way out.
class TUpdateHold
{
public:
    explicit TUpdateHold(TCustomPlusMemo& memo) : m_memo(memo) { Begin(); }
    ~TUpdateHold() { End(); }
    void Begin()
    {
        if (!m_held) {
            m_memo.BeginUpdate();
            m_held = true;
        }
    }
    void End()
    {
        if (m_held) {
            m_held = false;
            m_memo.EndUpdate();
        }
    }

private:
    TCustomPlusMemo& m_memo;
    bool m_held = false;
};

} // namespace

TReplaceOutcome RunReplaceLoop(TBrnCustomMemo& editor, const TReplaceLoop& loop)
{
    TCustomPlusMemo& memo = editor.Memo();
    TReplaceOutcome outcome;
    // A run is one undo step, also when prompts open and close the update
    // lock between its replacements.
    TPlusUndoGroupScope undoStep(memo.Document());
    TUpdateHold update(memo);

    const bool scoped = loop.LimitStart || loop.LimitEnd;
    qsizetype limitStart = loop.LimitStart.value_or(0);
    qsizetype limitEnd = loop.LimitEnd.value_or(memo.TextLength());
    if (scoped)
        memo.SetSelStart(loop.Forward ? limitStart : limitEnd);

    if (!loop.Prompt) {
        // Without prompts every hit is replaced in one change: a run of
        // finds and replacements would make the same text, but pay the
        // change's cost (events, painting, undo records) once a hit.
        TPlusMemoCore::TReplaceAll run;
        if (scoped && loop.Forward)
            run.Stop = [limitEnd](qsizetype, qsizetype end) { return end > limitEnd; };
        else if (scoped)
            run.Stop = [limitStart](qsizetype start, qsizetype) { return start < limitStart; };
        run.CarryOn = loop.Progress;
        const qsizetype length = memo.TextLength();
        const qsizetype count = memo.ReplaceAllTxt(loop.FindText, loop.ReplaceText, loop.Forward, loop.MatchCase,
                                                   loop.WholeWord, loop.FromStart && !scoped, run);
        if (count >= 0) {
            outcome.Cancelled = run.Cancelled;
            editor.ClearLineMarker();
            outcome.Hits = outcome.Replaced = int(count);
            if (loop.OnHit)
                for (qsizetype i = 0; i < count; ++i)
                    loop.OnHit();
            limitEnd += memo.TextLength() - length;
            if (count > 0) {
                MarkCaretLine(editor);
                if (!loop.Forward)
                    memo.SetSelStart(run.LastStart);
            }
            if (run.Stopped)
                memo.SetSelStart(loop.Forward ? limitEnd : limitStart);
            editor.ClearLineMarker();
            outcome.LimitEnd = limitEnd;
            return outcome;
        }
    }

    bool first = true;
    while (true) {
        const bool hit = memo.FindTxt(loop.FindText, loop.Forward, loop.MatchCase, loop.WholeWord,
                                      first && loop.FromStart && !scoped);
        first = false;
        editor.ClearLineMarker();
        if (!hit)
            break;
        const qsizetype caret = memo.SelStart();
        const qsizetype length = memo.SelLength();
        const qsizetype hitStart = std::min(caret, caret + length);
        const qsizetype hitLength = std::abs(length);
        if (scoped) {
            if (loop.Forward && hitStart + hitLength > limitEnd) {
                memo.SetSelStart(limitEnd);
                break;
            }
            if (!loop.Forward && hitStart < limitStart) {
                memo.SetSelStart(limitStart);
                break;
            }
        }
        ++outcome.Hits;
        if (loop.OnHit)
            loop.OnHit();
        if (loop.Prompt) {
            update.End();
            if (loop.BeforePrompt)
                loop.BeforePrompt();
            editor.ScrollToMiddle();
            MarkCaretLine(editor);
            const int answer = ShowMessageDlg(QStringLiteral("Replace selected text?"), mtConfirmation,
                                              mbYes | mbNo | mbCancel, 0, QStringLiteral("Replace Query!"));
            if (loop.AfterPrompt)
                loop.AfterPrompt();
            if (answer == mrYes) {
                update.Begin();
            } else if (answer == mrNo) {
                if (loop.OnDeclined)
                    loop.OnDeclined();
                // Past the declined hit in the run's direction, so it is never
                // offered again and the next hit is not skipped.
                memo.SetSelStart(loop.Forward ? hitStart + hitLength : hitStart);
                continue;
            } else {
                outcome.Cancelled = true;
                break;
            }
        }
        editor.ClearLineMarker();
        memo.SetSelText(loop.ReplaceText);
        MarkCaretLine(editor);
        ++outcome.Replaced;
        // The selection's end moves with what the replacement added or took.
        limitEnd += loop.ReplaceText.size() - hitLength;
        if (!loop.Forward)
            memo.SetSelStart(hitStart); // the replacement is never searched again
    }
    outcome.LimitEnd = limitEnd;
    return outcome;
}

// ---------------------------------------------------------------------------

bool TBrnSearchManager::ReplaceAllInMemo(TBrnCustomMemo& editor, const TReplaceOptions& options, bool moreFollow,
                                         const std::function<void()>& onFirstHit,
                                         const std::function<void()>& beforePrompt)
{
    TCustomPlusMemo& memo = editor.Memo();
    // The end of the session stops the run as its Cancel does, also before
    // its window shows.
    bool ended = false;
    const TLoopGuard guard(QStringLiteral("Replace All"), [&ended] { ended = true; });
    editor.DisableChangeEvent();
    bool result = false;
    QString closing; // the message that ends the run
    try {
        TReplaceLoop loop;
        loop.FindText = options.FindText;
        loop.ReplaceText = options.ReplaceText;
        loop.MatchCase = options.MatchCase;
        loop.WholeWord = options.WholeWord;
        loop.Prompt = options.Prompt;
        // A run in the selection goes forward whatever the direction shows,
        // so nothing before the selection can change.
        loop.Forward = options.SelectedText || options.Forward;
        loop.FromStart = options.EntireScope && !options.SelectedText;
        if (options.SelectedText) {
            const qsizetype caret = memo.SelStart();
            const qsizetype length = memo.SelLength();
            loop.LimitStart = std::min(caret, caret + length);
            loop.LimitEnd = std::max(caret, caret + length);
        }
        loop.OnHit = [this, &onFirstHit, first = true]() mutable {
            FoundInRun = true;
            if (first && onFirstHit)
                onFirstHit();
            first = false;
        };
        loop.BeforePrompt = [this, &beforePrompt] {
            Prompting = true;
            if (beforePrompt)
                beforePrompt();
        };
        loop.OnDeclined = [this, &editor] { m_host->FocusEditor(&editor); };
        m_host->SetStatusText(QStringLiteral("Replacing, Please Wait..."));

        loop.AfterPrompt = [this] { Prompting = false; };
        // A run that takes long shows how far it got and can be cancelled;
        // meanwhile only that window takes input, and the page stays open.
        QElapsedTimer clock;
        clock.start();
        const qint64 started = ReplaceClock ? ReplaceClock() : 0;
        qint64 shownAt = 0;
        std::unique_ptr<TCancelDlg> progress;
        loop.Progress = [&](qsizetype searched, qsizetype total) {
            const qint64 now = ReplaceClock ? ReplaceClock() - started : clock.elapsed();
            if (ended)
                return false;
            if (now - shownAt < 40)
                return true;
            shownAt = now;
            if (now < kReplaceProgressDelayMs) {
                // Until the window shows, the screen still repaints and the
                // window system hears the program answer; keys and clicks
                // wait for later.
                editor.LetEventsThroughBusy(QEventLoop::ExcludeUserInputEvents);
                return !ended;
            }
            const bool busy = std::exchange(editor.Busy, true);
            if (!progress)
                progress = OpenReplaceProgress(m_host->OwnerWindow(), options.FindText);
            ShowReplaceProgress(*progress, searched, total);
            QCoreApplication::processEvents();
            if (OnReplaceProgress)
                OnReplaceProgress(*progress);
            editor.Busy = busy;
            return !progress->Cancelled && !ended;
        };
        const TReplaceOutcome outcome = RunReplaceLoop(editor, loop);
        progress.reset();
        ReplacedInRun += outcome.Replaced;
        // Cancelled in the progress window: no further editor is to be done.
        // A run cancelled before anything was replaced has nothing to report;
        // one cancelled part way keeps what it replaced (here and in the
        // editors before), and says that it was cancelled and how much it
        // replaced, so that nobody takes the text for the one they had, nor
        // for one replaced throughout.
        RunCancelled = outcome.Cancelled && !options.Prompt;
        if ((!moreFollow && !RunCancelled) || (RunCancelled && ReplacedInRun > 0)) {
            if (FoundInRun) {
                editor.ScrollToMiddle();
                const QString count = ReplacedInRun == 1
                                          ? QStringLiteral("1 occurrence replaced")
                                          : QStringLiteral("%L1 occurrences replaced").arg(ReplacedInRun);
                if (RunCancelled) {
                    closing = QStringLiteral("Replacing \"%1\" was cancelled\r\n").arg(options.FindText) + count;
                } else {
                    m_host->SetStatusText(QStringLiteral("Finished Replacing!"));
                    closing = QStringLiteral("Finished Replacing \"%1\"\r\n").arg(options.FindText) + count;
                }
            } else {
                m_host->SetStatusText(QStringLiteral("No Match Found!"));
                const QString scope = options.SelectedText ? QStringLiteral("Selected text") : QStringLiteral("Global");
                closing = QStringLiteral("No Match found for \"%1\"\r\nScope: %2").arg(options.FindText, scope);
            }
        }
        if (RunCancelled)
            m_host->SetStatusText(QString());
        // The count covers every editor of a run and starts again after it.
        if (!moreFollow || RunCancelled)
            ReplacedInRun = 0;
        result = !moreFollow && !RunCancelled;
    } catch (const std::exception& error) {
        Prompting = false;
        ReplacedInRun = 0;
        LogFailure(error, QStringLiteral("ReplaceAllInMemo"));
        result = false;
    }
    editor.EnableChangeEvent();
    editor.OnMemoChange(&memo);
    // Told once the page shows its change (the tab's mark with it): the
    // message waits for the user, and meanwhile the page must not look as
    // it did before the run.
    if (!closing.isEmpty())
        ShowMessageDlg(closing, mtInformation, mbOK, 0, QStringLiteral("Replace Message!"));
    if (result) {
        m_host->FocusEditor(&editor);
        editor.ScrollToMiddle();
        m_host->SetStatusText(QString());
    }
    return result;
}
