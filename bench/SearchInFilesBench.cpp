// Search in files over a generated tree of about 20,000 files and 500 MB
// (text in UTF-8, UTF-16 with a mark and the ANSI code page, and some binary
// files), warm in the page cache, beside ripgrep on the same tree.
//
//   bench_search_in_files [tree folder]      (default: a folder in /tmp, kept)
//
// Reports: the literal and the complex-expression search, each beside
// ripgrep with our thread count and with its default (the best of three
// runs of each, taken in turn); the time to the first hits; the time a
// cancel takes to end the worker, also inside a 1 GB file; and the peak
// memory of a search of the tree and of the tree doubled. It checks its own
// results: one thread gives the very hits the pool gives, and a literal
// search as many as ripgrep counts; it ends with status 1 when not.

#include "tools/search/SearchInFilesU.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <functional>
#include <random>


namespace {

const char* const kWords[] = {"alpha", "quick", "brown", "fox",    "jumps",  "over",   "lazy",   "dog",
                              "lorem", "ipsum", "dolor", "sit",    "amet",   "data",   "value",  "return",
                              "int",   "void",  "class", "public", "static", "string", "buffer", "search"};

QByteArray TextBlock(std::mt19937& random, qsizetype size, bool accents)
{
    QByteArray text;
    text.reserve(size + 100);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> rare(0, 4000);
    int column = 0;
    while (text.size() < size) {
        const int r = rare(random);
        if (r == 0)
            text += "needle";
        else if (r == 1)
            text += "needlework";
        else if (r == 2 && accents)
            text += "caf\xC3\xA9"; // UTF-8; the ANSI writer re-encodes
        else
            text += kWords[word(random)];
        column += 6;
        if (column > 60) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

void MakeTree(const QString& root, int files, qint64 totalBytes)
{
    std::mt19937 random(42);
    const qsizetype average = qsizetype(totalBytes / files);
    std::uniform_int_distribution<qsizetype> size(average / 4, average * 7 / 4);
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i / 1000).arg(i / 100 % 10);
        QDir().mkpath(folder);
        const int kind = i % 100; // 0-5 binary, 6-12 UTF-16, 13-19 ANSI, else UTF-8
        QByteArray bytes;
        QString name;
        if (kind < 6) {
            bytes.resize(size(random));
            for (char& c : bytes)
                c = char(random());
            name = QStringLiteral("/f%1.bin").arg(i);
        } else if (kind < 13) {
            const QString text = QString::fromUtf8(TextBlock(random, size(random) / 2, true));
            bytes = QByteArray("\xFF\xFE", 2);
            bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            name = QStringLiteral("/f%1.txt").arg(i);
        } else if (kind < 20) {
            bytes = TextBlock(random, size(random), true).replace("\xC3\xA9", "\xE9");
            name = QStringLiteral("/f%1.txt").arg(i);
        } else {
            bytes = TextBlock(random, size(random), true);
            name = QStringLiteral("/f%1.%2").arg(i).arg(i % 3 == 0 ? "cpp" : "txt");
        }
        QFile file(folder + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
}

qint64 WarmTree(const QString& root)
{
    qint64 total = 0;
    TFileWalker walker(root, true);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (const auto path = walker.Next()) {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 n;
        while ((n = file.read(buffer.data(), buffer.size())) > 0)
            total += n;
    }
    return total;
}

TSearchJob Job(const QString& root, const QString& text, bool complex, bool caseSensitive)
{
    TSearchJob job;
    job.Scope = 3;
    job.Folder = root;
    job.Masks = {QStringLiteral("*")};
    job.Recursive = true;
    job.SearchText = text;
    job.Complex = complex;
    job.CaseSensitive = caseSensitive;
    return job;
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// One search of ours; hits: what it found.
double RunOurs(const TSearchJob& job, std::vector<TSearchResults>& hits)
{
    hits.clear();
    QElapsedTimer timer;
    timer.start();
    hits = RunSearch(job);
    return Seconds(timer);
}

// One run of ripgrep over root; count: the matches it counts.
double RunRipgrep(const QString& rg, QStringList args, const QString& root, qint64& count)
{
    args << root;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(rg, args);
    process.waitForFinished(-1);
    const double seconds = Seconds(timer);
    count = 0;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.lastIndexOf(':');
        if (colon > 0)
            count += line.mid(colon + 1).toLongLong();
    }
    return seconds;
}

// The best of three runs of each, the runs taken in turn, one of each a
// round, so that a busy moment of the machine weighs on all of them alike.
std::vector<double> BestOfThree(const std::vector<std::function<double()>>& runs)
{
    std::vector<double> best(runs.size(), 1e9);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < runs.size(); ++i)
            best[i] = std::min(best[i], runs[i]());
    return best;
}

// Whether two runs gave the same hits, each with its place, line and text.
bool SameHits(const std::vector<TSearchResults>& a, const std::vector<TSearchResults>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TSearchResults& x, const TSearchResults& y) {
        return x.FileName == y.FileName && x.Offset == y.Offset && x.Line == y.Line && x.LineText == y.LineText &&
               x.FirstOfFile == y.FirstOfFile;
    });
}

// Time from the start of a run until its first hits can be taken.
double FirstHits(const TSearchJob& job)
{
    TRunThread run(job);
    QElapsedTimer timer;
    timer.start();
    run.start();
    while (run.TakeHits().empty() && !run.isFinished())
        QThread::usleep(200);
    const double seconds = Seconds(timer);
    run.Cancel();
    run.wait();
    return seconds;
}

// Time from a cancel, 40 ms into a run, until the worker has ended; the run
// must still be going then, else the figure says nothing.
double CancelTime(const TSearchJob& job)
{
    TRunThread run(job);
    run.start();
    QThread::msleep(40);
    if (run.isFinished())
        return -1;
    QElapsedTimer timer;
    timer.start();
    run.Cancel();
    run.wait();
    return Seconds(timer);
}

// The process's own high-water mark (ru_maxrss would carry the parent's
// over from the fork).
long PeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child run for the memory figure: one search, then the peak.
    if (args.size() == 4 && args[1] == "--peak") {
        const size_t hits = RunSearch(Job(args[2], args[3], false, false)).size();
        std::printf("%ld %zu\n", PeakKilobytes(), hits);
        return 0;
    }
    // How the run scales: ours and ripgrep with 1, 2, 4 and 8 threads.
    if (args.size() >= 3 && args[1] == "--scale") {
        const QString pattern = args.size() > 3 ? args[3] : QStringLiteral("needle");
        WarmTree(args[2]);
        const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
        const QList<int> counts = args.size() > 4 ? QList<int>{args[4].toInt()} : QList<int>{1, 2, 4, 8};
        for (int threads : counts) {
            TSearchJob job = Job(args[2], pattern, false, false);
            job.Threads = threads;
            std::vector<TSearchResults> hits;
            qint64 count = 0;
            const QStringList ripgrep = {"-j", QString::number(threads), "-uuu", "--text", "--count-matches", "-F", "-i", pattern};
            std::vector<std::function<double()>> runs = {[&] { return RunOurs(job, hits); }};
            if (!rg.isEmpty())
                runs.push_back([&] { return RunRipgrep(rg, ripgrep, args[2], count); });
            const std::vector<double> best = BestOfThree(runs);
            std::printf("%d threads: ours %.3f s, rg %.3f s\n", threads, best[0], rg.isEmpty() ? 0 : best[1]);
        }
        return 0;
    }
    const QString root = args.size() > 1 ? args[1] : QDir::tempPath() + QStringLiteral("/orvanta-sif-bench");
    if (!QDir(root + "/d0").exists()) {
        std::printf("making the tree in %s ...\n", qPrintable(root));
        MakeTree(root, 20000, 500LL << 20);
    }
    const qint64 bytes = WarmTree(root);
    WarmTree(root);
    std::printf("tree: %s, %.0f MB; our run: %d threads (1 thread beside it)\n", qPrintable(root),
                double(bytes) / (1 << 20), SearchThreadCount(TSearchJob()));

    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    struct TCase {
        const char* Title;
        TSearchJob Job;
        QStringList Ripgrep;
        bool CountsAlike; // ripgrep counts what we find (its expression is no exact twin of ours)
    };
    const TCase cases[] = {
        {"literal, case-sensitive",
         Job(root, "needle", false, true),
         {"-uuu", "--text", "--count-matches", "-F", "needle"},
         true},
        {"literal, ignoring case",
         Job(root, "needle", false, false),
         {"-uuu", "--text", "--count-matches", "-F", "-i", "needle"},
         true},
        {"complex: need* OR \"quick brown\"",
         Job(root, "need* OR \"quick brown\"", true, false),
         {"-uuu", "--text", "--count-matches", "-i", "-w", "need\\w*|quick\\W+brown"},
         false},
    };
    bool resultsAgree = true;
    for (const TCase& c : cases) {
        TSearchJob one = c.Job;
        one.Threads = 1;
        std::vector<TSearchResults> hits;
        std::vector<TSearchResults> oneHits;
        qint64 singleCount = 0;
        qint64 count = 0;
        std::vector<std::function<double()>> runs = {[&] { return RunOurs(c.Job, hits); },
                                                     [&] { return RunOurs(one, oneHits); }};
        if (!rg.isEmpty()) {
            runs.push_back([&] { return RunRipgrep(rg, QStringList{"-j1"} + c.Ripgrep, root, singleCount); });
            runs.push_back([&] { return RunRipgrep(rg, c.Ripgrep, root, count); });
        }
        const std::vector<double> best = BestOfThree(runs);
        const double ours = best[0];
        const double oneThread = best[1];
        std::printf("\n%s\n  ours            %7.3f s  %zu hits\n", c.Title, ours, hits.size());
        std::printf("  ours, 1 thread  %7.3f s  %zu hits\n", oneThread, oneHits.size());
        if (!SameHits(hits, oneHits)) {
            std::printf("  RESULTS DIFFER: one thread does not give the hits of %d\n", SearchThreadCount(c.Job));
            resultsAgree = false;
        }
        if (rg.isEmpty()) {
            std::printf("  ripgrep not found: no comparison\n");
            continue;
        }
        const double single = best[2];
        const double parallel = best[3];
        std::printf("  rg -j1          %7.3f s  %lld matches  (ours, 1 thread / rg -j1: %.2f)\n", single, singleCount,
                    oneThread / single);
        std::printf("  rg (default -j) %7.3f s  %lld matches  (ours / rg: %.2f)\n", parallel, count, ours / parallel);
        if (c.CountsAlike && count != qint64(hits.size())) {
            std::printf("  RESULTS DIFFER: ripgrep counts %lld, we find %zu\n", count, hits.size());
            resultsAgree = false;
        }
    }

    std::printf("\nfirst hits: %.1f ms\n", FirstHits(Job(root, "needle", false, false)) * 1000);
    std::printf("cancel in the tree: %.2f ms\n", CancelTime(Job(root, "zzzzqqqq", false, false)) * 1000);

    // One file of 1 GB for the cancel inside a file.
    const QString big = QDir::tempPath() + QStringLiteral("/orvanta-sif-bench-1g.txt");
    if (QFileInfo(big).size() < (1LL << 30)) {
        QFile file(big);
        if (file.open(QIODevice::WriteOnly)) {
            std::mt19937 random(7);
            const QByteArray block = TextBlock(random, 1 << 20, false);
            for (int i = 0; i < 1024; ++i)
                file.write(block);
        }
    }
    TSearchJob inFile = Job(QString(), "zzzzqqqq", false, false);
    inFile.Scope = 0;
    inFile.Files = {{big, big}};
    std::printf("cancel inside a 1 GB file: %.2f ms\n", CancelTime(inFile) * 1000);
    inFile.Complex = true;
    inFile.SearchText = "zzzz* AND qqqq";
    std::printf("cancel inside a 1 GB file, complex: %.2f ms\n", CancelTime(inFile) * 1000);

    // The tree doubled: hard links under a second top folder.
    const QString doubled = root + QStringLiteral("-doubled");
    if (!QDir(doubled).exists()) {
        QDir().mkpath(doubled);
        QProcess::execute(QStringLiteral("cp"), {"-al", root, doubled + "/a"});
        QProcess::execute(QStringLiteral("cp"), {"-al", root, doubled + "/b"});
    }
    for (const QString& tree : {root, doubled}) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--peak", tree, "zzzzqqqq"});
        child.waitForFinished(-1);
        std::printf("peak memory, %s: %s", tree == root ? "tree" : "tree doubled",
                    child.readAllStandardOutput().split(' ').first().append(" KB\n").constData());
    }
    if (!resultsAgree) {
        std::printf("\nthe results differ: see RESULTS DIFFER above\n");
        return 1;
    }
    return 0;
}
