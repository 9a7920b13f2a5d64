#include "platform/posix/WholeFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class WholeFileTest : public TempFoldersTest
{
protected:
    QString Path(const QString& name) const { return Folders().Path(name); }
    // What the folder holds besides the file: a temporary file left over.
    QStringList Others(const QString& name) const
    {
        QStringList names = QDir(Folders().Root()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(name);
        return names;
    }
    static mode_t ModeOf(const QString& path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

QByteArray Bytes(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

QString WholeFileTestAnswer(bool written, const QString& reason)
{
    return written ? QStringLiteral("written") : QStringLiteral("failed: ") + reason;
}

} // namespace

// A write the disk has no room for, at any point of the file, leaves the old
// file byte for byte, no temporary file, and says why; the small ones are
// the writes a buffer keeps back until the end.
TEST_F(WholeFileTest, AWriteThatRunsOutOfRoomLeavesTheOldFileAndSaysWhy)
{
    struct TCase
    {
        const char* Name;
        qint64 Limit;
        qsizetype Size;
        qsizetype Part; // 0: in one write
    };
    const TCase cases[] = {
        {"no room at all", 0, 100, 0},
        {"a small file, short by a byte", 604, 605, 0},
        {"past a part boundary twice", 10000, 4096 * 4, 4096},
        {"a large file", 64 * 1024, 1 << 20, 0},
    };
    const QByteArray old = Bytes(600, 'o');
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = WriteTestFile(Path(QStringLiteral("notes.txt")), old);
        const QString answer = RunWithFileSizeLimit(c.Limit, [&]() -> QString {
            const QByteArray bytes = Bytes(c.Size, 'n');
            if (c.Part == 0) {
                QString reason;
                return WholeFileTestAnswer(WriteWholeFile(target, bytes, &reason), reason);
            }
            TWholeFile file(target);
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("not opened: ") + file.Reason();
            int parts = 0;
            for (qsizetype at = 0; at < bytes.size(); at += c.Part, ++parts)
                if (file.write(bytes.constData() + at, c.Part) != c.Part)
                    break;
            const bool committed = file.Commit();
            return WholeFileTestAnswer(committed, file.Reason()) + QStringLiteral(" after %1 parts").arg(parts);
        });
        EXPECT_TRUE(answer.startsWith(QStringLiteral("failed: ") + SystemErrorText(EFBIG))) << answer.toStdString();
        EXPECT_EQ(ReadTestFile(target), old);
        EXPECT_EQ(Others(QStringLiteral("notes.txt")), QStringList());
    }
}

// The same writes with room enough replace the file whole.
TEST_F(WholeFileTest, AWriteWithRoomReplacesTheFile)
{
    const QString target = WriteTestFile(Path(QStringLiteral("notes.txt")), "old");
    const QString answer = RunWithFileSizeLimit(20000, [&]() -> QString {
        TWholeFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return file.Reason();
        for (int part = 0; part < 4; ++part)
            file.write(Bytes(4096, char('a' + part)));
        // A part written again where it was, as an archive fills in a header.
        file.seek(4096);
        file.write("B");
        return WholeFileTestAnswer(file.Commit(), file.Reason());
    });
    EXPECT_EQ(answer, QStringLiteral("written"));
    EXPECT_EQ(ReadTestFile(target), QByteArray(Bytes(4096, 'a') + "B" + Bytes(4095, 'b') + Bytes(4096, 'c') + Bytes(4096, 'd')));
    EXPECT_EQ(Others(QStringLiteral("notes.txt")), QStringList());
}

// Dropped before its commit, the file being written leaves no trace.
TEST_F(WholeFileTest, AWriteNotCommittedLeavesTheOldFile)
{
    const QString target = WriteTestFile(Path(QStringLiteral("notes.txt")), "old");
    {
        TWholeFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new text");
    }
    {
        TWholeFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new text");
        file.close();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(ReadTestFile(target), QByteArray("old"));
    EXPECT_EQ(Others(QStringLiteral("notes.txt")), QStringList());
}

// The new file keeps the mode of the one it replaces, or takes the one asked
// for; a symbolic link is written through, unless asked otherwise; a name
// taken is kept when no replacing is wanted; a folder is not replaced.
TEST_F(WholeFileTest, ModesLinksAndNamesTaken)
{
    const QString kept = WriteTestFile(Path(QStringLiteral("kept.txt")), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(WriteWholeFile(kept, "new"));
    EXPECT_EQ(ModeOf(kept), mode_t(0640));
    EXPECT_EQ(ReadTestFile(kept), QByteArray("new"));

    const QString forced = Path(QStringLiteral("forced.txt"));
    ASSERT_TRUE(WriteWholeFile(forced, "x", nullptr, {.Mode = 0600}));
    EXPECT_EQ(ModeOf(forced), mode_t(0600));

    const QString fresh = Path(QStringLiteral("fresh.txt"));
    const mode_t mask = ::umask(0022);
    ::umask(mask);
    ASSERT_TRUE(WriteWholeFile(fresh, "x"));
    EXPECT_EQ(ModeOf(fresh), mode_t(0666 & ~mask));

    const QString link = Path(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(kept, link));
    ASSERT_TRUE(WriteWholeFile(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadTestFile(kept), QByteArray("through the link"));
    ASSERT_TRUE(WriteWholeFile(link, "in place of the link", nullptr, {.ThroughSymlinks = false}));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadTestFile(kept), QByteArray("through the link"));

    QString reason;
    EXPECT_FALSE(WriteWholeFile(kept, "other", &reason, {.NoReplace = true}));
    EXPECT_EQ(reason, SystemErrorText(EEXIST));
    EXPECT_EQ(ReadTestFile(kept), QByteArray("through the link"));
    const QString made = Path(QStringLiteral("made.txt"));
    EXPECT_TRUE(WriteWholeFile(made, "new", nullptr, {.NoReplace = true}));
    EXPECT_EQ(ReadTestFile(made), QByteArray("new"));

    ASSERT_TRUE(QDir(Folders().Root()).mkdir(QStringLiteral("folder")));
    EXPECT_FALSE(WriteWholeFile(Path(QStringLiteral("folder")), "x", &reason));
    EXPECT_EQ(reason, SystemErrorText(EISDIR));
    EXPECT_FALSE(WriteWholeFile(Path(QStringLiteral("missing/file.txt")), "x", &reason));
    EXPECT_EQ(reason, SystemErrorText(ENOENT));

    QStringList left = QDir(Folders().Root()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(QStringLiteral(".tmp-")), QStringList());
}
