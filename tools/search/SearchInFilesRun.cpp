// One search in files on the user-interface thread: the job from the search
// dialog, private copies of documents that have no file, the worker with its
// progress window, hits streamed into the results panel while it runs, and
// the end of the run (the question after a cancel, the folder history).

#include "tools/search/BrnSearchManager.h"

#include "core/codec/BrnStreamer.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/CancelDlgU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"
#include "tools/search/BrnSearchU.h"
#include "tools/search/ComplexExpression.h"
#include "tools/search/SearchInFilesU.h"
#include "tools/search/SearchResultFrameU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <deque>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<QDateTime()> TBrnSearchManager::Clock = [] { return QDateTime::currentDateTime(); };

// --- Private copies ------------------------------------------------------------------

QString PrivateTempFolder()
{
    const QByteArray path =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/orvanta-") + QString::number(::getuid()));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else's folder, or a link planted under the name, is not ours.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return QFile::decodeName(path);
}

QString WriteTempCopy(TBrnCustomMemo& editor, const QDateTime& now, QString* reason)
{
    QString ignored;
    if (!reason)
        reason = &ignored;
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty()) {
        *reason = QStringLiteral("no private temporary folder");
        return {};
    }
    const int kind = editor.EncodingKind;
    const QByteArray bytes = TBrnStreamer::EncodeText(editor.Memo().Text(), kind, editor.SaveWithBOM(kind));
    const QString stem = folder + u'/' + now.toString(QStringLiteral("ddMMyyyyhhmmsszzz"));
    for (int counter = 0; counter < 1000; ++counter) {
        const QString path = counter == 0 ? stem : stem + u'-' + QString::number(counter);
        // Whole or none: a copy cut short would be searched as the document.
        TWholeFile file(path, {.Mode = 0600, .NoReplace = true, .ThroughSymlinks = false});
        if (file.WriteAndCommit(bytes))
            return path;
        if (file.Error() != EEXIST) {
            *reason = file.Reason();
            return {};
        }
    }
    *reason = SystemErrorText(EEXIST);
    return {};
}

TBrnSearchManager::~TBrnSearchManager()
{
    for (const QString& copy : std::as_const(m_copies))
        QFile::remove(copy);
}

std::vector<TSearchSource> TBrnSearchManager::DocumentSources(int scope, QStringList* uncopied)
{
    std::vector<TBrnCustomMemo*> editors;
    const auto isEditorPage = [](const TSearchPage& page) { return (page.Kind == 1 || page.Kind == 2) && page.Main; };
    if (scope == 0) {
        const TSearchPage page = m_host->CurrentPage();
        if (isEditorPage(page))
            editors.push_back(page.Active ? page.Active : page.Main);
    } else if (scope == 1) {
        for (const TSearchPage& page : m_host->AllPages())
            if (isEditorPage(page))
                editors.push_back(page.Main);
    }
    std::vector<TSearchSource> sources;
    // Waiting lets other work run, which may close a page: the editors are
    // held so that a closed one is noticed.
    std::vector<QPointer<QObject>> alive;
    for (TBrnCustomMemo* editor : editors)
        alive.emplace_back(&editor->Memo()); // the text control goes with its editor
    for (size_t i = 0; i < editors.size(); ++i) {
        TBrnCustomMemo* editor = editors[i];
        const auto gone = [&] { return alive[i].isNull(); };
        if (gone())
            continue;
        // A view without a document name of its own (a split view) goes by
        // the name it shows.
        QString name = editor->FileName.isEmpty() ? editor->DefaultName : editor->FileName;
        if (name.isEmpty())
            name = editor->DisplayName;
        if (!editor->FileName.isEmpty() && QFileInfo(editor->FileName).isFile()) {
            sources.push_back({editor->FileName, editor->FileName});
            continue;
        }
        // Never saved (or its file is gone): its text as it stands now,
        // once a running load or save has let go of it; one that stays busy
        // is left out rather than copied half loaded.
        for (int turns = 0; !gone() && editor->Busy && turns < 500; ++turns) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(10);
        }
        if (gone() || editor->Busy)
            continue;
        QString reason;
        const QString copy = WriteTempCopy(*editor, Clock(), &reason);
        if (copy.isEmpty()) {
            if (uncopied)
                *uncopied << name + QStringLiteral(": ") + reason;
            continue;
        }
        m_host->AddTempFile(copy);
        m_copies.append(copy);
        sources.push_back({copy, name});
    }
    return sources;
}

// --- The run -----------------------------------------------------------------------------

namespace {

// The run counter, raised for the whole of a run and lowered on every way out.
class TRunCount
{
public:
    explicit TRunCount(int& count) : m_count(count) { ++m_count; }
    ~TRunCount() { --m_count; }
    TRunCount(const TRunCount&) = delete;
    TRunCount& operator=(const TRunCount&) = delete;

private:
    int& m_count;
};

QString PanelCaption(const QString& text, int count, bool limited = false, bool cancelled = false)
{
    QString caption = QStringLiteral(" Search for '") + text + QStringLiteral("', Found: ") + QString::number(count);
    if (cancelled)
        caption += QStringLiteral(" (the search was cancelled)");
    else if (limited)
        caption += QStringLiteral(" (the search stopped there)");
    return caption;
}

// A leading "~" stands for the home folder, as it does in a shell.
QString ExpandedFolder(const QString& typed)
{
    const QString folder = typed.trimmed();
    if (folder == u"~")
        return QDir::homePath();
    if (folder.startsWith(u"~/"))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

// What keeps the folder from being searched; empty when nothing does.
QString FolderProblem(const QString& typed, const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("Please type the folder to search in, or choose it with Browse.");
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("The folder \"%1\" doesn't exist!").arg(typed);
    if (!info.isDir())
        return QStringLiteral("\"%1\" is not a folder!").arg(typed);
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("The folder \"%1\" cannot be read!").arg(typed);
    return {};
}

// What is wrong with a complex expression, and where; empty for a valid one.
QString ExpressionProblem(const QString& text)
{
    const TComplexExpression expression(text);
    if (expression.Valid())
        return {};
    QString reason = expression.Error();
    const qsizetype at = expression.ErrorPosition();
    if (at >= 0 && at < text.size())
        reason += QStringLiteral(", at character %1").arg(at + 1);
    else if (!reason.endsWith(QLatin1String("at the end")) && !text.trimmed().isEmpty())
        reason += QStringLiteral(" at the end");
    return QStringLiteral("\"%1\" is not a valid complex expression:\r\n%2.\r\n\r\nUntick \"Complex Expressions\" "
                          "to search for the text as it is.")
        .arg(text, reason);
}

QString ScopeText(int scope, const QString& folder)
{
    switch (scope) {
    case 0:
        return QStringLiteral("Current file");
    case 1:
        return QStringLiteral("All open files");
    case 2:
        return QStringLiteral("Project files");
    default:
        return folder;
    }
}

// What the no-hit message of a complex search adds: such an expression
// matches whole words only, so a part of a word finds nothing, and nothing
// else tells the user why.
QString WholeWordsHint(const QString& text)
{
    const QString word = text.trimmed();
    // The word characters of complex expressions: letters, digits, "_" and
    // everything beyond ASCII.
    const bool oneWord = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_';
    });
    const QString hint = QStringLiteral("\r\n\r\nComplex expressions match whole words only. ");
    // A text that already ends a word with the wildcard is not told to.
    bool wildcardEnded = false;
    for (qsizetype i = 0; i < word.size() && !wildcardEnded; ++i)
        wildcardEnded = word[i] == u'*' &&
                        (i + 1 == word.size() || word[i + 1].isSpace() || word[i + 1] == u')' || word[i + 1] == u'"');
    if (wildcardEnded)
        return hint + QStringLiteral("A word ending in * finds the words that begin with it; to find a text "
                                     "anywhere, also inside words, untick \"Complex Expressions\".");
    if (oneWord)
        return hint + QStringLiteral("To find the words that begin with \"%1\", search for \"%1*\"; to find \"%1\" "
                                     "anywhere, also inside words, untick \"Complex Expressions\".")
                          .arg(word);
    return hint + QStringLiteral("To find the words that begin with a text, end it with the wildcard * (print* finds "
                                 "printer); to find a text anywhere, also inside words, untick \"Complex "
                                 "Expressions\".");
}

// Hands the memory of a large list just freed back to the system; the
// allocator would otherwise keep it for the program's lifetime.
void ReleaseFreedMemory()
{
    ::malloc_trim(0);
}

} // namespace

void TBrnSearchManager::AbandonSearchInFiles()
{
    if (m_runs == 0)
        return;
    m_abandoned = true;
    if (m_running)
        m_running->Cancel();
}

int TBrnSearchManager::SearchInFiles(const QString& folder)
{
    TBrnSearchForm* form = BrnSearchForm;
    if (!form)
        return 0;
    const QString text = form->FindCombo->currentText();
    if (text.isEmpty())
        return 0;
    // One run at a time: the progress window's wait lets the dialog be
    // opened and used again meanwhile.
    if (m_runs > 0)
        return 1;

    TSearchJob job;
    job.Scope = form->searchCurrentFileBtn->isChecked() ? 0
                : form->searchFilesBtn->isChecked()     ? 1
                : form->searchProjectBtn->isChecked()   ? 2
                                                        : 3;
    job.SearchText = text;
    job.Masks = SplitMasks(form->FileFilterEdit->text());
    job.Recursive = form->SearchRecursiveChBox->isChecked();
    job.CaseSensitive = form->caseSensitiveBox2->isChecked();
    job.WholeWord = form->wholeWordBox2->isChecked();
    job.Complex = form->ComplexExCB->isChecked();
    job.Threads = TRegistryHandler().LoadSearchThreads();
    job.AfterFile = WorkerAfterFile;
    // Bad input is said before anything starts, and the dialog stays for
    // the correction: a search that cannot start must not look like one
    // that found nothing.
    const auto refuse = [&](const QString& problem) {
        form->SearchLabel->clear();
        m_host->SetStatusText(QString());
        ShowMessageDlg(problem, mtWarning, mbOK, 0, QStringLiteral("Search Message!"));
    };
    if (job.Scope == 3) {
        job.Folder = ExpandedFolder(folder);
        if (const QString problem = FolderProblem(folder.trimmed(), job.Folder); !problem.isEmpty()) {
            refuse(problem);
            if (form->isVisible()) {
                form->SearchEngineCombo->setFocus();
                form->SearchEngineCombo->lineEdit()->selectAll();
            }
            return 0;
        }
    }
    if (job.Complex) {
        if (const QString problem = ExpressionProblem(text); !problem.isEmpty()) {
            refuse(problem);
            if (form->isVisible())
                form->FindCombo->setFocus();
            return 0;
        }
    }

    const int scope = job.Scope;
    const bool complex = job.Complex;
    const TRunCount running(m_runs);
    // The window's close and the session's end end it at once.
    const TLoopGuard guard(QStringLiteral("Search in files"), [this] { AbandonSearchInFiles(); },
                           TLoopGuard::EndOnClose);
    m_abandoned = false;
    AddToHistory(form->FindCombo, text);
    form->hide();
    QStringList uncopied;
    if (job.Scope == 0 || job.Scope == 1)
        job.Files = DocumentSources(job.Scope, &uncopied);
    if (m_abandoned)
        return 1;
    // A document left out is said, or the search would seem to have found
    // nothing in it.
    if (!uncopied.isEmpty())
        ShowMessageDlg(QStringLiteral("The text of these documents could not be copied for the search, which leaves "
                                      "them out:\r\n") +
                           uncopied.join(QStringLiteral("\r\n")),
                       mtWarning, mbOK, 0, QStringLiteral("Search Message!"));

    TRunThread thread(std::move(job));
    thread.SetHitLimit(HitLimit > 0 ? HitLimit : kSearchHitLimit);
    m_running = &thread;
    struct TForget {
        TBrnSearchManager& Manager;
        ~TForget() { Manager.m_running = nullptr; }
    } forget{*this};
    TCancelDlg dialog;
    dialog.setObjectName(QStringLiteral("SearchProgressDlg"));
    dialog.SearchText = text;
    dialog.setWindowTitle(QStringLiteral("Searching: ") + text);
    dialog.Label1->clear();
    dialog.TxtLabel->clear();
    dialog.ParseGauge->hide();
    dialog.SetGaugeRange(0, 0);
    dialog.CancelBtn->setEnabled(true);
    dialog.SetBorderStyle(cbSizeable);
    dialog.CentreOn = m_host->OwnerWindow();
    Cancelled = false;

    // The panel goes with the main window, which may close meanwhile.
    const QPointer<TSearchResultFrame> frame = m_host->ResultFrame();
    if (frame) {
        frame->ClearResults();
        ReleaseFreedMemory(); // the last run's results
    }
    int shown = 0;
    bool panelShown = false;
    // Hits reach the panel in batches, about twenty times a second, and the
    // progress window shows where the worker is.
    // While the worker runs, each turn adds what fits in a short slice of
    // time, so that the window and its Cancel button stay responsive however
    // fast hits come; the rest waits for the next turn.
    std::deque<TSearchResults> backlog;
    const auto collect = [&] {
        for (TSearchResults& hit : thread.TakeHits())
            backlog.push_back(std::move(hit));
    };
    const auto drain = [&](bool all) {
        collect();
        QElapsedTimer slice;
        slice.start();
        int added = 0;
        if (frame)
            frame->BeginUpdate();
        while (!backlog.empty() && (all || slice.elapsed() < 30)) {
            // A batch between looks at the clock.
            for (int i = 0; i < 64 && !backlog.empty(); ++i, ++added) {
                const TSearchResults& hit = backlog.front();
                if (frame) {
                    if (hit.FirstOfFile)
                        frame->AddFile(hit.FileName);
                    // The worker trims each line: a hit on a blank line shows nothing.
                    if (!hit.LineText.isEmpty())
                        frame->AddHit(hit);
                }
                backlog.pop_front();
            }
        }
        if (frame)
            frame->EndUpdate();
        shown += added;
        if (added > 0) {
            m_host->SetSearchResultsCaption(PanelCaption(text, shown));
            if (!panelShown) {
                m_host->ShowBottomPanel(0);
                panelShown = true;
            }
        }
        if (!thread.isFinished() && !thread.CancelRequested()) {
            const TSearchProgress progress = thread.Progress();
            dialog.ShowProgress(progress.CurrentFile, QStringLiteral("Searching: ") + progress.CurrentFile,
                                QStringLiteral("Found: ") + QString::number(progress.Count), QString());
        }
        if (added > 0 && OnHitsShown)
            OnHitsShown(dialog, shown);
    };
    QTimer batches;
    batches.setInterval(50);
    QObject::connect(&batches, &QTimer::timeout, &dialog, [&] { drain(false); });
    QObject::connect(&dialog, &TCancelDlg::CancelRequested, &dialog, [&] {
        // The worker stops at its next look at the flag, and the panel at
        // once: what is still waiting is shown only if the user wants it.
        thread.Cancel();
        batches.stop();
        dialog.setWindowTitle(QStringLiteral("Canceling..."));
        dialog.Label1->setText(QStringLiteral("Canceling, Please Wait..."));
        dialog.TxtLabel->clear();
        dialog.ParseGauge->hide();
        dialog.CancelBtn->setEnabled(false);
        dialog.SetBorderStyle(cbDialog);
        m_host->SetStatusText(QStringLiteral("Canceling the Search, Please Wait..."));
    });

    dialog.show();
    m_host->SetStatusText(QStringLiteral("Searching, Please Wait..."));
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    batches.start();
    thread.start();
    if (!thread.isFinished())
        loop.exec();
    thread.wait();
    batches.stop();
    // The search is over: a cancel from here on (a close of the window while
    // the rest is shown) changes nothing.
    Cancelled = thread.CancelRequested();
    const bool limited = thread.LimitReached();
    QObject::disconnect(&dialog, &TCancelDlg::CancelRequested, nullptr, nullptr);
    if (m_abandoned) {
        // The program is closing: an unfinished list is not left behind.
        if (frame)
            frame->ClearResults();
        Cancelled = false;
        return 1;
    }
    collect();
    const int count = thread.Progress().Count;
    // A cancelled run keeps what it found so far, and its panel says that
    // the list stops where the user stopped it.
    const bool keep = count > 0 || Cancelled;
    if (keep && !backlog.empty()) {
        // Many hits still to show: the window says so and counts them in,
        // and the program stays painted meanwhile.
        drain(false);
        const int total = int(backlog.size());
        if (total > 0) {
            dialog.setWindowTitle(QStringLiteral("Publishing..."));
            dialog.Label1->setText(QStringLiteral("Publishing Search Results"));
            dialog.TxtLabel->setText(QStringLiteral("Please Wait..."));
            dialog.CancelBtn->setEnabled(false);
            dialog.SetGaugeRange(0, total);
            dialog.ParseGauge->setValue(0);
            dialog.ParseGauge->show();
            dialog.show();
        }
        while (!backlog.empty()) {
            drain(false);
            dialog.ParseGauge->setValue(total - int(backlog.size()));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    m_host->SetStatusText(QString());
    dialog.close();

    m_host->SetSearchResultsCaption(PanelCaption(text, count, limited, Cancelled));
    if (keep) {
        if (frame && count == 1)
            frame->ExpandCurrentFile();
        if (!folder.trimmed().isEmpty())
            form->AddSearchFolder(folder.trimmed());
        m_host->ShowBottomPanel(0);
        if (limited)
            ShowMessageDlg(QStringLiteral("The search stopped after %1 hits: the results show the first %1.\r\n"
                                          "Narrow the search (a longer text, fewer files) to see the rest.")
                               .arg(count),
                           mtInformation, mbOK, 0, QStringLiteral("Search Message!"));
    } else {
        if (frame)
            frame->ClearResults();
        m_host->ShowBottomPanel(-2);
        if (count == 0 && !Cancelled)
            ShowMessageDlg(QStringLiteral("No Match found for \"%1\"\r\nScope: %2")
                                   .arg(text, ScopeText(scope, folder.trimmed())) +
                               (complex ? WholeWordsHint(text) : QString()),
                           mtInformation, mbOK, 0, QStringLiteral("Search Message!"));
        ReleaseFreedMemory();
    }
    Cancelled = false;
    return 1;
}
