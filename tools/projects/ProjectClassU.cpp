/*
 * Loads the file lists of a project according to its extension, runs Pascal parses as jobs with a
 * time limit, and keeps the list of open projects. A job works only on a shared block of its own
 * and never on the project; the waiting side copies the results over after the wait has succeeded.
 * The parser object of the last parse that ended in time is kept as well, because GetNames and
 * GetMembers ask it later.
 */
#include "tools/projects/ProjectClassU.h"

#include "core/settings/PreferencesHandlerU.h"
#include "core/text/CommaText.h"
#include "tools/projects/ParseWait.h"
#include "tools/projects/ProjectIntf.h"

#include <QFileInfo>

namespace {

// Negative means that no test has set a time-out; 0 is a real value and overrides the preference.
int TestTimeout = -1;

// What one Pascal parse works on and gives: the worker owns it together
// with the waiting side, so a parse given up on reads nothing that is freed.
struct TPascalParse
{
    QString FileName;
    QByteArray Source;
    TParserRef Parser;
    // In the order types, headers, bodies, used units. They stay empty when the parser reports
    // failure.
    QStringList Results[4];
};

} // namespace

// A parser exists from the start, so the names can be asked for before anything is parsed.
TProjectClass::TProjectClass() : Parser(CobrnParserCoClass::Create()) {}

TProjectClass::~TProjectClass() = default;

int TProjectClass::GetProjectKind(const QString& ext)
{
    const QString e = ext.toUpper();
    if (e == u".DPR")
        return 0;
    if (e == u".CPP" || e == u".VCPROJ" || e == u".DSP")
        return 1;
    if (e == u".CS")
        return 2;
    if (e == u".VBP")
        return 3;
    if (e == u".JAVA")
        return 4;
    if (e == u".OVP")
        return 5;
    return 6;
}

// The name and kind are set before any list is read, so they hold even when reading throws. Kinds
// without a loader end with just these two.
bool TProjectClass::LoadFromFile(const QString& fileName, bool flag)
{
    ProjectFileName = fileName;
    const QString suffix = QFileInfo(fileName).suffix();
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix.toUpper();
    ProjectKind = GetProjectKind(ext);
    switch (ProjectKind) {
    case 0:
        LoadDelphiProject();
        break;
    case 1:
        // .dsp and .cpp files list nothing that is read.
        if (ext == u".VCPROJ")
            LoadVCProj(fileName);
        break;
    case 5:
        LoadFileList(fileName);
        break;
    default:
        break;
    }
    return flag;
}

void TProjectClass::LoadFileList(const QString& fileName)
{
    // Only a regular file is read: a named pipe would hold the reading up.
    if (!QFileInfo(fileName).isFile())
        return;
    const TOvpContent content = LoadProjectFile(fileName);
    for (const QString& path : content.Paths) {
        QString folder, name;
        SplitProjectPath(path, folder, name);
        // Both lists grow in the same step, since an index stands for one file across the two.
        // Entries are added to what the lists already hold.
        FolderList << folder;
        NameList << name;
    }
    // Checked after the entries are stored, so they stay when this throws: with a Count of 5 and
    // three paths, the three are listed and the error is raised. More paths than Count says are
    // accepted.
    if (content.Paths.size() < content.Count)
        throw EProjectFileError(QStringLiteral("%1: Count says %2 files, but the project lists %3.")
                                    .arg(fileName)
                                    .arg(content.Count)
                                    .arg(content.Paths.size()));
}

void TProjectClass::LoadVCProj(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return;
    const TVCProjContent content = LoadVCProjFile(fileName);
    SourceFiles = content.SourceFiles;
    HeaderFiles = content.HeaderFiles;
    ResourceFiles = content.ResourceFiles;
}

void TProjectClass::LoadDelphiProject()
{
    struct TDelphiParse
    {
        QString FileName;
        QStringList Lists[3];
    };
    // Shared with the job by value, so the block lives until both sides have let go of it, even if
    // this method returns first.
    auto parse = std::make_shared<TDelphiParse>();
    parse->FileName = ProjectFileName;
    // The worker has a parser object of its own.
    auto job = TParseJob::Start([parse] {
        TParserRef parser = CobrnParserCoClass::Create();
        // The parser writes the unit names over the path it is given, so it gets a copy.
        QString names = parse->FileName, files, folders;
        parser->SetParseMode(6);
        // Negative results are failures in the HRESULT convention. The lists then stay empty, and
        // the project ends up with empty lists too.
        if (parser->ParseProjectFile(names, files, folders, false) < 0)
            return;
        parse->Lists[0] = FromCommaText(names);
        parse->Lists[1] = FromCommaText(files);
        parse->Lists[2] = FromCommaText(folders);
    });
    // Given up as the program closes: the worker still fills the lists.
    if (!job->Wait(-1))
        return;
    ItemList = parse->Lists[0];
    // The parser's second and third lists are parallel; a parser that
    // answers otherwise gives no files rather than mismatched ones.
    if (parse->Lists[1].size() == parse->Lists[2].size()) {
        NameList = parse->Lists[1];
        FolderList = parse->Lists[2];
    }
}

// Three outcomes: a parse in time replaces the results and the parser; a failed parse does the
// same with empty results; a parse over time clears the results but keeps the earlier parser, so
// names and members still answer for the source before.
void TProjectClass::ParsePascalSource(const QString& fileName, const QByteArray& source)
{
    auto parse = std::make_shared<TPascalParse>();
    parse->FileName = fileName;
    parse->Source = source;
    // Each parse has a parser object of its own; the project takes it only
    // when the parse ends in time, so that names and members answer for it.
    parse->Parser = CobrnParserCoClass::Create();
    // The lambda captures the shared block and not this, so the project may be destroyed while a
    // late parse runs on.
    auto job = TParseJob::Start([parse] {
        QString l[4];
        parse->Parser->SetParseMode(6);
        if (parse->Parser->ParseSourceFile(parse->FileName, l[0], l[1], l[2], l[3], parse->Source) < 0)
            return;
        // The comma texts are split inside the job, so this work counts toward the time-out and
        // not against the caller.
        for (int i = 0; i < 4; ++i)
            parse->Results[i] = FromCommaText(l[i]);
    });
    if (!job->Wait(ParseTimeoutSeconds())) {
        ParseResult1.clear();
        ParseResult2.clear();
        ParseResult3.clear();
        ParseResult4.clear();
        return;
    }
    ParseResult1 = parse->Results[0];
    ParseResult2 = parse->Results[1];
    ParseResult3 = parse->Results[2];
    ParseResult4 = parse->Results[3];
    // Taken only after the job has ended, so the job no longer uses the parser when the project
    // starts asking it.
    Parser = parse->Parser;
}

void TProjectClass::ParsePascalSource(const QString& fileName, const QString& source)
{
    // The parser takes bytes, so the text goes over as UTF-8. As with the other overload, it is
    // used only when fileName is empty.
    ParsePascalSource(fileName, source.toUtf8());
}

// A missing or failing parser raises an exception here, whereas GetMembers returns an empty text
// when there is no parser.
QString TProjectClass::GetNames()
{
    QString names;
    if (!Parser || Parser->GetNames(names) < 0)
        throw std::runtime_error("The parser could not give the names.");
    return names;
}

QString TProjectClass::GetMembers(const QString& name, const QString& filter)
{
    return GetMembers(QString(), name, filter);
}

QString TProjectClass::GetMembers(const QString& reserved, const QString& itemName, const QString& filter)
{
    QString members;
    if (Parser)
        Parser->GetMembers(reserved, itemName, filter, members);
    return members;
}

QStringList TProjectClass::Files() const
{
    QStringList files;
    // Stops at the shorter list, so a name without a folder gives no path.
    for (qsizetype i = 0; i < NameList.size() && i < FolderList.size(); ++i)
        files << JoinProjectPath(FolderList[i], NameList[i]);
    return files;
}

int TProjectClass::ParseTimeoutSeconds()
{
    if (TestTimeout >= 0)
        return TestTimeout;
    return GeneralPrefs ? GeneralPrefs->ProcParserTimeout : 20;
}

void TProjectClass::SetParseTimeoutForTests(int seconds)
{
    TestTimeout = seconds;
}

// Only the file name is stored; nothing is read and the kind stays 6 until LoadFromFile. Names are
// compared exactly, so "A.dpr" and "a.dpr" are two projects.
int TProjectCollectionClass::AddProject(const QString& fileName)
{
    if (Find(fileName))
        return -1;
    auto project = std::make_shared<TProjectClass>();
    project->ProjectFileName = fileName;
    m_projects.push_back(std::move(project));
    return int(m_projects.size()) - 1;
}

int TProjectCollectionClass::RemoveProject(const QString& fileName)
{
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it)
        if ((*it)->ProjectFileName == fileName) {
            // Erasing invalidates the iterator, so the loop has to end here. Projects behind this
            // one move down by one index.
            m_projects.erase(it);
            break;
        }
    return -1;
}

// An index outside the list gives null, so callers may pass the -1 of AddProject.
TProjectPtr TProjectCollectionClass::Project(int index) const
{
    return index >= 0 && index < int(m_projects.size()) ? m_projects[size_t(index)] : nullptr;
}

TProjectPtr TProjectCollectionClass::Find(const QString& fileName) const
{
    for (const TProjectPtr& p : m_projects)
        if (p->ProjectFileName == fileName)
            return p;
    return nullptr;
}
