#include "tools/externaltools/ToolHandlerU.h"

#include "core/routines/BrnRoutines.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/LoopGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_runCounter = 0;
QList<TToolHandler*> g_running;

// Where the folders the macros name live on this system.
const QString WindowsFolder = QStringLiteral("/usr");
const QString System32Folder = QStringLiteral("/usr/bin");
const QString ProgramFilesFolder = QStringLiteral("/opt");

const QString FileMacro = QStringLiteral("%File%");
const QString BaseNameMacro = QStringLiteral("%BaseName%");
const QString FileDirMacro = QStringLiteral("%FileDir%");
const QString SearchPathMacro = QStringLiteral("%SearchPath%");

bool NamesDocument(const QString& field)
{
    return field.contains(FileMacro) || field.contains(BaseNameMacro) || field.contains(FileDirMacro);
}

// The folder part of a path, with its trailing "/" (empty without one).
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A path field the user wrote in double quotes, as the help shows it: the
// path inside them.
QString WithoutOuterQuotes(QString text)
{
    if (text.startsWith(u'"')) {
        text.remove(0, 1);
        if (text.endsWith(u'"'))
            text.chop(1);
    }
    return text;
}

QString Unquoted(QString text)
{
    text.remove(u'"');
    return text;
}

// The folders of a search path, each followed by all its sub-folders, every
// folder once; names with a blank or a comma quoted.
QString ExtendSearchPath(const QString& searchPath)
{
    QStringList folders;
    QSet<QString> seen;
    for (const QString& part : searchPath.split(u';', Qt::SkipEmptyParts)) {
        QString folder = Unquoted(part);
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        QStringList found;
        if (!ListSubFolders(folder, found))
            found = {folder};
        for (const QString& f : found)
            if (!seen.contains(f)) {
                seen.insert(f);
                folders << f;
            }
    }
    for (QString& f : folders)
        if (f.contains(u' ') || f.contains(u','))
            f = u'"' + f + u'"';
    return folders.join(u';');
}

// Creates the script only when no file of that name exists, readable by the
// user alone, and whole: a script cut short would run half its commands.
bool WriteScript(const QString& fileName, const QByteArray& content, QString& reason)
{
    return WriteWholeFile(fileName, content, &reason, {.Mode = 0600, .NoReplace = true, .ThroughSymlinks = false});
}

} // namespace

TToolHandler::TToolHandler(QObject* parent) : QObject(parent) {}

TToolHandler::~TToolHandler()
{
    if (Running()) {
        // Nothing may outlive its run: end the group at once.
        ::kill(pid_t(-m_group), SIGKILL);
        m_process->waitForFinished(1000);
    }
    g_running.removeAll(this);
}

QString TToolHandler::ShellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString TToolHandler::ExpandMacros(const QString& field, const QString& fileName, TQuoting quoting,
                                   const QString* searchPath)
{
    struct TMacro
    {
        const QString& Name;
        QString Value;
    };
    const std::array<TMacro, 7> macros{{
        {FileMacro, fileName},
        {BaseNameMacro, QFileInfo(fileName).fileName()},
        {FileDirMacro, FolderOf(fileName)},
        {QStringLiteral("%Win%"), WindowsFolder},
        {QStringLiteral("%System32%"), System32Folder},
        {QStringLiteral("%ProgFiles%"), ProgramFilesFolder},
        {SearchPathMacro, searchPath ? *searchPath : QString()},
    }};
    std::array<bool, 7> active{};
    bool any = false;
    for (size_t m = 0; m < macros.size(); ++m) {
        active[m] = (m + 1 < macros.size() || searchPath) && field.contains(macros[m].Name);
        any = any || active[m];
    }
    if (!any)
        return field;

    // In shell text the user's own quotes decide how a value goes in: it has
    // to stay one word and plain text wherever it stands, so "%File%" and
    // '%File%' work as well as %File%.
    enum class TContext : unsigned char { Plain, SingleQuoted, DoubleQuoted };
    TContext context = TContext::Plain;
    auto insert = [&](const QString& value) -> QString {
        if (quoting == TQuoting::Raw)
            return value;
        switch (context) {
        case TContext::Plain:
            return ShellQuote(value);
        case TContext::SingleQuoted: {
            // Nothing escapes inside single quotes: a quote in the value
            // ends them, comes as \' and opens them again.
            QString text = value;
            return text.replace(u'\'', QStringLiteral("'\\''"));
        }
        case TContext::DoubleQuoted: {
            QString text;
            text.reserve(value.size());
            for (const QChar c : value) {
                if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
                    text += u'\\';
                text += c;
            }
            return text;
        }
        }
        return value;
    };

    QString result;
    result.reserve(field.size());
    qsizetype i = 0;
    while (i < field.size()) {
        const QChar c = field.at(i);
        if (c == u'%') {
            bool replaced = false;
            for (size_t m = 0; m < macros.size(); ++m) {
                if (!active[m] || !QStringView(field).mid(i).startsWith(macros[m].Name, Qt::CaseInsensitive))
                    continue;
                result += insert(macros[m].Value);
                i += macros[m].Name.size();
                replaced = true;
                break;
            }
            if (replaced)
                continue;
        }
        result += c;
        ++i;
        if (quoting == TQuoting::Raw)
            continue;
        switch (context) {
        case TContext::Plain:
            if (c == u'\'')
                context = TContext::SingleQuoted;
            else if (c == u'"')
                context = TContext::DoubleQuoted;
            break;
        case TContext::SingleQuoted:
            if (c == u'\'')
                context = TContext::Plain;
            break;
        case TContext::DoubleQuoted:
            if (c == u'"')
                context = TContext::Plain;
            break;
        }
        // A backslash outside single quotes takes the next character as it
        // is (a quote it escapes opens or closes nothing); a macro after it
        // is still a macro.
        if (c == u'\\' && context != TContext::SingleQuoted && i < field.size() && field.at(i) != u'%')
            result += field.at(i++);
    }
    return result;
}

void TToolHandler::Message(const QString& text, bool error)
{
    if (ShowMessage)
        ShowMessage(text, error);
}

QString TToolHandler::Run()
{
    const bool needsDocument = NamesDocument(Executable) || NamesDocument(Params) ||
                               NamesDocument(OutputFilePath) || NamesDocument(SearchPath) ||
                               Directory.contains(FileDirMacro);
    if (needsDocument && DocumentFileName.isEmpty()) {
        Message(QStringLiteral("Please save your file to disk so that the Tool can work with it"), false);
        return {};
    }
    const QString& file = DocumentFileName;
    QString searchPath = SearchPath;
    if (!searchPath.isEmpty()) {
        if (searchPath.contains(SearchPathMacro, Qt::CaseInsensitive)) {
            Message(QStringLiteral("Defining \"%SearchPath%\" in the Search Path itself is not valid!"), true);
            return {};
        }
        searchPath = ExpandMacros(searchPath, file, TQuoting::Raw);
    }
    if (RecursiveDirSearch && !searchPath.isEmpty())
        searchPath = ExtendSearchPath(searchPath);
    // Inside the one program word and the folder word the search path goes in
    // as text; quotes in it would only end those words.
    const QString rawSearchPath = Unquoted(searchPath);

    // The program: one path, tested as it is and written as one word.
    const QString program = ExpandMacros(WithoutOuterQuotes(Executable), file, TQuoting::Raw, &rawSearchPath);
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        Message(QStringLiteral("The Executable \"") + program + QStringLiteral("\" does not exist!\n") +
                    QStringLiteral("Please correct the entry."),
                true);
        return {};
    }
    const QString params = Params.isEmpty() ? QString() : ExpandMacros(Params, file, TQuoting::Shell, &searchPath);
    const QString outputFile = OutputFilePath.isEmpty() ? QString()
                                                        : ExpandMacros(WithoutOuterQuotes(OutputFilePath), file,
                                                                       TQuoting::Raw, &rawSearchPath);
    const QString directory =
        Directory.isEmpty() ? QString()
                            : ExpandMacros(WithoutOuterQuotes(Directory), file, TQuoting::Raw, &rawSearchPath);

    // An existing folder is the run folder, dots and all; otherwise a path
    // with a dot names a file, whose folder is meant.
    QString runFolder = directory;
    if (!runFolder.isEmpty() && !QFileInfo(runFolder).isDir() && runFolder.contains(u'.'))
        runFolder = FolderOf(runFolder);

    const int number = ++g_runCounter;
    QByteArray script;
    if (!runFolder.isEmpty())
        script += "cd -- " + ShellQuote(runFolder).toUtf8() + '\n';
    script += ShellQuote(program).toUtf8();
    if (!params.isEmpty())
        script += ' ' + params.toUtf8();
    script += '\n';

    const QString tempFolder = DataFolder + QStringLiteral("Temp/");
    QDir().mkpath(tempFolder);
    const QString scriptName =
        tempFolder + QStringLiteral("ov100%1_%2.sh").arg(number).arg(QCoreApplication::applicationPid());
    if (QString reason; !WriteScript(scriptName, script, reason)) {
        Message(QStringLiteral("The tool's script \"") + scriptName + QStringLiteral("\" could not be written: ") +
                    reason,
                true);
        return {};
    }
    m_outputFile = outputFile;
    // The script has done its work when the tool ends, however it ends (it
    // did not start, it was stopped, the program closes meanwhile).
    const auto removeScript = qScopeGuard([&scriptName] { QFile::remove(scriptName); });
    RunBatchFile(scriptName);
    return scriptName;
}

void TToolHandler::Deliver(QByteArray& pending, bool all)
{
    // A NUL byte in a tool's output would end the text of its record.
    pending.replace('\0', QByteArray());
    qsizetype at = 0;
    while (pending.size() - at >= RecordSize || (all && at < pending.size())) {
        const QByteArray record = pending.mid(at, RecordSize);
        at += record.size();
        m_delivered = true;
        if (Output)
            Output(1, record);
    }
    pending.remove(0, at);
}

void TToolHandler::RunBatchFile(const QString& scriptName)
{
    QProcess process;
    process.setProgram(QStringLiteral("sh"));
    process.setArguments({scriptName});
    process.setStandardInputFile(QProcess::nullDevice());
    if (CatchOutput)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardOutputFile(QProcess::nullDevice());
    if (!CatchOutput)
        process.setStandardErrorFile(QProcess::nullDevice());
    // The tool and whatever it starts form one group, so that a cancel ends
    // them all.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    m_cancelled = false;
    m_delivered = false;
    if (CatchOutput && BeginRun)
        BeginRun();

    QByteArray pending;
    QTimer flush; // a partial record waits this long for the rest
    flush.setSingleShot(true);
    flush.setInterval(100);
    QEventLoop loop;
    connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        pending += process.readAllStandardOutput();
        Deliver(pending, false);
        if (!pending.isEmpty() && !flush.isActive())
            flush.start();
    });
    connect(&flush, &QTimer::timeout, &loop, [&] { Deliver(pending, true); });
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });

    process.start();
    if (!process.waitForStarted(-1))
        return;
    // The window's close and the session's end stop the tool, as its Cancel
    // does, and wait until it has ended. The user goes on meanwhile (the
    // status bar's Cancel stops it).
    const TLoopGuard guard(QStringLiteral("Tool"), [this] { Cancel(); }, TLoopGuard::EndOnClose,
                           TLoopGuard::LetsInputThrough);
    m_process = &process;
    m_group = process.processId();
    g_running.append(this);
    if (RunningChanged)
        RunningChanged(true);

    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        // The program is closing: every event loop was told to end, ours
        // too. The tool goes with it, without the event loop's help.
        Cancel();
        if (!process.waitForFinished(KillGraceMs))
            ::kill(pid_t(-m_group), SIGKILL);
        process.waitForFinished(1000);
    }

    g_running.removeAll(this);
    m_process = nullptr;
    m_group = 0;
    if (RunningChanged)
        RunningChanged(false);

    if (!CatchOutput)
        return;
    pending += process.readAllStandardOutput();
    Deliver(pending, true);
    if (m_cancelled) {
        m_delivered = true;
        if (Output)
            Output(1, QByteArrayLiteral("\nThe tool was stopped.\n"));
    }
    if (!m_delivered && Output)
        Output(1, QByteArray());
    if (UseOutputFile && !m_outputFile.isEmpty() && QFileInfo(m_outputFile).isFile() && Output)
        Output(0, QFile::encodeName(m_outputFile));
}

bool TToolHandler::Running() const
{
    return m_process && m_group > 0 && m_process->state() != QProcess::NotRunning;
}

void TToolHandler::Cancel()
{
    if (!Running() || m_cancelled)
        return;
    m_cancelled = true;
    const pid_t group = pid_t(m_group);
    ::kill(-group, SIGTERM);
    // Whatever ignores SIGTERM goes with SIGKILL; members that outlive the
    // shell (a tool's own children) are ended with it.
    QTimer::singleShot(KillGraceMs, [group] { ::kill(-group, SIGKILL); });
}

void TToolHandler::CancelAll()
{
    const QList<TToolHandler*> running = g_running;
    for (TToolHandler* handler : running)
        handler->Cancel();
}

int TToolHandler::RunCounter()
{
    return g_runCounter;
}
