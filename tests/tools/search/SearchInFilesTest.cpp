// The search-in-files worker on a small tree of real files: masks, the walk,
// encodings, folding, block ends, line windows and cancelling.

#include "tools/search/SearchInFilesU.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Utf16LE(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

struct THit {
    QString File; // relative to the tree
    int64_t Offset;
    QString Line;
    bool operator==(const THit&) const = default;
};

void PrintTo(const THit& hit, std::ostream* out)
{
    *out << "(" << hit.File.toStdString() << ", " << hit.Offset << ", " << hit.Line.toStdString() << ")";
}

class SearchInFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString root = dir.path();
        Write(root + "/.hidden.txt", "foo hidden\n");
        Write(root + "/a.txt", "one \xC3\xA9 two\nfoo line\n");
        Write(root + "/ansi.txt", "caf\xE9 foo\n");
        Write(root + "/cjk.txt", "\xE3\xA9\x80 foo\n"); // U+3A40, then foo
        Write(root + "/utf16.txt", Utf16LE(QStringLiteral("x \u00E9 foo\r\n")));
        Write(root + "/w.txt", "foobar foo\n");
        QDir(root).mkdir("sub");
        Write(root + "/sub/b.cpp", "int foo;\r\nFOO bar");
        Write(root + "/sub/c.txt", "sub foo\n");
        // A link back to the top, a FIFO and a file nobody may read.
        ASSERT_EQ(::symlink("..", QFile::encodeName(root + "/sub/loop").constData()), 0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fifo.txt").constData(), 0600), 0);
        Write(root + "/secret.txt", "foo secret\n");
        ::chmod(QFile::encodeName(root + "/secret.txt").constData(), 0);
    }

    std::vector<THit> Run(TSearchJob job, qsizetype blockSize = 0)
    {
        if (job.Scope == 3 && job.Folder.isEmpty())
            job.Folder = dir.path();
        std::vector<THit> hits;
        for (const TSearchResults& hit : RunSearch(job, nullptr, blockSize))
            hits.push_back({QDir(dir.path()).relativeFilePath(hit.FileName), hit.Offset, hit.LineText});
        return hits;
    }

    static TSearchJob Job(const QString& text, const QString& masks, bool recursive = true)
    {
        TSearchJob job;
        job.SearchText = text;
        job.Masks = SplitMasks(masks);
        job.Recursive = recursive;
        return job;
    }

    // Root can read everything; the unreadable file then has a hit.
    static bool SecretUnreadable() { return ::geteuid() != 0; }

    // Everything a test makes goes with its folder: the toolkit's removal
    // takes only names it can read as text, so a test that makes another
    // name takes it away itself.
    void TearDown() override
    {
        EXPECT_TRUE(dir.remove()) << "the test left a folder behind: " << dir.path().toStdString();
    }

    QTemporaryDir dir;
};

TEST(SearchMasks, SplitAndMatch)
{
    EXPECT_EQ(SplitMasks(QStringLiteral("*.txt; *.cpp")), (QStringList{"*.txt", "*.cpp"}));
    EXPECT_EQ(SplitMasks(QStringLiteral("\"my file.txt\";;*.h ")), (QStringList{"my file.txt", "*.h"}));
    struct TCase {
        const char16_t* Name;
        const char16_t* Mask;
        bool Matches;
    } cases[] = {
        {u"a.txt", u"*.txt", true},   {u"a.TXT", u"*.txt", false}, {u"README", u"*.*", true},
        {u"README", u"*", true},      {u"ab.c", u"a?.c", true},    {u"a.c", u"a?.c", false},
        {u"x.tar.gz", u"*.gz", true}, {u"abcabd", u"*ab?", true},  {u"", u"*", true},
        {u"a.txt.bak", u"*.txt", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchesMask(QStringView(c.Name), QStringView(c.Mask)), c.Matches)
            << QString::fromUtf16(c.Name).toStdString() << " " << QString::fromUtf16(c.Mask).toStdString();
}

TEST_F(SearchInFilesTest, FixtureTreeRuns)
{
    const std::vector<THit> hidden = {{".hidden.txt", 0, "foo hidden"}};
    const std::vector<THit> top = {
        {".hidden.txt", 0, "foo hidden"}, {"a.txt", 11, "foo line"},       {"ansi.txt", 5, "caf\u00E9 foo"},
        {"cjk.txt", 4, "\u3A40 foo"},     {"utf16.txt", 10, "x \u00E9 foo"}, {"w.txt", 0, "foobar foo"},
        {"w.txt", 7, "foobar foo"},
    };
    std::vector<THit> expected = top;
    if (!SecretUnreadable())
        expected.insert(expected.begin() + 4, {"secret.txt", 0, "foo secret"});
    std::vector<THit> recursive = expected;
    recursive.push_back({"sub/c.txt", 4, "sub foo"});
    std::vector<THit> withCpp = recursive;
    withCpp.push_back({"sub/b.cpp", 4, "int foo;"});
    withCpp.push_back({"sub/b.cpp", 10, "FOO bar"});

    EXPECT_EQ(Run(Job("foo", "*.txt; *.cpp")), withCpp);
    // One mask twice, or two masks over the same file: each file once.
    EXPECT_EQ(Run(Job("foo", "*.txt *.txt")), recursive);
    EXPECT_EQ(Run(Job("foo", "*.txt;*.*", false)), expected);
    EXPECT_EQ(Run(Job("foo", ".*")), hidden);

    TSearchJob caseSensitive = Job("FOO", "*.cpp");
    caseSensitive.CaseSensitive = true;
    EXPECT_EQ(Run(caseSensitive), (std::vector<THit>{{"sub/b.cpp", 10, "FOO bar"}}));

    TSearchJob whole = Job("foo", "w.txt");
    whole.WholeWord = true;
    EXPECT_EQ(Run(whole), (std::vector<THit>{{"w.txt", 7, "foobar foo"}}));
}

TEST_F(SearchInFilesTest, AccentInEveryEncodingAndNoFalseFold)
{
    // UTF-8 at byte 4, ANSI at 3, UTF-16 after its mark; U+3A40's bytes
    // E3 A9 80 would fold onto "é" with the code-page table, never here.
    const std::vector<THit> expected = {
        {"a.txt", 4, "one \u00E9 two"},
        {"ansi.txt", 3, "caf\u00E9 foo"},
        {"utf16.txt", 6, "x \u00E9 foo"},
    };
    EXPECT_EQ(Run(Job(QStringLiteral("\u00E9"), "*", false)), expected);
    // The capital folds in ANSI text only: UTF-8 folds ASCII letters.
    EXPECT_EQ(Run(Job(QStringLiteral("CAF\u00C9"), "*", false)), (std::vector<THit>{{"ansi.txt", 0, "caf\u00E9 foo"}}));
}

TEST_F(SearchInFilesTest, NothingFound)
{
    QDir(dir.path()).mkdir("empty");
    TSearchJob job = Job("foo", "*");
    job.Folder = dir.path() + "/empty";
    EXPECT_TRUE(Run(job).empty());
    EXPECT_TRUE(Run(Job("absent", "*")).empty());
    EXPECT_TRUE(Run(Job("", "*")).empty());
    job.Folder = dir.path() + "/missing";
    EXPECT_TRUE(Run(job).empty());
    job.Scope = 2;
    EXPECT_TRUE(Run(job).empty());
}

TEST_F(SearchInFilesTest, FileListSearchesUnderTheGivenNames)
{
    TSearchJob job;
    job.Scope = 1;
    job.SearchText = "foo";
    job.Files = {{dir.path() + "/sub/c.txt", "Document1"}, {dir.path() + "/gone.txt", "gone"}, {dir.path() + "/fifo.txt", "fifo"}};
    const std::vector<TSearchResults> hits = RunSearch(job);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].FileName, "Document1");
    EXPECT_EQ(hits[0].Scope, 1);
    EXPECT_EQ(hits[0].FirstOfFile, 1);

    // A file of the system's own that gives no size is read to its end.
    job.SearchText = "Name:";
    job.Files = {{QStringLiteral("/proc/self/status"), QStringLiteral("status")}};
    const std::vector<TSearchResults> status = RunSearch(job);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].Offset, 0);
}

// Hits on both sides of many block ends, in UTF-8 and UTF-16, agree with a
// plain scan of the whole file.
TEST_F(SearchInFilesTest, HitsAcrossBlockEnds)
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + QByteArray::number(i) + (i % 7 == 0 ? " Foo\n" : " fo o\n");
    Write(dir.path() + "/big.log", text);
    Write(dir.path() + "/big16.log", Utf16LE(QString::fromLatin1(text)));
    std::vector<int64_t> expected;
    for (qsizetype at = text.indexOf("Foo"); at >= 0; at = text.indexOf("Foo", at + 1))
        expected.push_back(at);
    for (const char* name : {"big.log", "big16.log"}) {
        const bool wide = QByteArray(name) == "big16.log";
        TSearchJob job = Job("foo", name);
        job.Folder = dir.path();
        const std::vector<TSearchResults> results = RunSearch(job, nullptr, 1500);
        // Handed over block by block, still one file: one first hit.
        EXPECT_EQ(std::count_if(results.begin(), results.end(), [](const TSearchResults& h) { return h.FirstOfFile; }), 1);
        const std::vector<THit> hits = Run(Job("foo", name), 1500);
        ASSERT_EQ(hits.size(), expected.size()) << name;
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].Offset, wide ? 2 + 2 * expected[i] : expected[i]) << name;
            EXPECT_TRUE(hits[i].Line.startsWith("line ") && hits[i].Line.endsWith(" Foo")) << hits[i].Line.toStdString();
        }
    }
}

// Every hit carries the line it stands on, whatever ends the lines (LF,
// CR LF, a lone CR, a mix) and whatever the encoding, also when the lines
// before it left the read buffer long ago; the complex search counts alike.
TEST_F(SearchInFilesTest, HitsCarryTheirLineNumbers)
{
    const std::vector<int> hitLines = {1, 2, 3, 700, 1501, 2000}; // 1-based
    const QStringList breaks[] = {{"\n"}, {"\r\n"}, {"\r"}, {"\r\n", "\r", "\n"}};
    for (const QStringList& breakKinds : breaks) {
        QString text;
        for (int line = 1; line <= 2000; ++line) {
            // Half the hits open their line, right after the break before.
            const bool hit = std::find(hitLines.begin(), hitLines.end(), line) != hitLines.end();
            text += (hit && line % 2 == 0 ? QStringLiteral("foo l%1") : QStringLiteral("l%1")).arg(line);
            if (hit && line % 2 == 1)
                text += QStringLiteral(" foo");
            if (line < 2000)
                text += breakKinds[line % breakKinds.size()];
        }
        QByteArray utf16BE("\xFE\xFF", 2);
        for (const QChar c : text)
            utf16BE.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        const std::pair<const char*, QByteArray> files[] = {
            {"lines8.txt", text.toUtf8()}, {"lines16le.txt", Utf16LE(text)}, {"lines16be.txt", utf16BE}};
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(std::string(name) + " with " + breakKinds.join(u'+').toStdString());
            Write(dir.path() + u'/' + QLatin1String(name), bytes);
            for (const bool complex : {false, true}) {
                TSearchJob job = Job("foo", QLatin1String(name));
                job.Folder = dir.path();
                job.Complex = complex;
                std::vector<int> lines;
                for (const TSearchResults& hit : RunSearch(job, nullptr, 64))
                    lines.push_back(int(hit.Line));
                EXPECT_EQ(lines, hitLines) << (complex ? "complex" : "plain");
            }
            QFile::remove(dir.path() + u'/' + QLatin1String(name));
        }
    }
}

// The UTF-8 test of a file's start must not take a character cut by its
// window for an error (the file would be searched as ANSI and "é" missed);
// a name that is no valid text is still opened; a UTF-8 mark is no word.
TEST_F(SearchInFilesTest, DetectionNamesAndMarks)
{
    QByteArray text = "x";
    for (int i = 0; i < 10000; ++i)
        text += "\xC3\xA9"; // the lead byte of one falls on the window's last byte
    Write(dir.path() + "/cut.txt", text);
    EXPECT_EQ(Run(Job(QStringLiteral("\u00E9"), "cut.txt")).size(), 10000u);

    const QByteArray odd = QFile::encodeName(dir.path()) + "/caf\xE9.dat";
    const auto removeOdd = qScopeGuard([&odd] { ::unlink(odd.constData()); });
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "odd foo\n", 8), 8);
    ::close(fd);
    EXPECT_EQ(Run(Job("foo", "*.dat")).size(), 1u);

    Write(dir.path() + "/bom.txt", "\xEF\xBB\xBF" "foo bar\n");
    TSearchJob complex = Job("foo AND bar", "bom.txt");
    complex.Complex = true;
    const std::vector<THit> hits = Run(complex);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], (THit{"bom.txt", 3, "foo bar"}));
    EXPECT_EQ(hits[1].Offset, 7);
}

// A plain scan of the text: where pattern starts, ASCII letters folded
// unless caseSensitive, and with no ASCII letter on either side for whole.
std::vector<qsizetype> PlainScan(const QString& text, const QString& pattern, bool caseSensitive, bool whole)
{
    const auto fold = [&](QChar c) { return caseSensitive || c.unicode() >= 0x80 ? c : c.toLower(); };
    const auto letter = [](qsizetype at, const QString& in) {
        return at >= 0 && at < in.size() && in[at].unicode() < 0x80 && in[at].isLetter();
    };
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i + pattern.size() <= text.size(); ++i) {
        bool equal = true;
        for (qsizetype j = 0; j < pattern.size() && equal; ++j)
            equal = fold(text[i + j]) == fold(pattern[j]);
        if (equal && !(whole && (letter(i - 1, text) || letter(i + pattern.size(), text))))
            starts.push_back(i);
    }
    return starts;
}

// The search in every form finds the places a plain scan of the text finds:
// a text thick with hits, near each other and at every place of the byte
// filter's strides (32 bytes at a time with AVX2, 16 without) and of the
// read blocks, folded or not, whole words or not, patterns of one unit too.
TEST_F(SearchInFilesTest, EveryFormFindsWhatAPlainScanFinds)
{
    const auto restore = qScopeGuard([] { SetSearchWideVectors(true); });
    std::mt19937 random(5);
    const QString letters = QStringLiteral("aAbB \n\u00E9");
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += letters[int(random() % letters.size())];
    // The byte offset of each character in UTF-8.
    std::vector<int64_t> utf8At(size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        utf8At[size_t(i) + 1] = utf8At[size_t(i)] + (text[i].unicode() < 0x80 ? 1 : 2);
    QByteArray utf16BE("\xFE\xFF", 2);
    for (const QChar c : text)
        utf16BE.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    const struct {
        const char* Name;
        QByteArray Bytes;
        std::function<int64_t(qsizetype)> Offset;
    } forms[] = {
        {"utf8.txt", text.toUtf8(), [&](qsizetype i) { return utf8At[size_t(i)]; }},
        {"ansi.txt", text.toLatin1(), [](qsizetype i) { return int64_t(i); }},
        {"utf16le.txt", Utf16LE(text), [](qsizetype i) { return 2 + 2 * int64_t(i); }},
        {"utf16be.txt", utf16BE, [](qsizetype i) { return 2 + 2 * int64_t(i); }},
    };
    for (const auto& form : forms)
        Write(dir.path() + u'/' + QLatin1String(form.Name), form.Bytes);
    for (const bool wide : {true, false}) {
        SetSearchWideVectors(wide);
        for (const char16_t* pattern : {u"ab", u"aBa", u"b a", u"abab", u"a", u"\u00E9a"})
            for (const auto& [caseSensitive, whole] : {std::pair(false, false), {true, false}, {false, true}})
                for (const auto& form : forms)
                    for (const qsizetype block : {0, 200}) {
                        TSearchJob job = Job(QString::fromUtf16(pattern), QLatin1String(form.Name));
                        job.Threads = 1;
                        job.CaseSensitive = caseSensitive;
                        job.WholeWord = whole;
                        std::vector<int64_t> expected;
                        for (const qsizetype at : PlainScan(text, job.SearchText, caseSensitive, whole))
                            expected.push_back(form.Offset(at));
                        std::vector<int64_t> found;
                        for (const THit& hit : Run(job, block))
                            found.push_back(hit.Offset);
                        EXPECT_EQ(found, expected) << form.Name << " " << QString::fromUtf16(pattern).toStdString()
                                                   << (caseSensitive ? ", case-sensitive" : "")
                                                   << (whole ? ", whole words" : "") << (wide ? "" : ", 16 at a time")
                                                   << ", blocks of " << block;
                    }
    }
}

// Lines are counted many bytes at a time over long stretches between hits
// (blocks of 16 or 32 bytes, summed every 255 blocks), in every form, and
// unit by unit again where a CR turns up among them.
TEST_F(SearchInFilesTest, LinesCountedOverLongStretches)
{
    const auto restore = qScopeGuard([] { SetSearchWideVectors(true); });
    const std::vector<int> hitLines = {1, 4000, 9000};
    for (const bool loneCR : {false, true}) {
        QString text;
        for (int line = 1; line <= 9000; ++line) {
            const bool hit = std::find(hitLines.begin(), hitLines.end(), line) != hitLines.end();
            text += (hit ? QStringLiteral("foo %1") : QStringLiteral("l%1")).arg(line);
            text += loneCR && line == 6000 ? u'\r' : u'\n';
        }
        QByteArray utf16BE("\xFE\xFF", 2);
        for (const QChar c : text)
            utf16BE.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        for (const auto& [name, bytes] : {std::pair("long8.txt", text.toUtf8()), {"long16le.txt", Utf16LE(text)},
                                          {"long16be.txt", utf16BE}}) {
            Write(dir.path() + u'/' + QLatin1String(name), bytes);
            TSearchJob job = Job("foo", QLatin1String(name));
            job.Folder = dir.path();
            for (const bool wide : {true, false})
                for (const qsizetype block : {0, 64}) {
                    SetSearchWideVectors(wide);
                    std::vector<int> lines;
                    for (const TSearchResults& hit : RunSearch(job, nullptr, block))
                        lines.push_back(int(hit.Line));
                    EXPECT_EQ(lines, hitLines) << name << (loneCR ? " with a lone CR" : "") << ", blocks of " << block
                                               << (wide ? "" : ", 16 bytes at a time");
                }
        }
    }
}

// The form of a file without a mark matters only to a hit's line beyond
// ASCII: after a first hit on a line of ASCII, a later one with "é" reads
// right in UTF-8 and in ANSI text, also in a later block than the first.
TEST_F(SearchInFilesTest, ALaterLineBeyondAsciiReadsInTheFilesForm)
{
    QByteArray head = "foo first\n";
    for (int i = 0; i < 500; ++i)
        head += "plain line\n";
    Write(dir.path() + "/later8.txt", head + "caf\xC3\xA9 foo\n");
    Write(dir.path() + "/laterAnsi.txt", head + "caf\xE9 foo\n");
    for (const char* name : {"later8.txt", "laterAnsi.txt"})
        for (const qsizetype block : {0, 64}) {
            QStringList lines;
            for (const THit& hit : Run(Job("foo", QLatin1String(name)), block))
                lines << hit.Line;
            EXPECT_EQ(lines, QStringList({"foo first", u"caf\u00E9 foo"_qs})) << name << ", blocks of " << block;
        }
}

TEST_F(SearchInFilesTest, LongLineKeepsAWindowAboutTheHit)
{
    const QByteArray pad(50000, 'x');
    Write(dir.path() + "/long.txt", pad + " needle " + pad);
    const std::vector<THit> hits = Run(Job("needle", "long.txt"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Offset, 50001);
    EXPECT_LT(hits[0].Line.size(), 2 * kHitLineContext + 16);
    EXPECT_TRUE(hits[0].Line.contains(" needle "));
    EXPECT_TRUE(hits[0].Line.startsWith(QChar(0x2026)) && hits[0].Line.endsWith(QChar(0x2026)));
}

// Files searched at once hand their hits over as one thread would: file by
// file in the walk's order, a large file's hits in order across its blocks,
// each file's first marked; a hit limit cuts at the same place, and so do
// the bounds that keep threads from running far ahead.
TEST(SearchInFilesPool, ManyThreadsGiveWhatOneGives)
{
    QTemporaryDir tree;
    for (int i = 0; i < 300; ++i) {
        QByteArray text;
        const int lines = i % 37 == 0 ? 3000 : i % 5; // some files of many blocks, some without hits
        for (int line = 0; line < lines; ++line)
            text += QByteArray("line ") + QByteArray::number(line) + (line % 3 == i % 3 ? " foo\n" : " bar\n");
        const QString folder = tree.path() + QStringLiteral("/d%1").arg(i % 4);
        QDir().mkpath(folder);
        Write(folder + QStringLiteral("/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), text);
    }
    TSearchJob job;
    job.Folder = tree.path();
    job.SearchText = QStringLiteral("foo");
    job.Recursive = true;
    const auto key = [](const std::vector<TSearchResults>& hits) {
        std::vector<std::tuple<QString, int64_t, int, QString>> list;
        for (const TSearchResults& hit : hits)
            list.emplace_back(hit.FileName, hit.Offset, hit.FirstOfFile, hit.LineText);
        return list;
    };
    job.Threads = 1;
    const auto one = key(RunSearch(job, nullptr, 4096));
    ASSERT_GT(one.size(), 6000u);
    for (int threads : {2, 8}) {
        job.Threads = threads;
        EXPECT_EQ(key(RunSearch(job, nullptr, 4096)), one) << threads << " threads";
        TRunThread run(job);
        run.SetBlockSize(4096);
        run.SetHitLimit(5000);
        run.start();
        run.wait();
        EXPECT_TRUE(run.LimitReached());
        const auto limited = key(run.TakeHits());
        EXPECT_EQ(limited, decltype(one)(one.begin(), one.begin() + 5000)) << threads << " threads, limited";
    }
    // Threads held back over and over by the bounds on the files taken ahead
    // and the hits kept before their turn, taking files two at a time.
    job.Pool = {3, 40, 2};
    for (int threads : {2, 8}) {
        job.Threads = threads;
        EXPECT_EQ(key(RunSearch(job, nullptr, 4096)), one) << threads << " threads, small bounds";
    }
}

// Complex expressions read files in windows, with no bound on a file's size:
// small windows give what one window gives, in every encoding, and the hits
// of a UTF-16 file lie on its units.
TEST(SearchInFilesComplex, FilesAreReadInWindows)
{
    QTemporaryDir tree;
    QString text;
    for (int i = 0; i < 300; ++i)
        text += i % 9 == 0 ? u"alpha caf\u00e9 "_qs : i % 10 == 0 ? u"beta \U0001F600 "_qs : u"w "_qs;
    // A high surrogate without its low one, before a letter beyond ASCII.
    text.insert(text.indexOf(u"beta"), QString(QChar(0xD800)) + QChar(0x20AC));
    text += u"omega\n"_qs;
    Write(tree.path() + "/utf8.txt", text.toUtf8());
    Write(tree.path() + "/utf16.txt", Utf16LE(text));
    Write(tree.path() + "/ansi.txt", text.left(text.indexOf(QChar(0xD83D))).toLatin1());
    TSearchJob job;
    job.Folder = tree.path();
    job.Complex = true;
    for (const char* expression : {"alpha NEAR beta", "(alpha AND omega) OR caf*", "beta AND NOT zeta"}) {
        job.SearchText = QString::fromUtf8(expression);
        const auto list = [&](qsizetype block) {
            std::vector<std::pair<QString, int64_t>> hits;
            for (const TSearchResults& hit : RunSearch(job, nullptr, block))
                hits.emplace_back(QFileInfo(hit.FileName).fileName() + u' ' + hit.LineText.left(12), hit.Offset);
            return hits;
        };
        const auto whole = list(0);
        EXPECT_FALSE(whole.empty()) << expression;
        for (qsizetype block : {64, 5}) {
            const auto small = list(block);
            EXPECT_EQ(small.size(), whole.size()) << expression << ", blocks of " << block;
            for (size_t i = 0; i < std::min(small.size(), whole.size()); ++i)
                if (small[i] != whole[i]) {
                    ADD_FAILURE() << expression << ", blocks of " << block << ": hit " << i << " "
                                  << small[i].first.toStdString() << " at " << small[i].second
                                  << ", whole: " << whole[i].first.toStdString() << " at " << whole[i].second;
                    break;
                }
        }
    }
    job.SearchText = QStringLiteral("omega");
    const std::vector<TSearchResults> omega = RunSearch(job, nullptr, 64);
    const auto inUtf16 = std::find_if(omega.begin(), omega.end(),
                                      [](const TSearchResults& hit) { return hit.FileName.endsWith("utf16.txt"); });
    ASSERT_NE(inUtf16, omega.end());
    EXPECT_EQ(inUtf16->Offset, 2 + 2 * text.indexOf(u"omega"));
}

TEST_F(SearchInFilesTest, CancelStopsTheRunAndKeepsWhatWasFound)
{
    std::atomic<bool> cancel{true};
    TSearchJob job = Job("foo", "*");
    job.Folder = dir.path();
    EXPECT_TRUE(RunSearch(job, &cancel).empty());

    // Cancelled after the first file: its hits stay, complete.
    TRunThread run(job);
    run.start();
    run.wait();
    const std::vector<TSearchResults> all = run.TakeHits();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(run.Progress().Count, int(all.size()));
    EXPECT_TRUE(run.TakeHits().empty());
}

} // namespace
