#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

// The desktop's side of file associations and shortcuts, per user: the
// program's desktop entry, the default applications in mimeapps.list and the
// MIME packages of extensions no known type claims. Every file is written
// whole through a temporary file renamed over the old one, so an interrupted
// write never leaves half an entry behind.

inline const QString kDesktopFileId = QStringLiteral("orvanta.desktop");
inline const QString kDesktopGroup = QStringLiteral("Desktop Entry");
inline const QString kDefaultAppsGroup = QStringLiteral("Default Applications");

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, with their fallbacks below $HOME; read
// anew on every call.
QString OvXdgDataHome();
QString OvXdgConfigHome();
// $XDG_DATA_HOME/applications/orvanta.desktop
QString OvUserDesktopEntryFile();
// $XDG_CONFIG_HOME/mimeapps.list
QString OvUserMimeAppsFile();
// $XDG_DATA_HOME/mime/packages/orvanta-<ext>.xml
QString OvMimePackageFile(const QString& ext);

// A string value as the entry rules want it: "\" doubled, line breaks and tabs
// as escapes, a leading blank protected. Unescape reads it back.
QString EscapeDesktopValue(const QString& value);
QString UnescapeDesktopValue(const QString& value);
// One argument of an Exec= line: quoted when it holds a blank or a reserved
// character, with the four specials escaped inside the quotes; "%" doubled.
QString QuoteExecArgument(const QString& argument);

// A key file (desktop entry, mimeapps.list) kept as its lines, so that what
// this program does not know of stays as it was. Keys are raw (escaped) values.
class TDesktopFile
{
public:
    // A missing file reads as empty; false only when it exists and cannot be read.
    bool Load(const QString& fileName);
    // Written whole; false with the system's reason in *reason on failure.
    bool Save(const QString& fileName, QFileDevice::Permissions permissions, QString* reason = nullptr) const;

    bool HasKey(const QString& group, const QString& key) const;
    QString Value(const QString& group, const QString& key) const;
    // Replaces the key's line, or adds it at the end of its group (the group
    // at the end of the file when missing).
    void SetValue(const QString& group, const QString& key, const QString& value);
    void RemoveKey(const QString& group, const QString& key);

    QStringList Lines;

private:
    // The index of the key's line, or -1; groupEnd receives where the group's
    // lines end (-1 when there is no such group).
    qsizetype Find(const QString& group, const QString& key, qsizetype* groupEnd = nullptr) const;
};

// The lists of a ";"-separated value, without empty items.
QStringList SplitDesktopList(const QString& value);
QString JoinDesktopList(const QStringList& items);

// The program's entry: Name, Comment (the description), Exec (the program's
// absolute path, quoted as the entry rules want, and "%F"), Path (the
// program's folder) and, when mimeTypes is not null, MimeType. An existing
// file keeps every other line, its MimeType= included when mimeTypes is null.
bool WriteProgramEntry(const QString& fileName, const QString& comment, const QString& program,
                       const QStringList* mimeTypes, QFileDevice::Permissions permissions, QString* reason = nullptr);
// The types listed by the user entry's MimeType=.
QStringList ProgramEntryMimeTypes();

// The user's default application for a type from mimeapps.list (the first id
// listed), empty when none.
QString UserDefaultApplication(const QString& mimeType);
// Sets the user's default for the type; an empty id removes the line.
bool SetUserDefaultApplication(const QString& mimeType, const QString& desktopId, QString* reason = nullptr);

// A MIME package declaring type as a sub-class of text/plain for "*.<ext>".
bool WriteMimePackage(const QString& ext, const QString& mimeType, QString* reason = nullptr);
bool RemoveMimePackage(const QString& ext);

// update-mime-database and update-desktop-database on the user folders; a
// tool that is not installed is skipped.
void RunDesktopDatabaseUpdates(bool mime, bool desktop);

// "Orvanta (BUILD a.b.c.d)" for this build.
QString ProgramEntryComment();
