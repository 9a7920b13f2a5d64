#pragma once

// An open project: its file, its kind and the files it lists. The same class
// hands Pascal sources to the parser server for the procedure-block marks
// and the code completion.

#include "editor/EditorParts.h"
#include "tools/projects/PascalParserServer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TProjectClass : public IPascalProject
{
public:
    TProjectClass();
    ~TProjectClass() override;

    QString ProjectFileName;
    QStringList ItemList;
    // Entry i of FolderList (with its trailing separator) and of NameList
    // make one file.
    QStringList FolderList;
    QStringList NameList;
    QStringList SourceFiles, HeaderFiles, ResourceFiles;
    QStringList ParseResult1, ParseResult2, ParseResult3, ParseResult4;
    int ProjectKind = 6;
    TParserRef Parser;

    // 0 .dpr, 1 .cpp/.vcproj/.dsp, 2 .cs, 3 .vbp, 4 .java, 5 .ovp, 6 other;
    // ext with its dot, compared without case.
    static int GetProjectKind(const QString& ext);

    // Stores the name and kind and reads the lists the kind has. Returns
    // flag. Throws EProjectFileError for a file that cannot be read as its
    // format; the lists read before the fault stay.
    bool LoadFromFile(const QString& fileName, bool flag);
    void LoadFileList(const QString& fileName);
    void LoadVCProj(const QString& fileName);
    void LoadDelphiProject();

    // Parses the named file, or source when fileName is empty, waiting for
    // the parser at most the parse time-out. A parse that takes longer is
    // left to run on its own copies and its results are dropped.
    void ParsePascalSource(const QString& fileName, const QByteArray& source);
    void ParsePascalSource(const QString& fileName, const QString& source) override;
    QString GetNames() override;
    QString GetMembers(const QString& name, const QString& filter) override;
    QString GetMembers(const QString& reserved, const QString& itemName, const QString& filter);

    // The listed files as full paths, in order.
    QStringList Files() const;

    // The parse time-out in seconds: the general preference (20 when there
    // are none), unless a test set one (-1 clears it).
    static int ParseTimeoutSeconds();
    static void SetParseTimeoutForTests(int seconds);
};

using TProjectPtr = std::shared_ptr<TProjectClass>;

// The open projects, in the order they were added. Editors may hold the
// same projects: a project lives while either does.
class TProjectCollectionClass
{
public:
    // -1 when a project of exactly that file name is listed; otherwise a new
    // empty project is appended and its index returned.
    int AddProject(const QString& fileName);
    // Takes the first project of exactly that file name off the list; -1.
    int RemoveProject(const QString& fileName);
    int Count() const { return int(m_projects.size()); }
    TProjectPtr Project(int index) const;
    TProjectPtr Last() const { return m_projects.empty() ? nullptr : m_projects.back(); }
    TProjectPtr Find(const QString& fileName) const;
    void Clear() { m_projects.clear(); }

private:
    std::vector<TProjectPtr> m_projects;
};
