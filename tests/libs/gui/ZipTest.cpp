// Zip packaging through the dialog library's object, on temporary files; every
// archive is read back and checked by the system's unzip.

#include "support/FileSizeLimit.h"
#include "support/TempFolders.h"

#include "libs/gui/GUIIntfU.h"
#include "libs/gui/ZipWriterU.h"
#include "platform/com/ComError.h"
#include "platform/com/ComVariant.h"
#include "platform/posix/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

struct TUnzip
{
    int ExitCode = -1;
    QStringList Lines;
};

TUnzip RunUnzip(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), args);
    process.waitForFinished(10000);
    TUnzip result;
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return result;
}

// The entry names, or {"<bad>"} when the archive does not test clean.
QStringList Entries(const QString& archive)
{
    // unzip reports an archive without entries as a warning (exit 1): it
    // must then be exactly the 22-byte end record.
    QFile file(archive);
    if (file.open(QIODevice::ReadOnly) && file.size() == 22) {
        const QByteArray data = file.readAll();
        return data == QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') ? QStringList{} : QStringList{"<bad>"};
    }
    if (RunUnzip({QStringLiteral("-tq"), archive}).ExitCode != 0)
        return {QStringLiteral("<bad>")};
    const TUnzip listing = RunUnzip({QStringLiteral("-Z1"), archive});
    QStringList names = listing.Lines;
    names.sort();
    return names;
}

} // namespace

class ZipTest : public TempFoldersTest
{
protected:
    ZipTest()
    {
        Write(QStringLiteral("a/one.txt"), "one");
        Write(QStringLiteral("b/two.txt"), "two two");
        Write(QStringLiteral("b/.hidden.txt"), "dot");
        Write(QStringLiteral("b/sub/three.txt"), "three");
        Write(QStringLiteral("b/four.log"), "four");
        Write(QStringLiteral("b/f\u00fcnf.txt"), "five");
    }

    void Write(const QString& name, const QByteArray& data)
    {
        const QString path = Folders().Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QString P(const QString& name) const { return Folders().Path(name); }
    // A path as it is stored without strip: without its leading "/".
    QString Stored(const QString& name) const { return P(name).mid(1); }

    bool Start(const QString& archive, bool strip)
    {
        TBstr name(archive);
        int32_t value = 0;
        const HRESULT hr = m_gui->Zip_Start(name.InOut(), strip ? -1 : 0, &value);
        EXPECT_EQ(name.ToQString(), archive);
        return SUCCEEDED(hr) && value == -1;
    }
    HRESULT Add(const QString& text, int32_t* value) { return m_gui->Zip_Add(TBstr(text).Get(), value); }
    bool Add(const QString& text)
    {
        int32_t value = 0;
        return SUCCEEDED(Add(text, &value)) && value == -1;
    }
    bool End()
    {
        int32_t value = 0;
        return SUCCEEDED(m_gui->Zip_End(&value)) && value == -1;
    }

    ComPtr<ICoGUI> m_gui{new TCoGUI};
};

TEST_F(ZipTest, AddTable)
{
    struct Case
    {
        const char* what;
        bool strip;
        QStringList adds; // one Zip_Add each
        bool addResult; // of the last Zip_Add
        QStringList entries;
    };
    const QString one = P("a/one.txt"), two = P("b/two.txt");
    const Case cases[] = {
        {"strip", true, {one + u',' + two}, true, {"one.txt", "two.txt"}},
        {"no strip", false, {one + u' ' + two}, true, {Stored("a/one.txt"), Stored("b/two.txt")}},
        {"a name already in", true, {one, P("x/../a/one.txt")}, true, {"one.txt"}},
        {"second of three missing", true, {one + u',' + P("b/none.txt") + u',' + two}, false, {"one.txt"}},
        {"a folder is no file", true, {P("b/sub")}, false, {}},
        {"mask beside a dot-file and a sub-folder", true, {P("b/*.txt")}, true, {"f\u00fcnf.txt", "two.txt"}},
        {"mask with ?", false, {P("b/f?ur.*")}, true, {Stored("b/four.log")}},
        {"mask without match", true, {P("b/*.none")}, true, {}},
        {"mask *.* takes the names without a dot too", true, {P("m/*.*")}, true, {"Makefile", "x.c"}},
        {"quoted name with a blank", true, {u'"' + P("c d/e f.txt") + u'"'}, true, {"e f.txt"}},
        {"no entry", true, {}, true, {}},
    };
    Write(QStringLiteral("c d/e f.txt"), "blank");
    Write(QStringLiteral("m/Makefile"), "all:");
    Write(QStringLiteral("m/x.c"), "int x;");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = P(QStringLiteral("out%1.zip").arg(n++));
        ASSERT_TRUE(Start(archive, c.strip));
        bool result = true;
        for (const QString& add : c.adds)
            result = Add(add);
        EXPECT_EQ(result, c.addResult);
        EXPECT_TRUE(End());
        ASSERT_TRUE(QFile::exists(archive));
        EXPECT_EQ(Entries(archive), c.entries);
    }
}

TEST_F(ZipTest, ReopenedArchiveKeepsItsEntriesAndSkipsThem)
{
    const QString archive = P("re.zip");
    ASSERT_TRUE(Start(archive, true));
    ASSERT_TRUE(Add(P("a/one.txt")));
    ASSERT_TRUE(End());
    Write(QStringLiteral("a/one.txt"), "changed");
    ASSERT_TRUE(Start(archive, true));
    EXPECT_TRUE(Add(P("a/one.txt") + u',' + P("b/two.txt")));
    EXPECT_TRUE(End());
    EXPECT_EQ(Entries(archive), (QStringList{"one.txt", "two.txt"}));
    // A mask over the archive's own folder leaves the archive out.
    QFile::copy(archive, P("b/self.txt.zip"));
    ASSERT_TRUE(Start(P("b/self.txt.zip"), true));
    EXPECT_TRUE(Add(P("b/*")));
    EXPECT_TRUE(End());
    EXPECT_EQ(Entries(P("b/self.txt.zip")), (QStringList{"four.log", "f\u00fcnf.txt", "one.txt", "two.txt"}));
    const TUnzip content = RunUnzip({QStringLiteral("-p"), archive, QStringLiteral("one.txt")});
    EXPECT_EQ(content.Lines, QStringList{"one"});
}

// A disk without room for the archive: the old one stays byte for byte, and
// the end fails with the system's reason. The new archive is written in many
// parts, and the room runs out past several of them.
TEST_F(ZipTest, AnArchiveTheDiskHasNoRoomForKeepsTheOldOneAndSaysWhy)
{
    const QString archive = P("full.zip");
    ASSERT_TRUE(Start(archive, true));
    ASSERT_TRUE(Add(P("a/one.txt")));
    ASSERT_TRUE(End());
    const QByteArray old = ReadTestFile(archive);
    QByteArray noise(256 * 1024, '\0');
    for (char& c : noise)
        c = char(QRandomGenerator::global()->generate());
    Write(QStringLiteral("noise.bin"), noise);
    const QString answer = RunWithFileSizeLimit(old.size() + 64 * 1024, [&]() -> QString {
        if (!Start(archive, true) || !Add(P("noise.bin")))
            return QStringLiteral("not started");
        int32_t value = 7;
        const HRESULT hr = m_gui->Zip_End(&value);
        QString message;
        ComTakeErrorInfo(hr, &message);
        return QStringLiteral("%1 %2 %3").arg(SUCCEEDED(hr) ? "ended" : "failed").arg(value).arg(message);
    });
    EXPECT_TRUE(answer.startsWith(QStringLiteral("failed 0 The archive could not be written: ")))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(SystemErrorText(EFBIG))) << answer.toStdString();
    EXPECT_EQ(ReadTestFile(archive), old);
    EXPECT_EQ(QDir(Folders().Root()).entryList({"full.zip*"}, QDir::Files | QDir::Hidden), QStringList{"full.zip"});
}

TEST_F(ZipTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    QDir::setCurrent(P("b"));
    const QString archive = P("esc.zip");
    ASSERT_TRUE(Start(archive, false));
    // Refused as a whole: the good name before the bad one is not added either.
    EXPECT_FALSE(Add(QStringLiteral("two.txt,../a/one.txt")));
    EXPECT_TRUE(Add(QStringLiteral("sub/../two.txt")));
    EXPECT_TRUE(End());
    EXPECT_EQ(Entries(archive), QStringList{"two.txt"});

    EXPECT_EQ(TZipWriter::EntryName(QStringLiteral("/x/../y"), false), QStringLiteral("y"));
    EXPECT_EQ(TZipWriter::EntryName(QStringLiteral("/x/../../y"), false), QString());
    EXPECT_EQ(TZipWriter::EntryName(QStringLiteral("a/../../y"), false), QString());
    EXPECT_EQ(TZipWriter::EntryName(QStringLiteral("//srv/y"), false), QStringLiteral("srv/y"));
    EXPECT_EQ(TZipWriter::EntryName(QStringLiteral("../y"), true), QStringLiteral("y"));
}

TEST_F(ZipTest, ErrorsAndOrder)
{
    int32_t value = 7;
    // Add or End without Start.
    EXPECT_TRUE(FAILED(Add(P("a/one.txt"), &value)));
    EXPECT_TRUE(FAILED(m_gui->Zip_End(&value)));

    // An existing file that is not an archive: error, file untouched, no writer left.
    const QString text = P("not.zip");
    Write(QStringLiteral("not.zip"), "plain text, not an archive");
    TBstr name(text);
    EXPECT_TRUE(FAILED(m_gui->Zip_Start(name.InOut(), -1, &value)));
    EXPECT_EQ(value, 0);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("plain text, not an archive"));
    EXPECT_TRUE(FAILED(Add(P("a/one.txt"), &value)));
    EXPECT_TRUE(FAILED(m_gui->Zip_End(&value)));

    // A second start drops the first archive unwritten; End closes the writer.
    ASSERT_TRUE(Start(P("first.zip"), true));
    ASSERT_TRUE(Add(P("a/one.txt")));
    ASSERT_TRUE(Start(P("second.zip"), true));
    ASSERT_TRUE(Add(P("b/two.txt")));
    EXPECT_TRUE(End());
    EXPECT_FALSE(QFile::exists(P("first.zip")));
    EXPECT_EQ(Entries(P("second.zip")), QStringList{"two.txt"});
    EXPECT_TRUE(FAILED(m_gui->Zip_End(&value)));

    // A file gone before the archive is written makes End false, and the writer is gone.
    ASSERT_TRUE(Start(P("gone.zip"), true));
    ASSERT_TRUE(Add(P("b/four.log")));
    ASSERT_TRUE(QFile::remove(P("b/four.log")));
    EXPECT_FALSE(End());
    EXPECT_TRUE(FAILED(m_gui->Zip_End(&value)));
}

TEST(ZipMask, Matching)
{
    struct Case
    {
        const char* name;
        const char* mask;
        bool match;
    } const cases[] = {
        {"a.txt", "*.txt", true}, {"a.txt", "*.TXT", false}, {"a.txt.bak", "*.txt", false},
        {"abc", "a?c", true},     {"ac", "a?c", false},      {"x", "*", true},
        {"a.b.c", "*.c", true},   {"[a].txt", "[a].*", true}, {"abc", "*b*", true},
        // A "*" or "?" in a name is a character like any other.
        {"*notes.txt", "*.txt", true}, {"a*b.txt", "a*.txt", true}, {"?", "*", true}, {"*x", "?x", true},
        {"*x", "*.txt", false},
        // "*.*" is every file, as a file filter means it.
        {"Makefile", "*.*", true}, {"a.b", "*.*", true}, {".x", "*.*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZipWriter::MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " " << c.mask;
}
