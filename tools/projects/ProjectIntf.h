#pragma once

// The project file formats: the program's own project file (.ovp), written
// and read, and the C++ project file (.vcproj), read. Both are outside input:
// they are parsed without network, entity expansion or DTD loading.

#include <QString>
#include <QStringList>

#include <stdexcept>

// A project file that cannot be read or written; the message names the file.
class EProjectFileError : public std::runtime_error
{
public:
    explicit EProjectFileError(const QString& message, const QString& reason = QString())
        : std::runtime_error(message.toStdString()), Message(message), Reason(reason)
    {
    }
    QString Message;
    QString Reason; // a write's cause alone, for callers that word their own message
};

// What an own project file says: its Count and the Path of each File
// element, in document order.
struct TOvpContent
{
    int Count = 0;
    QStringList Paths;
};

// The bytes of an own project file listing the paths: the byte-order mark
// FF FE, the Project element on one line in UTF-16LE, then CR LF.
QByteArray ProjectFileBytes(const QStringList& paths);

// Writes the project file through a temporary file renamed over the old
// one, so that a failed write leaves the old file whole. Throws
// EProjectFileError, also for a path the file could not give back (see
// IsStorableProjectPath): nothing is written then.
void WriteProjectFile(const QString& fileName, const QStringList& paths);

// Whether a project file can hold the path so that it reads back: XML cannot
// store control characters (but tab, line feed and carriage return),
// U+FFFE, U+FFFF or unpaired surrogates, which Linux file names may hold.
bool IsStorableProjectPath(const QString& path);

// Whether the file is a project of the program's own format (.ovp, any
// case): the only kind the program writes.
bool IsOwnProjectFile(const QString& fileName);
// Why files cannot be added to or removed from another kind of project.
QString NotOwnProjectMessage(const QString& fileName);

// The files that join a project, sorted out of the candidates: Added are
// those not listed yet (names compared exactly, as the file system does) and
// not given twice; Listed those already in the project; Unstorable those a
// project file cannot hold.
struct TProjectAddition
{
    QStringList Added;
    QStringList Listed;
    QStringList Unstorable;
};
TProjectAddition SortProjectAddition(const QStringList& listed, const QStringList& candidates);
// What the user is told of the refused ones; empty when none was refused.
QString RefusedAdditionMessage(const TProjectAddition& addition);

// Parses an own project file. Throws EProjectFileError for a file that is
// not well-formed, has another root or no numeric Count.
TOvpContent LoadProjectFile(const QString& fileName);
TOvpContent ParseProjectBytes(const QByteArray& bytes, const QString& fileName);

// The three lists of a C++ project file: the RelativePath of the File
// elements in the filters "Source Files", "Header Files" and "Resource
// Files" (names compared without case), as written.
struct TVCProjContent
{
    QStringList SourceFiles;
    QStringList HeaderFiles;
    QStringList ResourceFiles;
};

TVCProjContent LoadVCProjFile(const QString& fileName);
TVCProjContent ParseVCProjBytes(const QByteArray& bytes, const QString& fileName);

// The separator of a path as a project lists it: "/" in any path that holds
// one, where a "\" is part of a name; "\" only in a path written by the
// Windows program, which holds no "/".
QChar ProjectPathSeparator(const QString& path);

// A full path from a folder and a name: the folder's trailing separator is
// not doubled; a folder without one gets the separator it already uses
// ("/" when it has none).
QString JoinProjectPath(const QString& folder, const QString& name);

// Splits a path after its last separator (ProjectPathSeparator), the folder
// keeping it. A path without one has no folder: "a:notes.txt" is a Linux
// name, not a drive and a name, and joins back unchanged.
void SplitProjectPath(const QString& path, QString& folder, QString& name);
