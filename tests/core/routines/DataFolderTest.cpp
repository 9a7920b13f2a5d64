#include "core/routines/DataFolder.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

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

TEST_F(DataFolder, TheShippedFilesLiveBesideTheProgram)
{
    qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(Folders().Path(u"prog"_qs)));
    EXPECT_EQ(DataSeedFolder(), Folders().Path(u"prog/data/"_qs));
    qunsetenv("ORVANTA_PROGRAM_DIR");
}
