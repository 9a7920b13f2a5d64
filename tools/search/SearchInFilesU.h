#pragma once
// Search in files: the worker that looks for one text in a list of files or
// in a folder tree, and the pieces it is made of (masks, the folder walk,
// the per-file byte search). The worker owns copies of everything it reads
// and touches no widget; the user-interface thread takes its hits in batches
// while it runs and can cancel it at any moment.

#include "core/constants/BrnConstU.h"
#include "core/search/BufferSearch.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// --- File masks ----------------------------------------------------------------

// The masks of the file filter box: split at ";" and at blanks outside
// double quotes; empty items dropped.
QStringList SplitMasks(const QString& masks);

// "*" any run of characters, "?" any one; case-sensitive, as names are on
// this system. "*.*" and "*" match every name, also one without a dot.
bool MatchesMask(QStringView name, QStringView mask);

// --- The folder walk -------------------------------------------------------------

// Lists the regular files of a folder, hidden ones included: a folder's own
// files first, sorted by name, then its sub-folders depth first when
// recursive. A linked folder is entered only when its (device, inode) has not
// been visited, so a link loop ends. Special files (FIFOs, devices, sockets)
// are never listed. Files come one at a time, so a search can start on the
// first while the rest of the tree is still unread.
class TFileWalker
{
public:
    TFileWalker(const QString& folder, bool recursive, const std::atomic<bool>* cancel = nullptr);
    ~TFileWalker();
    // The next file's path, or nothing at the end (or after a cancel).
    std::optional<QString> Next();
    // The same as the bytes the system names it by: a name that is not
    // valid in the locale's encoding would not survive the round trip
    // through text.
    std::optional<QByteArray> NextRaw();

private:
    struct TLevel;
    bool Enter(const QByteArray& path);
    std::vector<std::unique_ptr<TLevel>> m_stack;
    std::set<std::pair<uint64_t, uint64_t>> m_visited;
    bool m_recursive;
    const std::atomic<bool>* m_cancel;
};

// The byte search looks at 32 bytes at a time on a processor with AVX2, else
// at 16; tests hold it to 16 to run that path too.
void SetSearchWideVectors(bool allowed);

// --- One run -----------------------------------------------------------------------

// A file to search and the name its hits carry: a temporary copy of a
// document without a file is searched under the document's name.
struct TSearchSource {
    QString Path;
    QString Name;
    QByteArray RawPath; // the path as bytes when it came from a folder walk; else Path is used
};

struct TSearchJob {
    int Scope = 3; // 0 current document, 1 open documents, 2 project, 3 folder
    QString SearchText;
    QString Folder; // scope 3
    QStringList Masks; // scope 3
    bool Recursive = false;
    bool CaseSensitive = false;
    bool WholeWord = false;
    bool Complex = false;
    // Files searched at once: 0 for one a core of the machine.
    int Threads = 0;
    std::vector<TSearchSource> Files; // scopes 0 and 1
    // Runs on the worker after every file (tests hold a run at a given point).
    std::function<void()> AfterFile;
    // How far the threads of a run may get ahead of the file whose hits go
    // out: files taken, and hits kept before their turn; and the files a
    // thread takes at once. Tests make them small.
    struct TPoolLimits {
        size_t AheadFiles = 4096;
        size_t KeptHits = 16384;
        size_t BatchFiles = 32;
    } Pool;
};

// How far a run has got, for the progress window.
struct TSearchProgress {
    QString CurrentFile;
    int Count = 0; // hits so far
    int Files = 0; // files searched so far
};

// The hits one search in files holds at most. Each costs about a kilobyte
// with its line and its row in the results, and nobody reads a million of
// them: a run stops at the limit (and says so) rather than filling memory.
inline constexpr int kSearchHitLimit = 100'000;

// Bytes of a line kept with a hit on either side of the match: the
// results show the neighbourhood of a hit, never a whole 50 MB line.
inline constexpr int kHitLineContext = 160;

// Searches one file's bytes. The pattern's bytes follow each file's encoding
// (its byte-order mark, else the UTF-8 test, else the ANSI code page), and so
// does folding: ASCII letters only in UTF-8 and UTF-16 text, the Windows-1252
// table in ANSI text. UTF-16 hits lie on whole code units. Each hit carries
// its byte offset and the text about it on its line.
class TFileSearcher
{
public:
    explicit TFileSearcher(const TSearchJob& job, const std::atomic<bool>* cancel = nullptr);
    ~TFileSearcher();
    // Appends the file's hits in ascending order; false when the file could
    // not be read (it is then skipped) or the run was cancelled in it. A
    // cancel keeps the hits found before it.
    bool Search(const TSearchSource& source, std::vector<TSearchResults>& hits);

    // The size of the read blocks (tests make it small to cross block ends).
    void SetBlockSize(qsizetype size);
    // Takes the hits found so far after every block, so that a large file's
    // hits leave the worker while it reads on; it empties the list.
    void SetBlockSink(std::function<void(std::vector<TSearchResults>&)> sink);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The threads one run searches files on: the job's number, else the
// machine's cores; at least one, at most kMaxSearchThreads.
inline constexpr int kMaxSearchThreads = 64;
int SearchThreadCount(const TSearchJob& job);

// The search worker: walks the file list or tree and has the files searched
// on a pool of threads, several at once, until the end or a cancel. Hits go
// out in the order of the walk, file by file, as one worker would give
// them; they and the progress go out through TakeHits and Progress, which
// the user-interface thread reads on its own timer.
class TRunThread : public QThread
{
    Q_OBJECT
public:
    explicit TRunThread(TSearchJob job, QObject* parent = nullptr);
    ~TRunThread() override;

    void Cancel()
    {
        m_cancelled.store(true);
        m_stop.store(true);
    }
    bool CancelRequested() const { return m_cancelled.load(); }
    // The run keeps at most this many hits and stops at the last (0: no
    // limit); set before start.
    void SetHitLimit(int limit) { m_limit = limit; }
    // The run stopped because it had found as many hits as it keeps.
    bool LimitReached() const { return m_limitReached.load(); }
    // The hits found since the last call, each complete with its line text.
    std::vector<TSearchResults> TakeHits();
    TSearchProgress Progress() const;
    // Tests make the blocks small.
    void SetBlockSize(qsizetype size) { m_blockSize = size; }

protected:
    void run() override;

private:
    void Publish(std::vector<TSearchResults>& chunk, bool& first);

    const TSearchJob m_job;
    std::atomic<bool> m_cancelled{false}; // by the user
    std::atomic<bool> m_stop{false}; // a cancel, or the limit reached
    std::atomic<bool> m_limitReached{false};
    int m_limit = kSearchHitLimit;
    qsizetype m_blockSize = 0;
    mutable QMutex m_lock;
    std::vector<TSearchResults> m_pending;
    TSearchProgress m_progress;
};

// Runs a whole search (on the pool, as the worker does) and returns every
// hit: for tests and the benchmark, which want the list without the windows.
std::vector<TSearchResults> RunSearch(const TSearchJob& job, const std::atomic<bool>* cancel = nullptr,
                                      qsizetype blockSize = 0);
