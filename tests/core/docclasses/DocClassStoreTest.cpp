/*
 * Exercises the storage of document classes: a comma list of class names in one INI file, sections
 * named after each class for its members, files and completion triggers, and the syntax,
 * completion and template files these point to. Changes go mostly through Store and are read back
 * through Reader or straight from the file, so the tests fix the stored format as well as the
 * answers. The same INI file lies behind both objects, and what one writes the other must see at
 * once. Later tests cover the type list built from the classes, and how missing, damaged or
 * unreadable input is refused without loss.
 */
#include "core/dispatch/EventSink.h"
#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "platform/ini/IniFiles.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Both handlers work on the INI file of the temporary data folder. GoogleTest builds a new fixture
// object for each test, so no handler state passes from one test to the next.
class DocClassStore : public TempFoldersTest
{
protected:
    // A new TIniFile is opened for each call, so the answer comes from the file and not from
    // anything Store remembers. The "<missing>" default tells an absent key from one stored with
    // an empty value.
    QString Ini(const QString& section, const QString& key)
    {
        return TIniFile(Store.IniFileName()).ReadString(section, key, QStringLiteral("<missing>"));
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray IniText() const
    {
        QFile file(Store.IniFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Leaves an empty file at the path. The folder is made first because QFile does not create
    // parent folders. A failed ASSERT leaves only this helper, not the test that called it.
    void Touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TFileHandler Store;
    TBrnMemoFileHandler Reader;
};

// Records the commands sent to the dispatcher.
class TRecordingSink : public IEventSink
{
public:
    // The global EventSink points here for as long as the object lives, and the destructor clears
    // it so that no later dispatch reaches a dead object. Only one recorder can be registered at a
    // time.
    TRecordingSink() { EventSink = this; }
    ~TRecordingSink() override { EventSink = nullptr; }
    int HandleEvent(QObject*, int id, const TEventArgs& args) override
    {
        Events.append({id, args});
        return 0;
    }
    QList<std::pair<int, TEventArgs>> Events;
};

} // namespace

TEST_F(DocClassStore, ClassListGrowsAndShrinksByWholeEntries)
{
    EXPECT_EQ(Store.IniFileName(), Folders().DataDir() + QStringLiteral("System/Orvanta.ini"));
    Store.AddClass(QStringLiteral("CSS"));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("CSS"));
    EXPECT_EQ(Store.GetClassCount(), 1);
    Store.AddClass(QStringLiteral("ASP"));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("CSS,ASP"));
    EXPECT_EQ(Store.GetClassCount(), 2);
    // A class listed already is not added again, in any case.
    Store.AddClass(QStringLiteral("css"));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("CSS,ASP"));
    EXPECT_EQ(Store.GetClassCount(), 2);

    Store.RemoveClass(QStringLiteral("CSS"));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("ASP"));
    EXPECT_EQ(Store.GetClassCount(), 1);

    // Written past Store, so the stored count still says 1 although two classes are listed. CPP
    // stands before C to show that removal matches whole entries: a plain text search for "C"
    // would cut into CPP. The count ends at 0 with CPP still listed, which shows that it is not
    // worked out anew from the list.
    TIniFile(Store.IniFileName()).WriteString("DocumentClasses", "Classes", "CPP,C");
    Store.RemoveClass(QStringLiteral("C"));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("CPP"));
    Store.RemoveClass(QStringLiteral("NOPE"));
    EXPECT_EQ(Store.GetClassCount(), 0);

    // Removal compares as adding does: without regard to case.
    Store.AddClass(QStringLiteral("CSS"));
    Store.RemoveClass(QStringLiteral("css"));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("CPP"));
    EXPECT_EQ(Store.GetClassCount(), 0);
}

TEST_F(DocClassStore, LongClassListsSurviveWhole)
{
    // CLASS0 to CLASS299 make 2290 characters, 2589 with the commas, so a read through a short
    // fixed buffer would lose the tail. Comparing the lists also checks that the order of adding
    // is kept.
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        names.append(QStringLiteral("CLASS%1").arg(i));
        Store.AddClass(names.last());
    }
    QStringList read;
    Reader.GetDocClasses(read);
    EXPECT_EQ(read, names);
    EXPECT_EQ(Store.GetClassCount(), 300);
}

TEST_F(DocClassStore, NamesThatCannotBeStoredAreRefusedAndNothingIsWritten)
{
    // A class name becomes an entry of a comma list, part of a section header and part of a file
    // name, so commas, brackets, quotes, blanks and path pieces are refused. The last name is
    // refused for its length of 35 characters.
    for (const char* bad : {"../x", "a/b", "A,B", "a b", "x]", "..", "", "a\\b", "\"q\"", "toolongtoolongtoolongtoolongtoolong"})
        EXPECT_THROW(Store.AddClass(QString::fromLatin1(bad)), EDocClassError) << bad;
    // Erasing touches sections only: just what cannot head one is refused.
    for (const char* bad : {"", ".", " x", "x ", "a\nb", "a\rb"})
        EXPECT_THROW(Store.EraseClassSections(QString::fromLatin1(bad)), EDocClassError) << bad;
    // Must stay ahead of the accepted names below, since adding those creates the file.
    EXPECT_FALSE(QFile::exists(Store.IniFileName()));
    for (const char* good : {"C++", "C#", "MY.CLASS", ".LEADINGDOT", "a-b_c"})
        EXPECT_NO_THROW(Store.AddClass(QString::fromLatin1(good))) << good;
    QStringList classes;
    Store.GetClasses(classes);
    EXPECT_EQ(classes.last(), QStringLiteral("a-b_c"));
    // The leading point is dropped before storing: ".LEADINGDOT" is listed as LEADINGDOT.
    EXPECT_TRUE(classes.contains(QStringLiteral("LEADINGDOT")));

    // One bad mask refuses the whole text: "*.css" is valid, but the blank in "*.a b" keeps both
    // out. The next call fails because a member needs the "*." form.
    EXPECT_THROW(Store.AddClassMember(QStringLiteral("CSS"), QStringLiteral("*.css,*.a b")), EDocClassError);
    EXPECT_THROW(Store.AddClassMember(QStringLiteral("CSS"), QStringLiteral("css")), EDocClassError);
    EXPECT_EQ(Ini("CSS", "ClassMembers"), QStringLiteral("<missing>"));
}

TEST_F(DocClassStore, MembersAreAddedAsCommaTextAndCounted)
{
    Store.AddClassMember(QStringLiteral("WEB"), QStringLiteral("*.css"));
    // "*.CSS" repeats "*.css" in another case and is skipped, so three masks remain of the four
    // given, and the count follows.
    Store.AddClassMember(QStringLiteral("WEB"), QStringLiteral("*.scss,*.less,*.CSS"));
    EXPECT_EQ(Ini("WEB", "ClassMembers"), QStringLiteral("*.css,*.scss,*.less"));
    EXPECT_EQ(Ini("WEB", "ClassMemberCount"), QStringLiteral("3"));
    QStringList members;
    Reader.GetClassMembers(QStringLiteral("web"), members);
    EXPECT_EQ(members, (QStringList{"*.css", "*.scss", "*.less"}));
}

TEST_F(DocClassStore, ClassFilesResolveThroughOneRule)
{
    // DataDir ends with a separator, which is why the names are appended to it directly.
    const QString data = Folders().DataDir();
    // Nothing stored: the default name of each kind below the data folder.
    EXPECT_EQ(Reader.GetSyntaxDocFileName("LUA"), data + "SyntaxDocs/LUA_Syntax.xml");
    EXPECT_EQ(Store.GetCCDocFileName("LUA"), data + "SyntaxDocs/LUA.cc");
    EXPECT_EQ(Store.GetTemplateFileName("LUA"), data + "Templates/LUA.tpl");

    TIniFile ini(Store.IniFileName());
    // Stored backslashes are read as slashes, and a relative name is taken from the data folder.
    // An absolute one, as in the next write, is returned unchanged.
    ini.WriteString("LUASyntaxDoc", "FileName", "SyntaxDocs\\Other_Syntax.xml");
    EXPECT_EQ(Reader.GetSyntaxDocFileName("Lua"), data + "SyntaxDocs/Other_Syntax.xml");
    ini.WriteString("LUASyntaxDoc", "FileName", "/elsewhere/lua.xml");
    EXPECT_EQ(Store.GetSyntaxDocFileName("LUA"), QStringLiteral("/elsewhere/lua.xml"));

    // A chosen file is stored relative inside the data folder and absolute outside.
    Reader.SetSyntaxDocFileName("LUA", data + "SyntaxDocs/Mine.xml");
    EXPECT_EQ(Ini("LUASyntaxDoc", "FileName"), QStringLiteral("SyntaxDocs/Mine.xml"));
    Reader.SetSyntaxDocFileName("LUA", Folders().Path("outside.xml"));
    EXPECT_EQ(Ini("LUASyntaxDoc", "FileName"), Folders().Path("outside.xml"));
    EXPECT_EQ(Reader.GetSyntaxDocFileName("LUA"), Folders().Path("outside.xml"));
    // Neither an empty class nor a blank file name may disturb the path stored for LUA.
    Reader.SetSyntaxDocFileName("", "x.xml");
    Reader.SetSyntaxDocFileName("LUA", " ");
    EXPECT_EQ(Ini("LUASyntaxDoc", "FileName"), Folders().Path("outside.xml"));
}

TEST_F(DocClassStore, WriteClassFilesKeepsAnExistingChosenSyntaxFile)
{
    // The leading point is dropped while the case is kept in the file names: ".lua" gives lua.tpl.
    // An empty second argument picks the default syntax file.
    Store.WriteClassFiles(".lua", QString());
    EXPECT_EQ(Ini("LUATemplate", "FileName"), QStringLiteral("Templates/lua.tpl"));
    EXPECT_EQ(Ini("LUASyntaxDoc", "FileName"), QStringLiteral("SyntaxDocs/lua_Syntax.xml"));
    EXPECT_EQ(Ini("LUACCDoc", "FileName"), QStringLiteral("SyntaxDocs/lua.cc"));

    const QString inside = Folders().DataDir() + "SyntaxDocs/chosen.xml";
    // The file has to exist, because a chosen syntax file that is not on disk is passed over for
    // the default name, as missing.xml shows further down.
    Touch(inside);
    Store.WriteClassFiles("lua", inside);
    EXPECT_EQ(Ini("LUASyntaxDoc", "FileName"), QStringLiteral("SyntaxDocs/chosen.xml"));
    const QString outside = Folders().Path("mine/lua.xml");
    Touch(outside);
    Store.WriteClassFiles("lua", outside);
    EXPECT_EQ(Store.GetSyntaxDocFileName("lua"), outside);
    Store.WriteClassFiles("lua", Folders().Path("missing.xml"));
    EXPECT_EQ(Ini("LUASyntaxDoc", "FileName"), QStringLiteral("SyntaxDocs/lua_Syntax.xml"));

    // A relative name is the file seen from the working folder: stored so that
    // it is read back as that file, not as one below the data folder.
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folders().Path("mine")));
    Store.WriteClassFiles("lua", "lua.xml");
    // The folder "sub" was never made, so the path is tidied as text and still comes out as
    // lua.xml in the working folder.
    Reader.SetSyntaxDocFileName("CSS", "./sub/../lua.xml");
    ASSERT_TRUE(QDir::setCurrent(Folders().DataDir()));
    Reader.SetSyntaxDocFileName("PAS", "SyntaxDocs/chosen.xml");
    // The working folder belongs to the whole process, so it is put back. The checks after it then
    // also show that the stored names no longer depend on where they were given.
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(Store.GetSyntaxDocFileName("lua"), outside);
    EXPECT_EQ(Reader.GetSyntaxDocFileName("CSS"), outside);
    EXPECT_EQ(Ini("PASSyntaxDoc", "FileName"), QStringLiteral("SyntaxDocs/chosen.xml"));

    // A blank class must write nothing; otherwise the bare suffix "Template" would appear as a
    // section of its own.
    Store.WriteClassFiles("  ", QString());
    EXPECT_FALSE(TIniFile(Store.IniFileName()).SectionExists("Template"));
}

TEST_F(DocClassStore, DefaultTriggersReachTheEditors)
{
    struct Row { const char* Class; QStringList Triggers; const char* Counter; };
    const Row rows[] = {
        {"C++", {".", "->"}, "2"},
        {"c++", {"."}, "1"}, // the class name is compared exactly
        {"SQL", {}, "0"},
        {"TXT", {}, "0"},
        {"PAS", {"."}, "1"},
    };
    // SQL and TXT get a counter of "0" and no triggers, so the section is written even for a class
    // without defaults.
    for (const Row& row : rows) {
        Store.WriteDefaultCCTriggers(row.Class);
        const QString section = QString::fromLatin1(row.Class) + "CodeCompletionTrigger";
        EXPECT_EQ(Ini(section, "Counter"), QString::fromLatin1(row.Counter)) << row.Class;
        QStringList triggers;
        Reader.GetCCTriggers(row.Class, triggers);
        EXPECT_EQ(triggers, row.Triggers) << row.Class;
    }
    // Keys are numbered from 0, so the second trigger of C++ is Triger1. That spelling is part of
    // the file format: changing it would lose triggers already stored.
    EXPECT_EQ(Ini("C++CodeCompletionTrigger", "Triger1"), QStringLiteral("->"));
    Store.ClearCCTriggers("PAS");
    EXPECT_EQ(Ini("PASCodeCompletionTrigger", "Counter"), QStringLiteral("0"));
    // Clearing leaves the key with an empty value instead of deleting it, or "<missing>" would
    // come back here.
    EXPECT_EQ(Ini("PASCodeCompletionTrigger", "Triger0"), QString());
}

TEST_F(DocClassStore, EraseClassSectionsLeavesOtherClasses)
{
    for (const char* cls : {"LUA", "CSS"}) {
        Store.AddClass(cls);
        Store.AddClassMember(cls, QStringLiteral("*.") + QString::fromLatin1(cls).toLower());
        Store.WriteClassFiles(cls, QString());
        Store.WriteDefaultCCTriggers(cls);
    }
    // Erasing drops the sections of the class but not its entry in the list, so RemoveClass is
    // needed as well. The sections are matched by full name, and those of CSS stay in file order.
    Store.EraseClassSections("LUA");
    Store.RemoveClass("LUA");
    QStringList sections;
    TIniFile(Store.IniFileName()).ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"DocumentClasses", "CSS", "CSSTemplate", "CSSSyntaxDoc", "CSSCCDoc",
                                     "CSSCodeCompletionTrigger"}));

    // A class a user wrote into the file by hand, with a blank in its name.
    TIniFile ini(Store.IniFileName());
    // The quotes keep the blank inside one entry of the comma list. AddClass would refuse this
    // name, yet erasing and removing have to accept it so that the class can be got rid of.
    ini.WriteString("DocumentClasses", "Classes", "CSS,\"My Class\"");
    for (const char* section : {"My Class", "MY CLASSTemplate", "MY CLASSSyntaxDoc", "MY CLASSCCDoc",
                                "My ClassCodeCompletionTrigger"})
        ini.WriteString(section, "FileName", "x");
    Store.EraseClassSections("My Class");
    Store.RemoveClass("my class");
    sections.clear();
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"DocumentClasses", "CSS", "CSSTemplate", "CSSSyntaxDoc", "CSSCCDoc",
                                     "CSSCodeCompletionTrigger"}));
    EXPECT_EQ(Ini("DocumentClasses", "Classes"), QStringLiteral("CSS"));
}

TEST_F(DocClassStore, TemplatesExpandAndList)
{
    struct Row { QString Stored; int InsertPos; QString Text; int Caret; };
    // The first bar marks the caret and is taken out, \x03 becomes a line break, and outer blanks
    // and breaks are trimmed. In the first row the bar stood at 5, so the caret is 10 + 5 = 15.
    // The second has no bar, so the caret goes behind its 18 characters: 3 + 18 = 21. In the third
    // only the first bar goes and the other stays as text. The literal "\x03" "end" is split
    // because the letter e would otherwise be read as another hex digit.
    const Row rows[] = {
        {QStringLiteral("begin|\x03" "end"), 10, QStringLiteral("begin\r\nend"), 15},
        {QStringLiteral("  for i := 0 to n do  "), 3, QStringLiteral("for i := 0 to n do"), 21},
        {QStringLiteral("\x03\t a|b|c \x03"), 0, QStringLiteral("ab|c"), 1},
        {QString(), 7, QString(), 7},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Store.ExpandTemplate(row.Stored, row.InsertPos), row.Text);
        // CaretPos belongs to the latest ExpandTemplate call, so it has to be read before the next
        // one.
        EXPECT_EQ(Store.CaretPos, row.Caret) << row.Text.toStdString();
    }

    const QString file = Folders().Path("PAS.tpl");
    // TMemIniFile keeps its changes in memory; without UpdateFile there would be no file to list.
    TMemIniFile tpl(file);
    for (int i = 0; i < 60; ++i)
        tpl.WriteString(QStringLiteral("t%1|desc, with \"quotes\" and | bars %1").arg(i), "Template", QStringLiteral("text%1").arg(i));
    ASSERT_TRUE(tpl.UpdateFile());
    // The section name carries both parts and is split at its first bar, so later bars, commas and
    // quotes stay in the description.
    const auto rows2 = ReadTemplateList(file);
    ASSERT_EQ(rows2.size(), 60);
    EXPECT_EQ(rows2[59].Name, QStringLiteral("t59"));
    EXPECT_EQ(rows2[59].Description, QStringLiteral("desc, with \"quotes\" and | bars 59"));
    EXPECT_EQ(ReadTemplateText(rows2[7], file), QStringLiteral("text7"));
}

TEST_F(DocClassStore, FileTypesListBuiltInsThenUserClasses)
{
    {
        // This manager is made while no user class is stored. The lists are filled on
        // construction, so a second one is built after the classes are added.
        TFileExtManager types(Reader);
        EXPECT_EQ(types.TypeNames.size(), 16);
        EXPECT_EQ(types.SyntaxDocFiles.size(), 16);
        EXPECT_EQ(types.SyntaxDocFiles[3], Folders().DataDir() + "SyntaxDocs/PAS_Syntax.xml");
        struct Row { int Index; const char* Ext; };
        // Indexes outside the known range fall back to txt. Index 20 does so here because there is
        // no user class yet; below it stands for the first one.
        for (const Row& row : {Row{18, "ovp"}, Row{11, "txt"}, Row{19, "txt"}, Row{12, "rtf"}, Row{1, "asm"},
                               Row{0, "txt"}, Row{-5, "txt"}, Row{20, "txt"}})
            EXPECT_EQ(types.GetExtByIndex(row.Index), QString::fromLatin1(row.Ext)) << row.Index;
    }
    Store.AddClass("css");
    Store.AddClassMember("css", "*.css");
    Store.AddClass("ASP");
    TFileExtManager types(Reader);
    // Type names are shown in upper case, while UserClasses keeps the spelling in which the class
    // was stored.
    EXPECT_EQ(types.TypeNames.mid(16), (QStringList{"CSS", "ASP"}));
    EXPECT_EQ(types.UserClasses, (QStringList{"css", "ASP"}));
    EXPECT_EQ(types.SyntaxDocFiles.size(), 18);
    // The user classes start at 20 here but at 16 in TypeNames, so the two numberings must not be
    // mixed. The extension comes from the member "*.css"; ASP has no members and gets txt.
    EXPECT_EQ(types.GetExtByIndex(20), QStringLiteral("css"));
    EXPECT_EQ(types.GetExtByIndex(21), QStringLiteral("txt"));

    struct Row { const char* Type; const char* Ext; };
    // GetDefaultExt is static and has no Reader to ask, so the user class css gives ".txt"
    // although "*.css" is stored for it.
    for (const Row& row : {Row{"vb", ".bas"}, Row{"C++", ".c"}, Row{"HTML", ".html"}, Row{"css", ".txt"},
                           Row{"TXT", ".txt"}, Row{"perl", ".pl"}, Row{"", ".txt"}})
        EXPECT_EQ(TFileExtManager::GetDefaultExt(row.Type), QString::fromLatin1(row.Ext)) << row.Type;
}

TEST_F(DocClassStore, SelectDocClassAsksTheDispatcher)
{
    TRecordingSink sink;
    TFileExtManager types(Reader);
    // The type is found without regard to case and sent as its place in the list: PAS is 3, the
    // same place as in SyntaxDocFiles. An unknown type sends no command, which is why one event is
    // expected after two calls.
    types.SelectDocClass("pas", 7);
    types.SelectDocClass("NOSUCH", 7);
    ASSERT_EQ(sink.Events.size(), 1);
    EXPECT_EQ(sink.Events[0].first, 101);
    EXPECT_EQ(sink.Events[0].second.J1, 3);
    EXPECT_EQ(sink.Events[0].second.J2, 7);
    EXPECT_EQ(sink.Events[0].second.I2, 1);
    EXPECT_EQ(sink.Events[0].second.J3, -1);
}

TEST_F(DocClassStore, NewClassFilesComeFromTheTemplate)
{
    // Without a template nothing is created.
    Store.CreateSyntaxDoc("LUA", QString());
    Reader.CreateClassFiles("LUA");
    EXPECT_FALSE(QFile::exists(Folders().DataDir() + "SyntaxDocs/LUA_Syntax.xml"));
    EXPECT_FALSE(QFile::exists(Folders().DataDir() + "SyntaxDocs/LUA.cc"));

    QDir().mkpath(Folders().DataDir() + "SyntaxDocs");
    // QFile::copy does not create the target folder, hence the mkpath before it. The copy is the
    // template from the source tree, so this test also depends on that file being readable.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/Template.xml"),
                            Folders().DataDir() + "SyntaxDocs/Template.xml"));
    Store.CreateSyntaxDoc("LUA", QString());
    TXMLSyntaxDoc doc = LoadSyntaxDoc(Folders().DataDir() + "SyntaxDocs/LUA_Syntax.xml");
    // The new document carries the name of its class, so it is more than a plain copy of the
    // template.
    EXPECT_EQ(doc.SyntaxName(), QStringLiteral("LUA"));

    // A chosen existing file is kept and no copy of the template is made.
    const QString chosen = Folders().Path("chosen.xml");
    // An empty file will do: a chosen file has only to exist and is not parsed here.
    Touch(chosen);
    Store.CreateSyntaxDoc("CSS", chosen);
    EXPECT_FALSE(QFile::exists(Folders().DataDir() + "SyntaxDocs/CSS_Syntax.xml"));

    // The reader's variant adds empty completion and template files, keeping
    // ones that exist.
    const QString cc = Folders().DataDir() + "SyntaxDocs/CSS.cc";
    {
        // The inner block closes the file, so "keep" is on disk before CreateClassFiles looks for
        // it.
        QFile file(cc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    Reader.CreateClassFiles("CSS");
    EXPECT_EQ(LoadSyntaxDoc(Folders().DataDir() + "SyntaxDocs/CSS_Syntax.xml").SyntaxName(), QStringLiteral("CSS"));
    QFile kept(cc);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_TRUE(QFile::exists(Folders().DataDir() + "Templates/CSS.tpl"));
}

// A template that is there but damaged is not taken for a missing one: making
// a class from it says what is wrong, the log has it, and nothing is written.
TEST_F(DocClassStore, ADamagedTemplateIsReportedAndMakesNoFiles)
{
    // Set up ahead of the attempts, because the log entries are counted at the end.
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    const QString templateFile = Folders().DataDir() + "SyntaxDocs/Template.xml";
    QDir().mkpath(Folders().DataDir() + "SyntaxDocs");
    // Both open elements lack their end tags, so the text is not well-formed XML.
    const QByteArray damaged("<?xml version=\"1.0\"?>\n<SyntaxDoc><Keywords>cut off here");
    {
        QFile file(templateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // Each lambda has a type of its own; wrapping both in std::function lets one loop run them.
    for (const auto& make : {std::function<void()>([&] { Store.CreateSyntaxDoc("LUA", QString()); }),
                             std::function<void()>([&] { Reader.CreateClassFiles("LUA"); })}) {
        try {
            make();
            // ADD_FAILURE lets the loop go on to the second way of making the files, where FAIL
            // would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const EDocClassError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(templateFile)) << e.what();
        }
    }
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    // Loading the template directly answers false instead of throwing, but still writes a log
    // entry: with the two attempts above that makes the three counted below.
    EXPECT_FALSE(Reader.LoadSyntaxTemplate(doc));
    EXPECT_FALSE(QFile::exists(Folders().DataDir() + "SyntaxDocs/LUA_Syntax.xml"));
    EXPECT_FALSE(QFile::exists(Folders().DataDir() + "SyntaxDocs/LUA.cc"));
    QFile kept(templateFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    QFile log(logger.ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("Message  : The syntax template"), 3); // one entry for each attempt
}

// A store that cannot be read is reported on every change and never replaced.
TEST_F(DocClassStore, AnUnreadableStoreIsReportedAndLeftAlone)
{
    // A folder where the file should be cannot be read, even by root.
    ASSERT_TRUE(QDir().mkpath(Store.IniFileName()));
    QStringList classes;
    // Reading stays quiet and gives an empty list; only the change below raises the error, which
    // names the file.
    Store.GetClasses(classes);
    EXPECT_TRUE(classes.isEmpty());
    try {
        Store.AddClass("LUA");
        FAIL() << "no error";
    } catch (const EDocClassError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(Store.IniFileName()), -1) << e.what();
    }
    EXPECT_TRUE(QFileInfo(Store.IniFileName()).isDir());
}

// A store whose content is garbage: reading finds no classes; a change either
// keeps what it could not read or, for binary data, is refused with a message
// that says why, and the file stays byte for byte.
TEST_F(DocClassStore, AGarbledStoreReadsEmptyAndIsNeverLost)
{
    // QFile would not create this folder, and writeStore depends on it.
    QDir().mkpath(QFileInfo(Store.IniFileName()).path());
    auto writeStore = [&](const QByteArray& bytes) {
        QFile file(Store.IniFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    // The bytes hold a proper class list, yet it must not be read: one binary stretch rules out
    // the whole file. The literal is split after \x7F because E is a hex digit.
    const char binary[] = "\x7F" "ELF\x02\x01\x01\0\0\0[DocumentClasses]\nClasses=LUA\n\xFF\xFE\0\x01";
    // UTF-16 text with its byte order mark counts as binary too, because of the zero bytes.
    const char utf16[] = "\xFF\xFE[\0D\0]\0\n\0";
    // The lengths are passed explicitly since embedded zeros would end a C string early; the minus
    // 1 drops the closing zero of the literal.
    for (const QByteArray& bytes : {QByteArray(binary, sizeof binary - 1), QByteArray(4096, '\0'),
                                    QByteArray(utf16, sizeof utf16 - 1)}) {
        writeStore(bytes);
        QStringList classes;
        Store.GetClasses(classes);
        EXPECT_TRUE(classes.isEmpty()) << classes.join(u',').toStdString();
        EXPECT_EQ(Store.GetClassCount(), 0);
        try {
            Store.AddClass("CSS");
            ADD_FAILURE() << "no error";
        } catch (const EDocClassError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(Store.IniFileName()) && message.contains(u"binary")) << e.what();
        }
        EXPECT_EQ(IniText(), bytes);
    }

    // Text that is no INI content: nothing is read from it and a change keeps it.
    const QByteArray text("this is\tnot\x03 an INI file\r\n}{ ]]]\n\xE9t\xE9\n");
    writeStore(text);
    QStringList classes;
    Store.GetClasses(classes);
    EXPECT_TRUE(classes.isEmpty());
    Store.AddClass("CSS");
    // Kept means the content, not the bytes: the CRLF becomes a plain line feed and the Latin-1
    // byte E9 is written as UTF-8 C3 A9. The new section follows after a blank line, and the stray
    // \x03 alone does not make the file binary.
    EXPECT_EQ(IniText(), QByteArray("this is\tnot\x03 an INI file\n}{ ]]]\n\xC3\xA9t\xC3\xA9\n\n"
                                    "[DocumentClasses]\nClasses=CSS\nClassCount=1\n"));
}
