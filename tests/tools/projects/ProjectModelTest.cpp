// The open projects, the Pascal parser server and the parse waits: kinds,
// the collection, a Delphi project's lists, the routine positions, and the
// time-out on a fake clock with the late result dropped.

#include "core/text/CommaText.h"
#include "tools/projects/ParseWait.h"
#include "tools/projects/ProjectClassU.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>

namespace {

// Creates the missing folders first, then writes UTF-8. The file is not opened in text mode, so
// the line ends stay as the fixture has them.
void WriteText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

TEST(ProjectKinds, FollowTheExtensionWithoutCase)
{
    // Several extensions share a kind: .vcproj, .dsp and .cpp are all 1. Anything unknown, the
    // empty extension included, is 6.
    const struct {
        const char* ext;
        int kind;
    } cases[] = {{".Dpr", 0}, {".DPR", 0}, {".dpr", 0}, {".vcproj", 1}, {".dsp", 1}, {".cpp", 1}, {".cs", 2},
                 {".VBP", 3}, {".java", 4}, {".ovp", 5}, {".OVP", 5}, {".txt", 6}, {"", 6}};
    for (const auto& c : cases)
        EXPECT_EQ(TProjectClass::GetProjectKind(QString::fromLatin1(c.ext)), c.kind) << c.ext;
}

TEST(ProjectCollection, ListsEachFileOnceAndKeepsRemovedProjectsAliveForHolders)
{
    TProjectCollectionClass projects;
    EXPECT_EQ(projects.AddProject(QStringLiteral("/p/a.ovp")), 0);
    // AddProject gives the index of the new project, or -1 if the file is already listed. Names
    // are compared exactly, so "A.OVP" in the next line is another project.
    EXPECT_EQ(projects.AddProject(QStringLiteral("/p/a.ovp")), -1);
    EXPECT_EQ(projects.AddProject(QStringLiteral("/p/A.OVP")), 1);
    EXPECT_EQ(projects.RemoveProject(QStringLiteral("/p/none.ovp")), -1);
    EXPECT_EQ(projects.Count(), 2);

    // This shared pointer is what keeps the project alive once the collection has let go of it.
    TProjectPtr held = projects.Project(0);
    // The result is -1 here as well, just as for the unknown file above, so it does not tell
    // whether something was removed; the count does.
    EXPECT_EQ(projects.RemoveProject(QStringLiteral("/p/a.ovp")), -1);
    EXPECT_EQ(projects.Count(), 1);
    // An editor that still holds the project keeps it usable.
    held->NameList << QStringLiteral("x.pas");
    EXPECT_EQ(held->ProjectFileName, QStringLiteral("/p/a.ovp"));
    // A removed file may be added again and goes to the end: "A.OVP" has moved up to index 0, so
    // the new one gets 1.
    EXPECT_EQ(projects.AddProject(QStringLiteral("/p/a.ovp")), 1);
}

TEST(DelphiProject, GivesThreeParallelLists)
{
    QTemporaryDir dir;
    const QString dpr = dir.filePath(QStringLiteral("App.dpr"));
    // The word "uses" in the comment must not start the list, and {MainForm} must not end up in a
    // name. Forms has no "in" part but still takes a place in each list, since the three lists
    // belong together by index.
    WriteText(dpr, QStringLiteral("program App;\r\n{ a comment, uses nothing }\r\nuses\r\n  Forms,\r\n"
                                  "  Main in 'Main.pas' {MainForm},\r\n  Util in 'lib\\Util.pas';\r\n"
                                  "{$R *.res}\r\nbegin\r\nend.\r\n"));
    TProjectClass project;
    project.LoadFromFile(dpr, false);
    EXPECT_EQ(project.ProjectKind, 0);
    EXPECT_EQ(project.ItemList, QStringList({QStringLiteral("Forms"), QStringLiteral("Main"), QStringLiteral("Util")}));
    EXPECT_EQ(project.NameList,
              QStringList({QStringLiteral("Forms.pas"), QStringLiteral("Main.pas"), QStringLiteral("Util.pas")}));
    ASSERT_EQ(project.FolderList.size(), 3);
    const QString folder = QFileInfo(dir.path()).absoluteFilePath() + u'/';
    EXPECT_EQ(project.FolderList[1], folder);
    // The backslash from the Delphi source is turned into "/", and the relative folder is placed
    // under that of the .dpr file.
    EXPECT_EQ(project.FolderList[2], folder + QStringLiteral("lib/"));
    EXPECT_EQ(project.Files()[2], folder + QStringLiteral("lib/Util.pas"));
}

// The positions checked below depend on the exact lines of this text, so adding or removing one
// shifts them. It holds several traps for finding a body's end: a nested routine, a "case" with
// its own "end", and a string that contains the word.
const char* const kUnit = R"(unit U;
interface
uses Classes, SysUtils;
type
  TProc = procedure(A: Integer);
  TFwd = class;
  TFoo = class(TObject)
  private
    FCount, FSize: Integer;
  public
    procedure Run;
    function Get(I: Integer): string;
    property Count: Integer read FCount;
  end;
implementation
procedure TFoo.Run;
  procedure Inner;
  begin
  end;
begin
  case FCount of
    1: ;
  end;
end;

function TFoo.Get(I: Integer): string;
begin
  Result := 'end';
end;
end.
)";

TEST(PascalParser, GivesTypesHeadersBodiesAndUnits)
{
    TProjectClass::SetParseTimeoutForTests(20);
    TProjectClass project;
    project.ParsePascalSource(QString(), QString::fromUtf8(kUnit));
    // The procedural type TProc and the forward declaration TFwd are not reported, only the class
    // with a body.
    EXPECT_EQ(project.ParseResult1, QStringList{QStringLiteral("TFoo")});
    EXPECT_EQ(project.ParseResult4, QStringList({QStringLiteral("Classes"), QStringLiteral("SysUtils")}));
    EXPECT_TRUE(project.ParseResult2.contains(QStringLiteral("function TFoo.Get(I: Integer): string;")))
        << project.ParseResult2.join(u'|').toStdString();
    // One body per routine implementation, nested ones included: lines are
    // 1-based, columns 0-based, from the keyword to the body's "end".
    EXPECT_EQ(project.ParseResult3, QStringList({QStringLiteral("Inner%17:2#19:2%"), QStringLiteral("TFoo.Run%16:0#24:0%"),
                                                 QStringLiteral("TFoo.Get%26:0#29:0%")}));
    // Line numbers that look like the positions' own placeholders stay as they are.
    TProjectClass small;
    small.ParsePascalSource(QString(), QStringLiteral("unit u;\r\ninterface\r\nimplementation\r\nprocedure A;\r\n"
                                                      "begin\r\n  x;\r\nend;\r\nend.\r\n"));
    EXPECT_EQ(small.ParseResult3, QStringList{QStringLiteral("A%4:0#7:0%")});
    EXPECT_EQ(FromCommaText(project.GetNames()), QStringList{QStringLiteral("TFoo")});
    // The class is found without regard to case. The members come in the order of their
    // declaration, and "FCount, FSize" gives two entries.
    EXPECT_EQ(FromCommaText(project.GetMembers(QStringLiteral("tfoo"), QStringLiteral("all"))),
              QStringList({QStringLiteral("FCount"), QStringLiteral("FSize"), QStringLiteral("Run"),
                           QStringLiteral("Get"), QStringLiteral("Count")}));
    TProjectClass::SetParseTimeoutForTests(-1);
}

// A parser that moves the fake clock to a given time and then either
// returns or blocks until released.
std::atomic<qint64> FakeNow{0};

// The release signal and the counter are shared objects held by the parser itself, so they stay
// valid even if it runs on after the caller has given up.
class TSlowParser : public IbrnParserCoClass
{
public:
    TSlowParser(qint64 until, std::shared_future<void> release, std::shared_ptr<std::atomic<int>> finished)
        : m_until(until), m_release(std::move(release)), m_finished(std::move(finished))
    {
    }
    HRESULT ParseProjectFile(QString&, QString&, QString&, bool) override { return S_OK; }
    HRESULT SetParseMode(int) override { return S_OK; }
    HRESULT ParseSourceFile(const QString&, QString& l1, QString&, QString& l3, QString&,
                            const QByteArray& source) override
    {
        // The clock has to move before the wait. The other way round, a blocked parser would leave
        // the time at 0 and the limit could never be reached.
        FakeNow = m_until;
        m_release.wait();
        l1 = QStringLiteral("TLate");
        // The source is read only after the release, so the test also covers whether the worker's
        // text outlives the project that asked for it.
        l3 = QString::fromUtf8(source);
        ++*m_finished;
        return S_OK;
    }
    HRESULT GetMembers(const QString&, const QString&, const QString&, QString& members) override
    {
        members.clear();
        return S_OK;
    }
    HRESULT GetNames(QString& names) override
    {
        names = QStringLiteral("slow");
        return S_OK;
    }

private:
    qint64 m_until;
    std::shared_future<void> m_release;
    std::shared_ptr<std::atomic<int>> m_finished;
};

class ParseTimeout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_clock = ParseClock();
        ParseClock() = [] { return FakeNow.load(); };
        FakeNow = 0;
        TProjectClass::SetParseTimeoutForTests(20);
    }
    void TearDown() override
    {
        // Must come first: a worker left over from a time-out could otherwise still be running
        // while the clock and the factory are put back.
        AwaitDetachedParses();
        ParseClock() = m_clock;
        // The factory lambdas capture local variables of the test by reference, so they must not
        // stay installed after it.
        CobrnParserCoClass::Factory() = nullptr;
        TProjectClass::SetParseTimeoutForTests(-1);
    }
    std::function<qint64()> m_clock;
};

TEST_F(ParseTimeout, TwentyPointNineSecondsCompleteAndTwentyOneTimeOut)
{
    auto finished = std::make_shared<std::atomic<int>>(0);
    std::promise<void> ready;
    // The promise is fulfilled at once, so the first parser never blocks and only the clock
    // decides its outcome.
    ready.set_value();
    const std::shared_future<void> open = ready.get_future().share();
    // The limit is 20 seconds, but 20900 ms still passes and 21000 ms does not: the time counts in
    // whole seconds, 20 being within the limit and 21 beyond it.
    CobrnParserCoClass::Factory() = [&] { return std::make_shared<TSlowParser>(20900, open, finished); };
    TProjectClass inTime;
    inTime.ParsePascalSource(QString(), QByteArray("x"));
    EXPECT_EQ(inTime.ParseResult1, QStringList{QStringLiteral("TLate")});
    EXPECT_EQ(inTime.GetNames(), QStringLiteral("slow"));

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    CobrnParserCoClass::Factory() = [&] { return std::make_shared<TSlowParser>(21000, gate, finished); };
    // Without this the second parse would start at 20900, and the move to 21000 would look like a
    // tenth of a second.
    FakeNow = 0;
    auto late = std::make_unique<TProjectClass>();
    // An old result is put in so that the check below proves that a time-out empties the lists
    // instead of leaving them alone.
    late->ParseResult1 << QStringLiteral("old");
    late->ParsePascalSource(QString(), QByteArray("source"));
    EXPECT_TRUE(late->ParseResult1.isEmpty());
    EXPECT_TRUE(late->ParseResult3.isEmpty());
    // The project and its text go before the worker ends: the worker works
    // on its own copies and its result goes nowhere.
    late.reset();
    // The gate opens only once the project is gone, so the worker does the rest of its work with
    // no project left to report to.
    release.set_value();
    AwaitDetachedParses();
    // One for the parse in time and one for the late one, which ran to its end although its result
    // was dropped. The wait before this line makes sure the count is final.
    EXPECT_EQ(finished->load(), 2);
}

} // namespace
