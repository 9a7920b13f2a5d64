#include "tools/externaltools/ToolHandlerU.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <csignal>

namespace {

struct TRecord
{
    int Kind;
    QByteArray Data;
};

void WriteFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeUser);
}

// Whether any live (not zombie) process is in the group.
bool GroupAlive(qint64 group)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group)
            return true;
    }
    return false;
}

class ToolHandlerTest : public TempFoldersTest
{
protected:
    void SetUp() override
    {
        Handler.DataFolder = Folders().DataDir();
        Handler.CatchOutput = true;
        Handler.ShowMessage = [this](const QString& text, bool error) { Messages << (error ? "E:" : "I:") + text; };
        Handler.BeginRun = [this] { ++Begins; };
        Handler.Output = [this](int kind, const QByteArray& data) { Records.push_back({kind, data}); };
    }

    // A tool: a shell script with the given body.
    QString Tool(const QString& name, const QByteArray& body)
    {
        const QString path = Folders().Path(name);
        WriteFile(path, "#!/bin/sh\n" + body, true);
        return path;
    }

    QByteArray Text() const
    {
        QByteArray all;
        for (const TRecord& r : Records)
            if (r.Kind == 1)
                all += r.Data;
        return all;
    }

    QStringList Scripts() const
    {
        return QDir(Folders().DataDir() + QStringLiteral("Temp")).entryList(QDir::Files);
    }

    TToolHandler Handler;
    QStringList Messages;
    std::vector<TRecord> Records;
    int Begins = 0;
};

TEST(ToolMacros, OnePassQuotedForTheShellOnlyInParams)
{
    const QString file = QStringLiteral("/tmp/d ir/a'b.txt");
    struct TCase
    {
        const char* Field;
        TToolHandler::TQuoting Quoting;
        QString Expected;
    } cases[] = {
        {"%File%", TToolHandler::TQuoting::ShellWord, QStringLiteral("'/tmp/d ir/a'\\''b.txt'")},
        {"%File% %basename%", TToolHandler::TQuoting::Raw, QStringLiteral("/tmp/d ir/a'b.txt %basename%")},
        {"%FileDir%out.txt", TToolHandler::TQuoting::Raw, QStringLiteral("/tmp/d ir/out.txt")},
        {"%BaseName% %BASENAME%", TToolHandler::TQuoting::Raw, QStringLiteral("a'b.txt a'b.txt")},
        {"%Win%", TToolHandler::TQuoting::Raw, QStringLiteral("/usr")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TToolHandler::ExpandMacros(QString::fromUtf8(c.Field), file, c.Quoting), c.Expected) << c.Field;
    // A file named like a macro keeps its name: inserted text is not read again.
    EXPECT_EQ(TToolHandler::ExpandMacros(QStringLiteral("%File% %Win%"), QStringLiteral("/x/%Win%.txt"),
                                         TToolHandler::TQuoting::Raw),
              QStringLiteral("/x/%Win%.txt /usr"));
    const QString search = QStringLiteral("/a;/b");
    EXPECT_EQ(TToolHandler::ExpandMacros(QStringLiteral("-I %SearchPath%"), file, TToolHandler::TQuoting::ShellWord,
                                         &search),
              QStringLiteral("-I '/a;/b'"));
}

TEST_F(ToolHandlerTest, StdoutAndStderrArriveWholeInTheOrderWritten)
{
    Handler.Executable = Tool(QStringLiteral("t.sh"), "echo one; echo two >&2; echo three; echo four >&2\n");
    EXPECT_FALSE(Handler.Run().isEmpty());
    EXPECT_EQ(Begins, 1);
    EXPECT_EQ(Text(), QByteArray("one\ntwo\nthree\nfour\n"));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(ToolHandlerTest, RecordsOfAtMost2400BytesAndOneEmptyForSilence)
{
    Handler.Executable = Tool(QStringLiteral("t.sh"), "head -c 5000 /dev/zero | tr '\\0' x\n");
    Handler.Run();
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(Records[0].Data.size(), 2400);
    EXPECT_EQ(Records[1].Data.size(), 2400);
    EXPECT_EQ(Records[2].Data.size(), 200);

    Records.clear();
    Handler.Executable = Tool(QStringLiteral("quiet.sh"), "exit 3\n");
    Handler.Run();
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Kind, 1);
    EXPECT_TRUE(Records[0].Data.isEmpty());

    // NUL bytes are dropped, not taken as the end of the record.
    Records.clear();
    Handler.Executable = Tool(QStringLiteral("nul.sh"), "printf 'ab\\000cd'\n");
    Handler.Run();
    EXPECT_EQ(Text(), QByteArray("abcd"));
}

TEST_F(ToolHandlerTest, MegabytesOnStderrNeverBlock)
{
    Handler.Executable = Tool(QStringLiteral("t.sh"), "head -c 3000000 /dev/zero | tr '\\0' e >&2; echo done\n");
    Handler.Run();
    const QByteArray text = Text();
    EXPECT_EQ(text.size(), 3000005);
    EXPECT_TRUE(text.endsWith("done\n"));
    for (const TRecord& r : Records)
        EXPECT_LE(r.Data.size(), TToolHandler::RecordSize);
}

TEST_F(ToolHandlerTest, HostileDocumentNameIsTwoArgumentsAndRunsNothing)
{
    const QString folder = Folders().Path(QStringLiteral("docs"));
    QDir().mkpath(folder);
    const QString doc = folder + QStringLiteral("/a b'$(touch PWNED)\"x.txt");
    WriteFile(doc, "text");
    Handler.DocumentFileName = doc;
    Handler.Executable = Tool(QStringLiteral("args.sh"), "for a in \"$@\"; do echo \"[$a]\"; done; pwd\n");
    Handler.Params = QStringLiteral("%File% %BaseName%");
    Handler.Directory = QStringLiteral("%FileDir%");
    Handler.Run();
    const QByteArray expected = "[" + doc.toUtf8() + "]\n[a b'$(touch PWNED)\"x.txt]\n" +
                                QFileInfo(folder).canonicalFilePath().toUtf8() + "\n";
    EXPECT_EQ(Text(), expected);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/PWNED")));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/PWNED")));
    EXPECT_FALSE(QFile::exists(Folders().Path(QStringLiteral("PWNED"))));
}

TEST_F(ToolHandlerTest, ScriptIsPrivateNumberedAndLfOnly)
{
    const QString dotted = Folders().Path(QStringLiteral("proj.v2"));
    QDir().mkpath(dotted);
    Handler.Executable = u'"' + Tool(QStringLiteral("my tool.sh"), "pwd\n") + u'"';
    Handler.Directory = dotted;
    const int before = TToolHandler::RunCounter();
    const QString script = Handler.Run();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(TToolHandler::RunCounter(), before + 1);
    EXPECT_EQ(QFileInfo(script).fileName(),
              QStringLiteral("ov100%1_%2.sh").arg(before + 1).arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(QFile(script).permissions() & 0x0FFF & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner),
              QFileDevice::Permissions());
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains('\r'));
    // An existing folder with a dot is the run folder itself.
    EXPECT_EQ(Text(), QFileInfo(dotted).canonicalFilePath().toUtf8() + "\n");
}

TEST_F(ToolHandlerTest, RefusalsShowTheirMessageAndWriteNoScript)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TToolHandler&)> Setup;
        QString Message;
    } cases[] = {
        {"unsaved document", [](TToolHandler& h) { h.Params = QStringLiteral("%File%"); },
         QStringLiteral("I:Please save your file to disk so that the Tool can work with it")},
        {"missing program", [](TToolHandler& h) { h.Executable = QStringLiteral("/nonexistent/cc"); },
         QStringLiteral("E:The Executable \"/nonexistent/cc\" does not exist!\nPlease correct the entry.")},
        {"search path in itself", [](TToolHandler& h) { h.SearchPath = QStringLiteral("/usr;%SearchPath%"); },
         QStringLiteral("E:Defining \"%SearchPath%\" in the Search Path itself is not valid!")},
    };
    for (const TCase& c : cases) {
        Messages.clear();
        Handler.Executable = Tool(QStringLiteral("ok.sh"), "echo hi\n");
        Handler.Params.clear();
        Handler.SearchPath.clear();
        c.Setup(Handler);
        EXPECT_TRUE(Handler.Run().isEmpty()) << c.Name;
        EXPECT_EQ(Messages, QStringList{c.Message}) << c.Name;
    }
    EXPECT_TRUE(Scripts().isEmpty());
    EXPECT_TRUE(Records.empty());
}

TEST_F(ToolHandlerTest, OutputFileWithAMacroIsDeliveredAfterTheText)
{
    const QString doc = Folders().Path(QStringLiteral("doc.c"));
    WriteFile(doc, "int x;");
    Handler.DocumentFileName = doc;
    Handler.Executable = Tool(QStringLiteral("t.sh"), "echo result > \"$1\"; echo ok\n");
    Handler.Params = QStringLiteral("%FileDir%out.txt");
    Handler.OutputFilePath = QStringLiteral("%FileDir%out.txt");
    Handler.UseOutputFile = true;
    Handler.Run();
    ASSERT_EQ(Records.size(), 2u);
    EXPECT_EQ(Records[1].Kind, 0);
    EXPECT_EQ(Records[1].Data, QFile::encodeName(Folders().Path(QStringLiteral("out.txt"))));

    // Without CatchOutput nothing is delivered, the output file neither.
    Records.clear();
    Handler.CatchOutput = false;
    Handler.Run();
    EXPECT_TRUE(Records.empty());
}

TEST_F(ToolHandlerTest, CancelEndsTheWholeProcessGroup)
{
    // The shell ignores SIGTERM, so the SIGKILL that follows has to end it.
    Handler.Executable = Tool(QStringLiteral("hang.sh"), "echo started; trap '' TERM; sleep 60 & sleep 60; wait\n");
    qint64 group = 0;
    Handler.RunningChanged = [&](bool running) {
        if (running) {
            group = Handler.ProcessGroup();
            QTimer::singleShot(300, [&] { TToolHandler::CancelAll(); });
        }
    };
    QElapsedTimer clock;
    clock.start();
    Handler.Run();
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_GT(group, 0);
    QElapsedTimer gone;
    gone.start();
    while (GroupAlive(group) && gone.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(GroupAlive(group));
    EXPECT_TRUE(Text().startsWith("started\n"));
    EXPECT_TRUE(Text().endsWith("The tool was stopped.\n"));
}

} // namespace
