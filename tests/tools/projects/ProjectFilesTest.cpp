// The project file formats: the own format byte for byte and back, and the
// C++ project format's filters, on small fixtures.

#include "support/TempFolders.h"
#include "tools/projects/ProjectClassU.h"
#include "tools/projects/ProjectIntf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes the bytes untouched, so a test decides on marks and encodings itself. The file is closed
// when the QFile goes out of scope, and the caller can read it right after. A failed ASSERT leaves
// only this helper; the calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds UTF-16 by hand with the low byte first, whatever the machine's own order: "A" (U+0041)
// becomes 41 00. A character beyond U+FFFF is two QChars and so gives four bytes.
QByteArray Utf16Le(const QString& text, bool bom = true)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

TEST(OwnProjectFile, IsWrittenAsOneUtf16LineWithMarkAndCrLf)
{
    const QByteArray bytes = ProjectFileBytes({QStringLiteral("/src/a.pas"), QStringLiteral("/a&b/x.txt")});
    // Two bytes of mark and four of line end are the least a file can have; the slices below rely
    // on that.
    ASSERT_GE(bytes.size(), 6);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // The length has to be given, because a literal read up to its first zero byte would end after
    // 0D.
    EXPECT_EQ(bytes.right(4), QByteArray("\x0D\x00\x0A\x00", 4));
    // Skips the two bytes of the mark and halves the rest to get from bytes to UTF-16 units.
    // Reading them in place as QChar presumes a little-endian machine.
    const QString text = QString(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text, QStringLiteral("<Project><Files Count=\"2\"><File Path=\"/src/a.pas\"/>"
                                   "<File Path=\"/a&amp;b/x.txt\"/></Files></Project>\r\n"));
}

TEST(OwnProjectFile, RoundTripsPathsAndEmptyProjects)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.ovp"));
    // The paths carry the characters that XML treats specially in an attribute: "&", both quotes,
    // "<" and ">". Each must be escaped on writing and come back as itself.
    const QStringList paths = {JoinProjectPath(QStringLiteral("/src/"), QStringLiteral("a.pas")),
                               QStringLiteral("/a&b/x.txt"), QStringLiteral("/q/\"<odd>'.txt")};
    EXPECT_EQ(paths[0], QStringLiteral("/src/a.pas"));
    WriteProjectFile(file, paths);
    TProjectClass project;
    project.LoadFromFile(file, false);
    EXPECT_EQ(project.ProjectKind, 5);
    EXPECT_EQ(project.Files(), paths);
    // A folder keeps its closing separator, and FolderList and NameList run in parallel: entry i
    // of both makes up path i.
    EXPECT_EQ(project.FolderList[0], QStringLiteral("/src/"));
    EXPECT_EQ(project.NameList[1], QStringLiteral("x.txt"));

    // The same file is written over with an empty list. A count of 0 is a valid project, so
    // loading it leaves empty lists and raises no error.
    WriteProjectFile(file, {});
    TProjectClass empty;
    empty.LoadFromFile(file, false);
    EXPECT_TRUE(empty.FolderList.isEmpty());
    EXPECT_TRUE(empty.NameList.isEmpty());
}

TEST(OwnProjectFile, JoinsNeverDoubleASeparator)
{
    // The separator follows the folder's own style: a folder with backslashes gets a backslash,
    // others get "/". Several at the end shrink to one ("/src//" gives "/src/a.pas"). An empty
    // folder adds nothing, since a "/" before the name would turn a relative path into an absolute
    // one.
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/src/", "a.pas", "/src/a.pas"},
        {"/src", "a.pas", "/src/a.pas"},
        {"/src//", "a.pas", "/src/a.pas"},
        {"C:\\Src\\", "a.pas", "C:\\Src\\a.pas"},
        {"C:\\Src", "a.pas", "C:\\Src\\a.pas"},
        {"", "a.pas", "a.pas"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinProjectPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)), QString::fromUtf8(c.path))
            << c.folder;
}

// A "\" is part of a Linux name, and the name a project shows is all of it;
// in a path the Windows program wrote, which holds no "/", it separates.
TEST(OwnProjectFile, NamesAreSplitOnTheSeparatorOfTheirPath)
{
    // One "/" anywhere decides the style of the whole path. "/p/dir\\/x.c" is cut after its last
    // "/", so the backslash stays in the folder, and in "/p/a\\.c" it stays in the name. Without a
    // "/", the last backslash is the cut, and with neither the folder is empty.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/p/a\\.c", "/p/", "a\\.c"},
        {"/p/we\\ird\\name.txt", "/p/", "we\\ird\\name.txt"},
        {"/p/dir\\/x.c", "/p/dir\\/", "x.c"},
        {"C:\\Src\\a.pas", "C:\\Src\\", "a.pas"},
        {"..\\src\\unit.pas", "..\\src\\", "unit.pas"},
        {"a\\b.c", "a\\", "b.c"},
        {"plain.txt", "", "plain.txt"},
        {"/p/a:b.txt", "/p/", "a:b.txt"},
    };
    for (const auto& c : cases) {
        // Adds the path to each failure message, as several checks share one pass of the loop.
        SCOPED_TRACE(c.path);
        QString folder, name;
        SplitProjectPath(QString::fromUtf8(c.path), folder, name);
        EXPECT_EQ(folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        // Splitting must lose nothing: because the folder keeps its separator, joining the two
        // parts gives the very same path again.
        EXPECT_EQ(JoinProjectPath(folder, name), QString::fromUtf8(c.path));
    }

    // Read from a project file, the tree shows the whole name.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.ovp"));
    // The first path has "/" from the temporary folder, so its backslash belongs to the name; the
    // second has none and is split at the backslash.
    const QStringList paths = {dir.filePath(QStringLiteral("a\\.c")), QStringLiteral("C:\\Src\\b.pas")};
    WriteProjectFile(file, paths);
    TProjectClass project;
    project.LoadFromFile(file, false);
    EXPECT_EQ(project.NameList, (QStringList{QStringLiteral("a\\.c"), QStringLiteral("b.pas")}));
    EXPECT_EQ(project.Files(), paths);
}

// Whatever a project lists reads back and is written back as it was: a ":"
// is part of a Linux name, and a leading U+FEFF is the path's own.
TEST(OwnProjectFile, PathsComeBackAsTheyWereWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.ovp"));
    const QChar bom(0xFEFF);
    // Only the mark at the start of the file may be dropped on reading, not a U+FEFF that begins a
    // path. The last path holds a real tab, as "\\t" is an escape in this literal. XML turns a
    // bare tab in an attribute into a blank, so it survives only if it is written as a character
    // reference.
    const QStringList paths = {QStringLiteral("a:notes.txt"), QStringLiteral("C:x.txt"),
                               QString(bom) + QStringLiteral("lead.txt"), QString(bom) + QStringLiteral("/p/x.txt"),
                               QStringLiteral("/p/") + QString(bom) + QStringLiteral("y.txt"),
                               QStringLiteral("C:\\Src\\a.pas"), QStringLiteral("/p/tab\there.txt")};
    WriteProjectFile(file, paths);
    TProjectClass project;
    project.LoadFromFile(file, false);
    EXPECT_EQ(project.Files(), paths);
    // Saved again from what was read, it is the same file.
    const QByteArray first = ProjectFileBytes(paths);
    EXPECT_EQ(ProjectFileBytes(project.Files()), first);
}

// A name a project file cannot hold is never written: it would make the
// whole project unreadable.
TEST(OwnProjectFile, NamesXmlCannotHoldAreRefusedAndTheFileStays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.ovp"));
    // There has to be a good file first, so that a refused write has something it could damage.
    WriteProjectFile(file, {QStringLiteral("/p/good.txt")});
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    // XML 1.0 allows none of these, not even as a character reference: two control characters, the
    // noncharacters U+FFFE and U+FFFF, and half a surrogate pair.
    for (const QString& bad : QStringList{QStringLiteral("/p/a\x01.txt"), QStringLiteral("/p/\x1b.txt"),
                               QStringLiteral("/p/x") + QChar(0xFFFE), QStringLiteral("/p/x") + QChar(0xFFFF),
                               QStringLiteral("/p/x") + QChar(0xD800)}) {
        EXPECT_FALSE(IsStorableProjectPath(bad));
        try {
            // The good path comes before the bad one, so a writer that checked each path only as
            // it wrote it would already have changed the file. All paths must be checked before
            // the file is touched.
            WriteProjectFile(file, {QStringLiteral("/p/good.txt"), bad});
            // Reached only if nothing was thrown. It records the failure without leaving the test,
            // so the remaining names are still tried.
            ADD_FAILURE() << "written";
        } catch (const EProjectFileError& e) {
            EXPECT_TRUE(e.Message.contains(QStringLiteral("cannot store"))) << e.Message.toStdString();
        }
        // Opening the file anew starts at its beginning, so each pass compares the whole content
        // with the first one.
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), before);
        original.close();
    }

    // Sorting what joins a project: new names, names listed already (exactly:
    // another case is another file), names given twice, names refused.
    const TProjectAddition addition =
        SortProjectAddition({QStringLiteral("/p/a.txt")},
                            {QStringLiteral("/p/a.txt"), QStringLiteral("/p/A.txt"), QStringLiteral("/p/b\x02.txt"),
                             QStringLiteral("/p/c.txt"), QStringLiteral("/p/c.txt")});
    // "/p/c.txt" is given twice: the first one is added and the second then counts as listed, so
    // the name is in both lists. "/p/A.txt" is new because the comparison is exact.
    EXPECT_EQ(addition.Added, QStringList({QStringLiteral("/p/A.txt"), QStringLiteral("/p/c.txt")}));
    EXPECT_EQ(addition.Listed, QStringList({QStringLiteral("/p/a.txt"), QStringLiteral("/p/c.txt")}));
    EXPECT_EQ(addition.Unstorable, QStringList{QStringLiteral("/p/b\x02.txt")});
    const QString message = RefusedAdditionMessage(addition);
    // A character that cannot be shown is spelled out by its code, so the user can tell which name
    // was refused.
    EXPECT_TRUE(message.contains(QStringLiteral("/p/b<U+0002>.txt"))) << message.toStdString();
    // With nothing but added names there is nothing to report, and the empty text says so. The
    // lists not named in the braces start out empty.
    EXPECT_TRUE(RefusedAdditionMessage({.Added = {QStringLiteral("/x")}}).isEmpty());
}

TEST(OwnProjectFile, CountBoundsTheReadingAndAShortListFails)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.ovp"));
    // Writes the same two File elements each time and varies only the Count, which is passed as
    // text so that it need not fit any number type.
    const auto withCount = [&](const char* count) {
        WriteBytes(file, QByteArray("<Project><Files Count=\"") + count +
                             "\"><File Path=\"/a/1.txt\"/><File Path=\"/a/2.txt\"/></Files></Project>");
    };
    withCount("1");
    TProjectClass fewer;
    fewer.LoadFromFile(file, false);
    EXPECT_EQ(fewer.NameList, QStringList{QStringLiteral("1.txt")});

    // A huge Count sizes nothing: the present files are read, then the load fails.
    for (const char* count : {"3", "2000000000"}) {
        withCount(count);
        // Declared outside the try block because its lists are looked at after the error: the load
        // fails, yet the two names read before it stay in the project.
        TProjectClass more;
        try {
            more.LoadFromFile(file, false);
            ADD_FAILURE() << "no error for Count " << count;
        } catch (const EProjectFileError& e) {
            EXPECT_TRUE(e.Message.contains(file)) << e.Message.toStdString();
        }
        EXPECT_EQ(more.NameList.size(), 2);
    }
}

TEST(OwnProjectFile, BadFilesFailNamingTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.ovp"));
    // In turn: cut off in the middle, another root, no Count, a Count that is no number, a
    // negative one, and an empty file. A file that exists but is empty is an error, unlike the
    // missing file at the end.
    for (const char* content : {"<Project><Files Count=\"1\">", "<Other><Files Count=\"0\"/></Other>",
                                "<Project><Files/></Project>", "<Project><Files Count=\"x\"/></Project>",
                                "<Project><Files Count=\"-1\"/></Project>", ""}) {
        WriteBytes(file, content);
        TProjectClass project;
        try {
            project.LoadFromFile(file, false);
            ADD_FAILURE() << "accepted: " << content;
        } catch (const EProjectFileError& e) {
            EXPECT_TRUE(e.Message.contains(file)) << content;
        }
    }
    // A missing file loads nothing and is no error.
    TProjectClass missing;
    EXPECT_NO_THROW(missing.LoadFromFile(dir.filePath(QStringLiteral("none.ovp")), false));
    EXPECT_TRUE(missing.NameList.isEmpty());
}

// A refused file names the error that stopped the parse: not a namespace
// error after it (which alone would not refuse the file), nor what follows
// from it.
TEST(OwnProjectFile, ABrokenFileNamesTheErrorThatStoppedTheParse)
{
    const struct
    {
        QByteArray Xml;
        QString Expected;
    } cases[] = {
        {"<Project><Files Count=\"0\"><a></b><p:c/></Files></Project>",
         QStringLiteral("p.ovp: line 1: Opening and ending tag mismatch: a line 1 and b")},
        {"<Project>\n<Files Count=\"0\">\n</Project>\n",
         QStringLiteral("p.ovp: line 3: Opening and ending tag mismatch: Files line 2 and Project")},
    };
    for (const auto& c : cases) {
        try {
            // Parses bytes without any file; the second argument only serves as the name at the
            // start of the message.
            ParseProjectBytes(c.Xml, QStringLiteral("p.ovp"));
            ADD_FAILURE() << "accepted: " << c.Xml.constData();
        } catch (const EProjectFileError& e) {
            EXPECT_EQ(e.Message, c.Expected) << c.Xml.constData();
        }
    }
    // The C++ project format has its own parse function and root element, and must choose the
    // error in the same way.
    try {
        ParseVCProjBytes("<VisualStudioProject><Files><a></b><p:c/></Files></VisualStudioProject>",
                         QStringLiteral("x.vcproj"));
        ADD_FAILURE() << "accepted";
    } catch (const EProjectFileError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("x.vcproj: line 1: Opening and ending tag mismatch: a line 1 and b"));
    }
}

TEST(OwnProjectFile, AnExternalEntityIsNeitherExpandedNorRead)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    WriteBytes(secret, "TOPSECRET");
    const QString file = dir.filePath(QStringLiteral("x.ovp"));
    // The entity points at the file just written, and the path uses it as its last part. If it
    // were expanded, the text of that file would turn up as a name in NameList.
    WriteBytes(file, QByteArray("<!DOCTYPE Project [<!ENTITY e SYSTEM \"file://") + secret.toUtf8() +
                         "\">]><Project><Files Count=\"1\"><File Path=\"/a/&e;\"/></Files></Project>");
    TProjectClass project;
    // Refusing the file and loading it without the entity are both accepted. What counts is that
    // no name holds the other file's text.
    try {
        project.LoadFromFile(file, false);
    } catch (const EProjectFileError&) {
    }
    for (const QString& name : project.NameList)
        EXPECT_FALSE(name.contains(QStringLiteral("TOPSECRET")));
}

TEST(VCProjFile, ReadsTheThreeFiltersAsWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.vcproj"));
    // The filter name matches without regard to case ("source files"). Only files directly under a
    // known filter count: deep.cpp in the nested filter, readme.txt under "Docs" and outside.cpp
    // under no filter are left out, while b.cpp, which follows the nested filter, is still read.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
        "<VisualStudioProject Name=\"x\"><Configurations/><Files>"
        "<Filter Name=\"source files\" Filter=\"cpp\"><File RelativePath=\".\\src\\main.cpp\">"
        "<FileConfiguration Name=\"Debug\"/></File>"
        "<Filter Name=\"Nested\"><File RelativePath=\".\\deep.cpp\"/></Filter>"
        "<File RelativePath=\"b.cpp\"/></Filter>"
        "<Filter Name=\"Docs\"><File RelativePath=\"readme.txt\"/></Filter>"
        "<Filter Name=\"Resource Files\"><File RelativePath=\"x.rc\"/></Filter>"
        "<File RelativePath=\"outside.cpp\"/></Files></VisualStudioProject>");
    // The same project in both encodings, UTF-16 with a mark and UTF-8 without. The declaration is
    // changed along with the bytes so that the two agree. QString(xml) makes a copy, because
    // replace works in place and the original is needed as it is.
    for (const QByteArray& bytes : {Utf16Le(xml), QString(xml).replace(QStringLiteral("UTF-16"), QStringLiteral("UTF-8")).toUtf8()}) {
        WriteBytes(file, bytes);
        TProjectClass project;
        project.LoadFromFile(file, false);
        EXPECT_EQ(project.ProjectKind, 1);
        // Paths are kept as the file has them, with ".\\" and backslashes, and are not resolved
        // against the project's folder.
        EXPECT_EQ(project.SourceFiles, QStringList({QStringLiteral(".\\src\\main.cpp"), QStringLiteral("b.cpp")}));
        EXPECT_TRUE(project.HeaderFiles.isEmpty());
        EXPECT_EQ(project.ResourceFiles, QStringList{QStringLiteral("x.rc")});
    }
}

TEST(VCProjFile, WrongRootOrMalformedFails)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("y.vcproj"));
    // The first text is well-formed but has the wrong root, the second has the right root but ends
    // too early; both give the same error type.
    for (const char* content : {"<Project/>", "<VisualStudioProject><Files>"}) {
        WriteBytes(file, content);
        TProjectClass project;
        EXPECT_THROW(project.LoadFromFile(file, false), EProjectFileError) << content;
    }
    // .dsp and .cpp project kinds read nothing, even from a readable file.
    const QString dsp = dir.filePath(QStringLiteral("y.dsp"));
    // This would fail any XML parse, so the absence of an error shows the content is not parsed.
    // The kind is 1, as for .vcproj, so the kind alone does not decide whether a file is read.
    WriteBytes(dsp, "not xml at all");
    TProjectClass project;
    EXPECT_NO_THROW(project.LoadFromFile(dsp, false));
    EXPECT_EQ(project.ProjectKind, 1);
}

} // namespace
