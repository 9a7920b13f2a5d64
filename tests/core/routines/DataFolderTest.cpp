#include "core/routines/DataFolder.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <unistd.h>

namespace {

const QString kSeed = QString::fromUtf8(OV_SOURCE_DIR) + u"/data/"_qs;

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// Every file below a folder, relative to it, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

class DataFolder : public TempFoldersTest
{
protected:
    QString Fresh() const { return Folders().Path(u"fresh/Orvanta/"_qs); }
};

} // namespace

TEST_F(DataFolder, AFreshFolderGetsEverySubFolderAndEveryShippedFile)
{
    const QStringList shipped = FilesBelow(kSeed);
    ASSERT_TRUE(shipped.contains(u"SyntaxDocs/Template.xml"_qs));
    ASSERT_TRUE(shipped.contains(u"SyntaxDocs/C++_Syntax.xml"_qs));
    ASSERT_TRUE(shipped.contains(u"Templates/HTMLColors.csv"_qs));
    ASSERT_TRUE(shipped.contains(u"Licence Agreement.txt"_qs));
    ASSERT_TRUE(shipped.contains(u"HelpFiles/index.html"_qs));

    const TSeedReport report = SeedDataFolder(Fresh(), kSeed);
    EXPECT_TRUE(report.Ok) << qPrintable(report.Message);
    EXPECT_TRUE(report.Message.isEmpty());
    EXPECT_EQ(report.Copied, shipped);
    for (const QString& sub : DataSubFolders())
        EXPECT_TRUE(QDir(Fresh() + sub).exists()) << qPrintable(sub);
    EXPECT_EQ(FilesBelow(Fresh()), shipped); // no temporary file left behind
    for (const QString& file : shipped)
        EXPECT_EQ(ReadFileBytes(Fresh() + file), ReadFileBytes(kSeed + file)) << qPrintable(file);

    // The next start finds a used folder and copies nothing.
    EXPECT_TRUE(SeedDataFolder(Fresh(), kSeed).Copied.isEmpty());
}

TEST_F(DataFolder, AUsersFilesAreNeverReplaced)
{
    const QString data = Folders().DataDir();
    QDir().mkpath(data + u"SyntaxDocs"_qs);
    WriteAll(data + u"SyntaxDocs/C++_Syntax.xml"_qs, "my own definition");

    // A folder in use gets its sub-folders but no files at start-up...
    TSeedReport report = SeedDataFolder(data, kSeed);
    EXPECT_TRUE(report.Ok);
    EXPECT_TRUE(report.Copied.isEmpty());
    EXPECT_TRUE(QDir(data + u"Macros"_qs).exists());

    // ...and only the missing ones when they are asked for.
    report = SeedDataFolder(data, kSeed, TSeedMode::MissingFiles);
    EXPECT_TRUE(report.Ok);
    EXPECT_FALSE(report.Copied.contains(u"SyntaxDocs/C++_Syntax.xml"_qs));
    EXPECT_TRUE(report.Copied.contains(u"SyntaxDocs/Template.xml"_qs));
    EXPECT_EQ(ReadFileBytes(data + u"SyntaxDocs/C++_Syntax.xml"_qs), QByteArray("my own definition"));
}

TEST_F(DataFolder, AnUnusableFolderGivesAMessageAndChangesNothing)
{
    // The data folder's name is taken by a file.
    const QString blocked = Folders().Path(u"blocked"_qs);
    WriteAll(blocked, "not a folder");
    TSeedReport report = SeedDataFolder(blocked, kSeed);
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.Message, u"The data folder "_qs + blocked +
                                  u" cannot be created or is not a folder. Nothing in it was changed."_qs);
    EXPECT_EQ(ReadFileBytes(blocked), QByteArray("not a folder"));

    // One sub-folder is taken by a file: the rest is seeded, the file stays.
    const QString data = Fresh();
    QDir().mkpath(data);
    WriteAll(data + u"SyntaxDocs"_qs, "in the way");
    report = SeedDataFolder(data, kSeed, TSeedMode::MissingFiles);
    EXPECT_FALSE(report.Ok);
    EXPECT_TRUE(report.Message.contains(u"SyntaxDocs/"_qs)) << qPrintable(report.Message);
    EXPECT_TRUE(report.Message.endsWith(u"Files already there were left as they were."_qs));
    EXPECT_EQ(ReadFileBytes(data + u"SyntaxDocs"_qs), QByteArray("in the way"));
    EXPECT_TRUE(report.Copied.contains(u"Templates/HTMLColors.csv"_qs));

    // Without the shipped files the folder is still made, and the user told.
    report = SeedDataFolder(Folders().Path(u"other"_qs), Folders().Path(u"no-such-seed"_qs));
    EXPECT_FALSE(report.Ok);
    EXPECT_TRUE(report.Message.startsWith(u"The program's own data files were not found in "_qs));
    EXPECT_TRUE(QDir(Folders().Path(u"other/SyntaxDocs"_qs)).exists());
}

TEST_F(DataFolder, AnUntouchedFileOfAnEarlierReleaseIsRenewed)
{
    const QString seed = Folders().Path(u"seed/"_qs);
    const QString data = Folders().DataDir();
    for (const QString& folder : {seed, data})
        QDir().mkpath(folder + u"SyntaxDocs"_qs);
    for (const char* name : {"A", "B", "C", "D"})
        WriteAll(seed + u"SyntaxDocs/"_qs + QString::fromLatin1(name) + u".xml"_qs, QByteArray("new ") + name);
    const QByteArray oldA = "old A";
    const QByteArray oldB = "old B";
    const QByteArray oldC = "old C";
    const auto digest = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    const QByteArray digestA = digest(oldA);
    const QByteArray digestB = digest(oldB);
    const QByteArray digestC = digest(oldC);
    const QByteArray digestD = digest("old D");
    const std::vector<TEarlierShippedFile> earlier = {
        {"SyntaxDocs/A.xml", "0000000000000000000000000000000000000000000000000000000000000000"},
        {"SyntaxDocs/A.xml", digestA.constData()}, // a second earlier release
        {"SyntaxDocs/B.xml", digestB.constData()},
        {"SyntaxDocs/C.xml", digestC.constData()},
        {"SyntaxDocs/D.xml", digestD.constData()},
    };
    // A as shipped, kept private; B edited by its user; C a link to a file
    // as shipped; D not there.
    WriteAll(data + u"SyntaxDocs/A.xml"_qs, oldA);
    QFile::setPermissions(data + u"SyntaxDocs/A.xml"_qs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteAll(data + u"SyntaxDocs/B.xml"_qs, oldB + " and mine");
    WriteAll(Folders().Path(u"elsewhere.xml"_qs), oldC);
    ASSERT_TRUE(QFile::link(Folders().Path(u"elsewhere.xml"_qs), data + u"SyntaxDocs/C.xml"_qs));
    const QStringList before = FilesBelow(data);

    TSeedReport report = SeedDataFolder(data, seed, TSeedMode::FreshOnly, earlier);
    EXPECT_TRUE(report.Ok) << qPrintable(report.Message);
    EXPECT_EQ(report.Renewed, QStringList{u"SyntaxDocs/A.xml"_qs});
    EXPECT_TRUE(report.Copied.isEmpty());
    EXPECT_EQ(ReadFileBytes(data + u"SyntaxDocs/A.xml"_qs), QByteArray("new A"));
    EXPECT_EQ(QFile::permissions(data + u"SyntaxDocs/A.xml"_qs), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(ReadFileBytes(data + u"SyntaxDocs/B.xml"_qs), oldB + " and mine");
    EXPECT_TRUE(QFileInfo(data + u"SyntaxDocs/C.xml"_qs).isSymLink());
    EXPECT_EQ(ReadFileBytes(Folders().Path(u"elsewhere.xml"_qs)), oldC);
    EXPECT_EQ(FilesBelow(data), before); // D not made, no temporary file left
    // Once renewed it is this release's file: the next start leaves it.
    EXPECT_TRUE(SeedDataFolder(data, seed, TSeedMode::FreshOnly, earlier).Renewed.isEmpty());

    // A file that cannot be put in place is told, and stays as it was.
    WriteAll(data + u"SyntaxDocs/B.xml"_qs, oldB);
    QFile::setPermissions(data + u"SyntaxDocs"_qs, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    report = SeedDataFolder(data, seed, TSeedMode::FreshOnly, earlier);
    QFile::setPermissions(data + u"SyntaxDocs"_qs,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_FALSE(report.Ok);
        EXPECT_TRUE(report.Message.contains(u"SyntaxDocs/B.xml ("_qs)) << qPrintable(report.Message);
        EXPECT_EQ(ReadFileBytes(data + u"SyntaxDocs/B.xml"_qs), oldB);
    }
}

// The earlier files are the shipped ones as they were before their comment
// sections got a context number of their own.
TEST_F(DataFolder, TheEarlierFilesAreTheShippedOnesAsTheyWere)
{
    ASSERT_FALSE(EarlierShippedFiles().empty());
    for (const TEarlierShippedFile& file : EarlierShippedFiles()) {
        const QString path = QString::fromUtf8(file.Path);
        const QByteArray now = ReadFileBytes(kSeed + path);
        ASSERT_FALSE(now.isEmpty()) << file.Path;
        QByteArray then = now;
        then.replace("ItemName=\"Comments\" ContextID=\"3\"", "ItemName=\"Comments\" ContextID=\"1\"");
        EXPECT_TRUE(then != now) << file.Path;
        EXPECT_EQ(QCryptographicHash::hash(then, QCryptographicHash::Sha256).toHex(), QByteArray(file.Sha256))
            << file.Path;
    }
}

TEST_F(DataFolder, TheShippedFilesLiveBesideTheProgram)
{
    qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(Folders().Path(u"prog"_qs)));
    EXPECT_EQ(DataSeedFolder(), Folders().Path(u"prog/data/"_qs));
    qunsetenv("ORVANTA_PROGRAM_DIR");
}
