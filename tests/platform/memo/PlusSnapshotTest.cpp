#include "MemoTestSupport.h"

#include <QRandomGenerator>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

TEST(PlusSnapshot, KeepsItsTextWhileTheDocumentChanges)
{
    TPlusDocument document(TinyBlocks());
    document.SetText(u"one\ntwo\nthree\nfour");
    document.SetLineBreak(pbLF);
    const TPlusSnapshot snapshot = document.Snapshot();
    document.SetParagraph(1, u"TWO");
    document.DeleteParagraphs(2, 1);
    document.SetLineBreak(pbCRLF);
    document.Replace({0, 0}, {0, 0}, u"x\ny\n");
    EXPECT_EQ(snapshot.Text(), "one\ntwo\nthree\nfour");
    EXPECT_EQ(snapshot.ParagraphCount(), 4);
    EXPECT_EQ(snapshot.Paragraph(2), u"three");
    EXPECT_EQ(snapshot.ContentLength(), 15);
    EXPECT_EQ(snapshot.TextLength(), 18);
    EXPECT_EQ(snapshot.PositionOf(8), (TPlusPos{2, 0}));
    EXPECT_EQ(snapshot.OffsetOf({3, 2}), 16);
    QStringList visited;
    snapshot.ForEachParagraph([&](qsizetype, QStringView text) {
        visited.append(text.toString());
        return visited.size() < 2;
    });
    EXPECT_EQ(visited, (QStringList{"one", "two"}));
    EXPECT_EQ(document.Text(), "x\r\ny\r\none\r\nTWO\r\nfour");
}

// Workers read snapshots, and drop them, while the document goes on being
// edited; each snapshot still reads as the text it was taken of. Run under
// ThreadSanitizer this checks that blocks are shared and copied safely.
TEST(PlusSnapshot, WorkersReadSnapshotsWhileTheDocumentIsEdited)
{
    struct TJob {
        TPlusSnapshot Snapshot;
        QString Expected;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<TJob> jobs;
    bool done = false;
    std::atomic<int> checked{0};
    std::atomic<int> failures{0};

    auto worker = [&] {
        for (;;) {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return done || !jobs.empty(); });
            if (jobs.empty())
                return;
            TJob job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            QString text;
            job.Snapshot.ForEachParagraph([&](qsizetype index, QStringView paragraph) {
                if (index > 0)
                    text.append(job.Snapshot.LineBreakText());
                text.append(paragraph);
                return true;
            });
            if (text != job.Expected || job.Snapshot.Text() != job.Expected)
                ++failures;
            ++checked;
            // The job, and with it the snapshot, is dropped here, on the worker.
        }
    };
    std::thread first(worker);
    std::thread second(worker);

    QRandomGenerator random(5);
    TPlusDocument document(TinyBlocks());
    document.SetText(u"the quick brown fox\njumps over\nthe lazy dog\n");
    for (int step = 0; step < 3000; ++step) {
        const TPlusPos at = document.PositionOf(qsizetype(random.bounded(int(document.TextLength()) + 1)));
        if (random.bounded(3) == 0 && at.Col > 0)
            document.Replace({at.Par, at.Col - 1}, at, {});
        else
            document.Replace(at, at, random.bounded(4) == 0 ? u"\n" : u"ab");
        if (step % 10 == 0) {
            TJob job{document.Snapshot(), document.Text()};
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            ready.notify_one();
        }
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ready.notify_all();
    first.join();
    second.join();
    EXPECT_EQ(checked.load(), 300);
    EXPECT_EQ(failures.load(), 0);
}

// A result computed on an old snapshot (a bracket, a hit) is carried over to
// the text as it is now, as long as the log reaches back that far.
TEST(PlusSnapshot, PositionsMapFromAnOlderRevision)
{
    TPlusDocument document;
    document.SetText(u"if (a) {\n  b();\n}");
    const TPlusSnapshot snapshot = document.Snapshot();
    TPlusPos brace = snapshot.PositionOf(snapshot.Text().indexOf(u'}'));
    document.Replace({0, 0}, {0, 0}, u"// note\n");
    document.Replace({2, 2}, {2, 2}, u"x = 1; ");
    ASSERT_TRUE(document.MapFromRevision(brace, snapshot.Revision()));
    EXPECT_EQ(brace, (TPlusPos{3, 0}));
    EXPECT_EQ(document.Text()[document.OffsetOf(brace)], u'}');

    for (int i = 0; i < 5000; ++i)
        document.Replace({0, 0}, {0, 0}, u"z");
    TPlusPos old{0, 0};
    EXPECT_FALSE(document.MapFromRevision(old, snapshot.Revision()));
}
