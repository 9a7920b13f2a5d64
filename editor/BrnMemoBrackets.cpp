// Bracket matching: the request on the user-interface thread. The search
// itself runs on the threads of BracketMatch.h over a snapshot of the text;
// this thread waits for the end of the watch in a local event loop, so that
// it keeps painting and taking input meanwhile.

#include "editor/BrnCustomMemo.h"

#include "editor/EditorPrefs.h"
#include "editor/LocalWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

// How often the wait looks at the watch by itself, should the wake-up be lost
// (an application that quits ends local loops early).
constexpr int kWatchPollInterval = 100;

} // namespace

bool TBrnCustomMemo::TryMatchBracket()
{
    try {
        ICodeCompletionPopup* popup = EditorServices().CCPopup;
        if ((popup && popup->IsShown()) || !EditorPrefs().MatchBrackets || m_memo.HasSelection() ||
            m_memo.ColumnSelection() || CompareMode)
            return false;
        BracketOpen = 0;
        BracketClose = 0;

        const TPlusDocument& document = m_memo.Document();
        const qsizetype caret = m_memo.SelStart();
        const TPlusPos at = document.PositionOf(caret);
        if (at.Col >= document.ParagraphLength(at.Par))
            return false; // the end of the text, or a line break
        const std::optional<TBracketPair> pair = BracketPairOf(document.ParagraphView(at.Par)[at.Col]);
        if (!pair)
            return false;

        // An earlier search still running is asked to stop; its request then
        // ends without marks and without touching anything here.
        if (BracketTimer)
            BracketTimer->MatchThread.Terminate();
        const quint64 request = ++m_bracketRequest;

        const TPlusSnapshot snapshot = document.Snapshot();
        TMatchBracketThread match(snapshot, caret + 1, *pair, BracketMatching.Scan);
        TTimeOutThread watch(match, BracketMatching.Limit, BracketMatching.Clock);
        BracketTimer = &watch;
        const std::shared_ptr<bool> alive = m_alive;
        // BracketTimer never outlives the watch it names, whatever happens below.
        struct TForgetWatch {
            TBrnCustomMemo& Editor;
            const std::shared_ptr<bool>& Alive;
            TTimeOutThread* Watch;
            ~TForgetWatch()
            {
                if (*Alive && Editor.BracketTimer == Watch)
                    Editor.BracketTimer = nullptr;
            }
        } forgetWatch{*this, alive, &watch};

        bool quitting = false;
        {
            // The editor is not deleted while this waits (a page closed
            // meanwhile goes afterwards); a save asked for meanwhile runs.
            const TWaitScope wait(*this, false);
            QEventLoop loop;
            QTimer poll;
            poll.setInterval(kWatchPollInterval);
            QObject::connect(&poll, &QTimer::timeout, &loop, [&watch, &loop] {
                if (watch.WatchEnded())
                    loop.quit();
            });
            watch.Start(QuitLoopFromAnyThread(loop));
            poll.start();
            if (!watch.WatchEnded())
                loop.exec();
            poll.stop();
            // The watch is over, or the application quits and ended the loop
            // early: then the search is asked to stop rather than waited for
            // up to the limit. Both threads end here.
            quitting = !watch.WatchEnded();
            if (quitting)
                match.Terminate();
            watch.WaitFor();
            match.WaitFor();
        }
        if (!*alive || request != m_bracketRequest || quitting)
            return false; // a newer request took over, or nothing is wanted any more
        BracketTimer = nullptr;

        BracketFound = false;
        if (!watch.TimedOut() && match.Found) {
            // The text may have changed while this waited: the pair is carried
            // over to the text as it is now, and must still be the pair.
            TPlusPos open = snapshot.PositionOf(match.OpenPos - 1);
            TPlusPos close = snapshot.PositionOf(match.ClosePos - 1);
            if (document.MapFromRevision(open, snapshot.Revision()) &&
                document.MapFromRevision(close, snapshot.Revision()) &&
                open.Col < document.ParagraphLength(open.Par) && close.Col < document.ParagraphLength(close.Par) &&
                document.ParagraphView(open.Par)[open.Col] == pair->OpenChar &&
                document.ParagraphView(close.Par)[close.Col] == pair->CloseChar) {
                BracketFound = true;
                // The Unicode editor keeps 1-based positions, the ANSI editor
                // 0-based offsets; both mark the same characters.
                const int base = MemoKind == mkAnsi ? 0 : 1;
                BracketOpen = int(document.OffsetOf(open)) + base;
                BracketClose = int(document.OffsetOf(close)) + base;
                BracketMarkA = BracketOpen;
                BracketMarkB = BracketClose;
                m_memo.SetCharMarks({{open, BracketMarkColor}, {close, BracketMarkColor}});
            }
        }
        if (!BracketFound) {
            BracketOpen = 0;
            BracketClose = 0;
            BracketMarkA = 0;
            BracketMarkB = 0;
            m_memo.SetCharMarks({});
        }
        m_memo.viewport()->update();
        return true;
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("TryMatchBracket"));
        return false;
    }
}
