// The writers of the syntax editor library: a class's file names, triggers,
// template files and external tools.

#include "core/docclasses/FileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/settings/SecretStoreU.h"
#include "platform/ini/IniFiles.h"
#include "platform/registry/Registry.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QFile>

namespace {

// Each test gets its own Store, built after the base part of the fixture and before SetUp runs, so
// no test sees a handler that another has used.
class StoreWriters : public TempFoldersTest
{
protected:
    // Reads the settings file through a separate TIniFile instead of the handler's getters, so a
    // test sees the stored text itself, such as a relative path that a getter would have expanded.
    QString Stored(const QString& section)
    {
        return TIniFile(Store.IniFileName()).ReadString(section, QStringLiteral("FileName"), QStringLiteral("<none>"));
    }
    QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TFileHandler Store;
};

} // namespace

// Only the last dot after the last separator counts, and both "/" and "\" are separators: "a.b\c"
// stays whole although it has a dot, while "x.tar.gz" loses only ".gz".
TEST(RemoveFileExt, CutsOnlyInTheFileName)
{
    const struct
    {
        const char* In;
        const char* Out;
    } cases[] = {
        {"a.b/c", "a.b/c"},
        {"a.b\\c", "a.b\\c"},
        {"abc", "abc"},
        {"x.tpl", "x"},
        {"d.e/x.tpl", "d.e/x"},
        {"/home/u/.local/share/Orvanta/Templates/PAS", "/home/u/.local/share/Orvanta/Templates/PAS"},
        {"x.tar.gz", "x.tar"},
    };
    // The input is streamed into the check so a failure names its row, and EXPECT lets the
    // remaining rows run.
    for (const auto& c : cases)
        EXPECT_EQ(RemoveFileExt(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

TEST(TemplateValueToText, TrimsAndBreaksAtCode3)
{
    EXPECT_EQ(TemplateValueToText(QStringLiteral("  a") + QChar(3) + QStringLiteral("b  ")), QStringLiteral("a\r\nb"));
    // QString treats null and empty as equal, so this accepts either as the result.
    EXPECT_EQ(TemplateValueToText(QString()), QString());
}

// Inside the data folder a chosen file is stored relative to it with "/";
// anything else absolute, and every getter finds it again.
TEST_F(StoreWriters, FileNamesAreStoredRelativeInsideTheDataFolderAndAbsoluteOutside)
{
    // The folder name ends in a separator, which is why relative names are appended below without
    // adding one.
    const QString data = Store.DataFolder();
    // The template setter takes the file first and the class second, the reverse of the two
    // setters below. Both are strings, so swapped arguments would still compile. The ".txt" is
    // replaced by ".tpl", and the class given as "pas" is found again under PASTemplate.
    Store.SetTemplateFileName(data + QStringLiteral("Templates/x.txt"), QStringLiteral("pas"));
    EXPECT_EQ(Stored(QStringLiteral("PASTemplate")), QStringLiteral("Templates/x.tpl"));
    // Without an extension there is nothing to cut, so ".tpl" is simply added and the stored value
    // matches the one before.
    Store.SetTemplateFileName(data + QStringLiteral("Templates/x"), QStringLiteral("PAS"));
    EXPECT_EQ(Stored(QStringLiteral("PASTemplate")), QStringLiteral("Templates/x.tpl"));
    EXPECT_EQ(Store.GetTemplateFileName(QStringLiteral("PAS")), data + QStringLiteral("Templates/x.tpl"));

    Store.SetSyntaxDocFileName(QStringLiteral("PAS"), data + QStringLiteral("SyntaxDocs/P.xml"));
    EXPECT_EQ(Stored(QStringLiteral("PASSyntaxDoc")), QStringLiteral("SyntaxDocs/P.xml"));
    // A name that is already relative stays relative; only its backslash is turned into "/".
    Store.SetCCDocFileName(QStringLiteral("PAS"), QStringLiteral("SyntaxDocs\\PAS.cc"));
    EXPECT_EQ(Stored(QStringLiteral("PASCCDoc")), QStringLiteral("SyntaxDocs/PAS.cc"));

    const QString outside = Folders().Path(QStringLiteral("elsewhere/my.list"));
    const QString outsideTemplate = Folders().Path(QStringLiteral("elsewhere/t.tpl"));
    const QString outsideSyntax = Folders().Path(QStringLiteral("elsewhere/s.xml"));
    Store.SetCCDocFileName(QStringLiteral("C++"), outside);
    // The change of extension applies outside the data folder as well: t.txt goes in and the
    // getter returns t.tpl.
    Store.SetTemplateFileName(Folders().Path(QStringLiteral("elsewhere/t.txt")), QStringLiteral("C++"));
    Store.SetSyntaxDocFileName(QStringLiteral("C++"), outsideSyntax);
    EXPECT_EQ(Store.GetCCDocFileName(QStringLiteral("C++")), outside);
    EXPECT_EQ(Store.GetTemplateFileName(QStringLiteral("C++")), outsideTemplate);
    EXPECT_EQ(Store.GetSyntaxDocFileName(QStringLiteral("C++")), outsideSyntax);

    // Blank class or path: nothing written.
    Store.SetSyntaxDocFileName(QStringLiteral(" "), data + QStringLiteral("SyntaxDocs/P.xml"));
    Store.SetSyntaxDocFileName(QStringLiteral("JS"), QStringLiteral("  "));
    // No other step uses the class JS, so getting the default back means the blank path left no
    // entry.
    EXPECT_EQ(Stored(QStringLiteral("JSSyntaxDoc")), QStringLiteral("<none>"));
}

// A data folder below a folder whose name has a dot (the usual ~/.local)
// must not lose its template file to the cut of an extension.
TEST(StoreWritersDotFolder, TemplateNameBelowADotFolderKeepsItsFolder)
{
    // The fixture's Store is not used because this test must choose the data folder itself, with
    // ".local" in its path.
    TTempFolders folders;
    const QString data = folders.Path(QStringLiteral(".local/share/Orvanta/"));
    QDir().mkpath(data);
    TFileHandler store(data);
    // The last dot of the whole path is the one in ".local". A cut there would drop everything
    // from "local" onwards, leaving neither Templates nor PAS.
    store.SetTemplateFileName(data + QStringLiteral("Templates/PAS"), QStringLiteral("PAS"));
    EXPECT_EQ(TIniFile(store.IniFileName()).ReadString(QStringLiteral("PASTemplate"), QStringLiteral("FileName"), {}),
              QStringLiteral("Templates/PAS.tpl"));
}

TEST_F(StoreWriters, TriggersAreCommaText)
{
    Store.SetCCTriggers(QStringLiteral("C++"), {QStringLiteral("."), QStringLiteral("->"), QStringLiteral(",")});
    // The key is spelled "Trigers", and the lookup depends on that spelling. The "," trigger is
    // quoted because it is also the delimiter; "." and "->" need no quotes.
    EXPECT_EQ(TIniFile(Store.IniFileName()).ReadString(QStringLiteral("C++CodeCompletionTrigger"), QStringLiteral("Trigers"), {}),
              QStringLiteral(".,->,\",\""));
}

TEST_F(StoreWriters, TemplatesAreReplacedOneSectionAtATime)
{
    const QString file = Folders().Path(QStringLiteral("t/PAS.tpl"));
    // The spaces around "loop" are trimmed before the section name "for|loop" is formed, so the
    // third write replaces this template instead of adding another. That leaves two rows, not
    // three.
    WriteTemplateText(file, QStringLiteral("for"), QStringLiteral(" loop "), QStringLiteral("for |"));
    WriteTemplateText(file, QStringLiteral("if"), QStringLiteral("test"), QStringLiteral("if |"));
    WriteTemplateText(file, QStringLiteral("for"), QStringLiteral("loop"), QStringLiteral("for i := 0 to |"));
    EXPECT_EQ(ReadTemplateText({"for", "loop", "for|loop"}, file), QStringLiteral("for i := 0 to |"));
    EXPECT_EQ(ReadTemplateText({"if", "test", "if|test"}, file), QStringLiteral("if |"));
    EXPECT_EQ(ReadTemplateList(file).size(), 2);

    // Deletion goes by the section name, "name|description", not by the template name alone.
    DeleteTemplate(file, QStringLiteral("if|test"));
    EXPECT_EQ(ReadTemplateList(file), (QList<TTemplateRow>{{"for", "loop", "for|loop"}}));
    DeleteTemplate(file, QStringLiteral("missing|x")); // nothing to do, no error
}

TEST_F(StoreWriters, ToolCountFollowsTheToolKeys)
{
    // Declared before the registry handler, which receives its address, so that it is destroyed
    // after it.
    TMemorySecretStore secrets;
    TRegistryHandler registry(nullptr, &secrets);
    const QString cls = QStringLiteral("PAS");
    // Opens the key afresh at each call, so it reports what is stored at that moment. A missing
    // value gives -1, which cannot be mistaken for a count of 0.
    const auto storedCount = [&] {
        TRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\PAS"), false);
        return reg.ReadInteger(QStringLiteral("ToolCount")).value_or(-1);
    };

    TToolSettings tool;
    tool.Executable = QStringLiteral("/usr/bin/fpc");
    tool.CatchOutput = true;
    registry.AddTool(cls, QStringLiteral("Compile"), tool);
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(registry.LoadToolSettings(cls, QStringLiteral("Compile")).Executable, QStringLiteral("/usr/bin/fpc"));

    tool.Params = QStringLiteral("%f");
    // Updating an existing tool changes its values in place, so the count stays at 1.
    registry.UpdateTool(cls, QStringLiteral("Compile"), tool);
    EXPECT_EQ(registry.LoadToolSettings(cls, QStringLiteral("Compile")).Params, QStringLiteral("%f"));
    EXPECT_EQ(storedCount(), 1);

    registry.DeleteTool(cls, QStringLiteral("Missing"));
    EXPECT_EQ(storedCount(), 1) << "a missing tool does not lower the count";
    registry.DeleteTool(cls, QStringLiteral("Compile"));
    EXPECT_EQ(storedCount(), 0);
    registry.DeleteTool(cls, QStringLiteral("Compile"));
    EXPECT_EQ(storedCount(), 0) << "never below the keys";

    // A count that drifted is mended by the next add.
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\PAS"), true);
    // No tool keys are left here, so the next add must count the keys instead of raising the
    // stored number: the result is 1, not 8.
    reg.WriteInteger(QStringLiteral("ToolCount"), 7);
    registry.AddTool(cls, QStringLiteral("Run"), tool);
    EXPECT_EQ(storedCount(), 1);

    // A backslash separates levels in a registry path, so a tool name containing one would point
    // to a nested key. It is refused with an exception.
    EXPECT_THROW(registry.AddTool(cls, QStringLiteral("a\\b"), tool), std::runtime_error);
}
