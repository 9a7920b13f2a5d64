/*
 * Runs TToolHandler against real shell scripts in a temporary folder and checks what comes out of
 * it. The fixture hooks the handler's callbacks, so that messages, starts of a run and output
 * records collect in members which each test compares after Run returns. Tests that run the
 * handler several times clear those members in between. The macro expansion is checked on its own,
 * without a process. The code relies on a POSIX shell and on /proc, the latter to see whether a
 * cancelled tool's processes are gone.
 */
#include "tools/externaltools/ToolHandlerU.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <csignal>

namespace {

// One call of the handler's Output callback. In these tests Kind 1 carries text of the tool and
// Kind 0 the name of its output file.
struct TRecord
{
    int Kind;
    QByteArray Data;
};

// A failed assertion leaves only this helper, not the test that called it, so the test goes on
// with the failure noted.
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
        // Entries that are no processes have no such file, and a process may end between the
        // listing and this open; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces and parentheses, so
        // only the last one closes it for certain.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        // Skipping the parenthesis and the space makes the state field 0, the parent field 1 and
        // the process group field 2. For "812 (my sh) S 1 810 ..." these are "S", "1" and "810".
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
        // The prefix keeps the kind of message in the same string, so one comparison checks both
        // the text and whether it was shown as an error.
        Handler.ShowMessage = [this](const QString& text, bool error) { Messages << (error ? "E:" : "I:") + text; };
        Handler.BeginRun = [this] { ++Begins; };
        Handler.Output = [this](int kind, const QByteArray& data) { Records.push_back({kind, data}); };
    }

    // A tool: a shell script with the given body.
    QString Tool(const QString& name, const QByteArray& body)
    {
        const QString path = Folders().Path(name);
        // A second tool of the same name replaces the first, since the file is opened for writing
        // from its start.
        WriteFile(path, "#!/bin/sh\n" + body, true);
        return path;
    }

    // Joins the text records in the order they came. The borders between records are lost, so
    // tests of the record sizes look at Records itself.
    QByteArray Text() const
    {
        QByteArray all;
        for (const TRecord& r : Records)
            if (r.Kind == 1)
                all += r.Data;
        return all;
    }

    // A Temp folder that does not exist gives an empty list, the same as one with no scripts left
    // in it.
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
    // The name holds a space, both kinds of quote and a dollar sign, so each way of quoting has
    // something it must treat differently.
    const QString file = QStringLiteral("/tmp/d ir/a'b\"$c.txt");
    using Q = TToolHandler::TQuoting;
    // Within single quotes a shell can't escape anything, so a quote in the value closes them,
    // adds an escaped quote and opens them again: a'b becomes 'a'\''b'. Within double quotes it is
    // the double quote and the dollar sign that need a backslash. Macro names are matched in the
    // spellings %BaseName% and %BASENAME%, while %basename% stays as it is. %FileDir% ends with a
    // slash, so a file name can follow it directly.
    struct TCase
    {
        const char* Field;
        Q Quoting;
        QString Expected;
    } cases[] = {
        {"%File%", Q::Shell, QStringLiteral("'/tmp/d ir/a'\\''b\"$c.txt'")},
        // Inside the user's quotes the value is escaped for them, not quoted again.
        {"\"%File%\"", Q::Shell, QStringLiteral("\"/tmp/d ir/a'b\\\"\\$c.txt\"")},
        {"'%File%'", Q::Shell, QStringLiteral("'/tmp/d ir/a'\\''b\"$c.txt'")},
        // An escaped quote opens nothing; the quotes after it are the user's.
        {"\\\"%Win% \"%Win%\"", Q::Shell, QStringLiteral("\\\"'/usr' \"/usr\"")},
        {"%File% %basename%", Q::Raw, QStringLiteral("/tmp/d ir/a'b\"$c.txt %basename%")},
        {"%FileDir%out.txt", Q::Raw, QStringLiteral("/tmp/d ir/out.txt")},
        {"%BaseName% %BASENAME%", Q::Raw, QStringLiteral("a'b\"$c.txt a'b\"$c.txt")},
        {"%Win%", Q::Raw, QStringLiteral("/usr")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TToolHandler::ExpandMacros(QString::fromUtf8(c.Field), file, c.Quoting), c.Expected) << c.Field;
    // A file named like a macro keeps its name: inserted text is not read again.
    EXPECT_EQ(TToolHandler::ExpandMacros(QStringLiteral("%File% %Win%"), QStringLiteral("/x/%Win%.txt"), Q::Raw),
              QStringLiteral("/x/%Win%.txt /usr"));
    // The search path is handed over by pointer and only here. It has to come out quoted, because
    // a bare semicolon would end the shell command after /a.
    const QString search = QStringLiteral("/a;/b");
    EXPECT_EQ(TToolHandler::ExpandMacros(QStringLiteral("-I %SearchPath%"), file, Q::Shell, &search),
              QStringLiteral("-I '/a;/b'"));
}

// What the tool is given, for the parameters as users write them, with a
// document name that would break out of any quoting done wrong.
TEST_F(ToolHandlerTest, EachPlaceholderReachesTheToolAsTheDocumentsNameAndRunsNothing)
{
    const QString folder = Folders().Path(QStringLiteral("d ir"));
    QDir().mkpath(folder);
    // Besides quotes, a backslash and a line break, the name carries a command in both forms of
    // command substitution. If either were ever run, it would leave a file called PWNED behind.
    const QString name = QStringLiteral("a b'$(touch PWNED)\"x`touch PWNED`\\\n$HOME.txt");
    const QString doc = folder + u'/' + name;
    WriteFile(doc, "text");
    Handler.DocumentFileName = doc;
    // Each argument is printed in brackets, so a name split in two shows as two pairs. A line
    // break and the tool's working folder follow: arguments a and b give "[a][b]", then the folder
    // on the next line.
    Handler.Executable = Tool(QStringLiteral("args.sh"), "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; pwd\n");
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // In the last case the quoted part and the text around it join to a single argument, as a
    // shell does it: -o"%FileDir%"out arrives as -o, the folder, a slash and out.
    struct TCase
    {
        const char* Params;
        const char* Directory;
        QStringList Arguments;
    } cases[] = {
        {"%File% %BaseName%", "%FileDir%", {doc, name}},
        // The help's own example.
        {"\"%File%\"", "\"%FileDir%\"", {doc}},
        {"'%File%'", "%FileDir%", {doc}},
        {"-o\"%FileDir%\"out '<%BaseName%>' x%BaseName%", "%FileDir%", {u"-o" + folder + u"/out", u'<' + name + u'>', u'x' + name}},
    };
    for (const TCase& c : cases) {
        // Text joins everything received so far, so the output of the case before has to go first.
        Records.clear();
        Handler.Params = QString::fromUtf8(c.Params);
        Handler.Directory = QString::fromUtf8(c.Directory);
        Handler.Run();
        QByteArray expected;
        for (const QString& argument : c.Arguments)
            expected += '[' + argument.toUtf8() + ']';
        EXPECT_EQ(Text(), expected + '\n' + canonicalFolder.toUtf8() + '\n') << c.Params;
    }
    // A command in the name could have run in the tool's folder or in the one the test was started
    // from, so both are searched.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/PWNED")));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/PWNED")));
}

// The lines alternate between the two streams. Reading two separate pipes could not tell which
// line was written first, so the exact order is what is checked here.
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
    // 5000 bytes have to arrive as 2400, 2400 and 200, so the last record is shorter and nothing
    // is padded.
    Handler.Executable = Tool(QStringLiteral("t.sh"), "head -c 5000 /dev/zero | tr '\\0' x\n");
    Handler.Run();
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(Records[0].Data.size(), 2400);
    EXPECT_EQ(Records[1].Data.size(), 2400);
    EXPECT_EQ(Records[2].Data.size(), 200);

    Records.clear();
    // A tool that prints nothing still gives one record, an empty one, and its exit code of 3 adds
    // no text.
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
    // Three million bytes are far more than a pipe holds. If nobody read them, the tool would hang
    // in its write to stderr and never reach the echo. The sum is 3000000 plus the 5 bytes of
    // "done" and its line end.
    Handler.Executable = Tool(QStringLiteral("t.sh"), "head -c 3000000 /dev/zero | tr '\\0' e >&2; echo done\n");
    Handler.Run();
    const QByteArray text = Text();
    EXPECT_EQ(text.size(), 3000005);
    EXPECT_TRUE(text.endsWith("done\n"));
    for (const TRecord& r : Records)
        EXPECT_LE(r.Data.size(), TToolHandler::RecordSize);
}

TEST_F(ToolHandlerTest, ScriptIsPrivateNumberedLfOnlyAndGoesWhenTheToolEnds)
{
    const QString dotted = Folders().Path(QStringLiteral("proj.v2"));
    QDir().mkpath(dotted);
    // The name has a space, so the path is put in quotes, as a user would have to enter it.
    Handler.Executable = u'"' + Tool(QStringLiteral("my tool.sh"), "pwd\n") + u'"';
    Handler.Directory = dotted;
    // The counter belongs to the class and other tests raise it too, so only the difference made
    // by this run can be checked.
    const int before = TToolHandler::RunCounter();
    QByteArray content;
    QFileDevice::Permissions permissions;
    // The script exists only while the tool runs, so its content and permissions are copied from
    // within this callback and checked after Run has returned.
    Handler.RunningChanged = [&](bool running) {
        const QStringList scripts = Scripts();
        if (!running || scripts.size() != 1)
            return;
        QFile f(Folders().DataDir() + QStringLiteral("Temp/") + scripts[0]);
        permissions = f.permissions();
        if (f.open(QIODevice::ReadOnly))
            content = f.readAll();
    };
    const QString script = Handler.Run();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(TToolHandler::RunCounter(), before + 1);
    EXPECT_EQ(QFileInfo(script).fileName(),
              QStringLiteral("ov100%1_%2.sh").arg(before + 1).arg(QCoreApplication::applicationPid()));
    // The mask keeps the bits for user, group and others. Once reading and writing by the user are
    // taken out nothing may be left, so the script can't be executed directly and nobody else can
    // open it.
    EXPECT_EQ(permissions & 0x0FFF & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadOwner |
                                       QFileDevice::WriteOwner),
              QFileDevice::Permissions());
    EXPECT_TRUE(content.startsWith("cd -- ")) << content.toStdString();
    EXPECT_FALSE(content.contains('\r'));
    // An existing folder with a dot is the run folder itself.
    EXPECT_EQ(Text(), QFileInfo(dotted).canonicalFilePath().toUtf8() + "\n");
    // The script went with the tool, also when the tool could not start.
    EXPECT_TRUE(Scripts().isEmpty());
    // With a PATH that leads nowhere the shell is not found, so the start itself fails. The old
    // value is put back right after the run, because the tests that follow in this process need
    // it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    Records.clear();
    Handler.Run();
    qputenv("PATH", path);
    EXPECT_TRUE(Records.empty()) << "the shell was not found, nothing ran";
    EXPECT_TRUE(Scripts().isEmpty());
}

TEST_F(ToolHandlerTest, RefusalsShowTheirMessageAndWriteNoScript)
{
    // Each case starts from a handler that would run and spoils one setting. No document name is
    // ever set in this test, which is what makes %File% a refusal.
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
        // The whole list is compared, so a second message would fail the case as well.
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
    // The tool receives the path as its first argument and writes there. The output file setting
    // holds the same macro, so both have to expand to out.txt beside the document.
    Handler.Params = QStringLiteral("%FileDir%out.txt");
    Handler.OutputFilePath = QStringLiteral("%FileDir%out.txt");
    Handler.UseOutputFile = true;
    Handler.Run();
    // The first record is the "ok" from standard output. The second holds the path of the output
    // file in the encoding of file names, not what is in the file.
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
    // Noted while the tool runs, for use after Run has returned.
    qint64 group = 0;
    Handler.RunningChanged = [&](bool running) {
        if (running) {
            group = Handler.ProcessGroup();
            // The delay gives the script time to print its line and set its trap. The timer can
            // fire only because Run lets events through while it waits.
            QTimer::singleShot(300, [&] { TToolHandler::CancelAll(); });
        }
    };
    QElapsedTimer clock;
    clock.start();
    Handler.Run();
    // The script would sleep for 60 seconds, so a return within 10 shows that the cancellation
    // ended it.
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_GT(group, 0);
    QElapsedTimer gone;
    gone.start();
    // Processes that were killed may take a moment to vanish, so the group is polled for up to
    // five seconds, with events still running.
    while (GroupAlive(group) && gone.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(GroupAlive(group));
    EXPECT_TRUE(Scripts().isEmpty());
    EXPECT_TRUE(Text().startsWith("started\n"));
    // This line does not come from the script; it is added to the output after the cancellation.
    EXPECT_TRUE(Text().endsWith("The tool was stopped.\n"));
}

} // namespace
