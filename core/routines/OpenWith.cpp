#include "core/routines/OpenWith.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

TOpenWithChooser g_chooser;
TProgramStarter g_starter;

struct TEntry
{
    TDesktopApp App;
    QStringList MimeTypes;
    bool Visible = true;
    // An application that can be started, shown in menus or not: a default
    // handler may be kept out of the menus and still be the desktop's choice.
    bool Startable = false;
};

// Calls take(group, key, value) for each "key=value" line of a key file
// (a desktop entry, a mimeapps.list), group being the last "[...]" line
// before it; comments and lines without a key are passed over. False when
// the file cannot be read.
bool ReadKeyFile(const QString& path,
                 const std::function<void(const QString& group, const QString& key, const QString& value)>& take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        take(group, line.left(equals), line.mid(equals + 1));
    }
    return true;
}

// The [Desktop Entry] group of a desktop file; other groups (actions) and
// localised keys are passed over.
TEntry ReadEntry(const QString& path)
{
    TEntry entry;
    QString type;
    const bool read = ReadKeyFile(path, [&](const QString& group, const QString& rawKey, const QString& rawValue) {
        if (group != QLatin1String("[Desktop Entry]"))
            return;
        const QString key = rawKey.trimmed();
        const QString value = rawValue.trimmed();
        if (key == QLatin1String("Name"))
            entry.App.Name = value;
        else if (key == QLatin1String("Exec"))
            entry.App.Exec = value;
        else if (key == QLatin1String("MimeType"))
            entry.MimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("Type"))
            type = value;
        else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) &&
                 value == QLatin1String("true"))
            entry.Visible = false;
    });
    if (!read) {
        entry.Visible = false;
        return entry;
    }
    entry.Startable = type == QLatin1String("Application") && !entry.App.Exec.isEmpty();
    if (!entry.Startable)
        entry.Visible = false;
    return entry;
}

// The names a file's type goes by: its own, its aliases ("image/x-bmp" for
// "image/bmp"), and those of every type it inherits from; in lower case, as
// type names compare without case.
QSet<QString> TypeNames(const QMimeDatabase& db, const QMimeType& mime)
{
    QSet<QString> names;
    QStringList types{mime.name()};
    types += mime.allAncestors();
    for (const QString& name : types) {
        names.insert(name.toLower());
        for (const QString& alias : db.mimeTypeForName(name).aliases())
            names.insert(alias.toLower());
    }
    return names;
}

// Whether a type listed by an entry or a mimeapps.list is one of the names.
bool IsTypeOf(const QMimeDatabase& db, const QSet<QString>& names, const QString& listed)
{
    const QString name = listed.trimmed();
    if (names.contains(name.toLower()))
        return true;
    const QMimeType type = db.mimeTypeForName(name);
    return type.isValid() && names.contains(type.name().toLower());
}

// The mimeapps.list files in the order they count: the user's first.
QStringList MimeAppsLists()
{
    QStringList files;
    const auto add = [&files](const QStringList& folders) {
        for (const QString& folder : folders)
            files << folder + QStringLiteral("/mimeapps.list");
    };
    add(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation));
    add(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    return files;
}

// Every visible desktop entry of the applications folders, each id once:
// the first folder's (the user's) wins.
void ForEachVisibleEntry(const std::function<void(const QString& id, TEntry& entry)>& take)
{
    QSet<QString> seen;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            if (seen.contains(name))
                continue;
            seen.insert(name);
            TEntry entry = ReadEntry(dir.filePath(name));
            if (entry.Visible)
                take(name, entry);
        }
    }
}

// The desktop file of an id, in the first applications folder that has it.
QString DesktopFileOf(const QString& id)
{
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString path = folder + u'/' + id;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// The desktop ids that the mimeapps.list files (the user's first) give to
// the types wanted, in the groups of default and added applications; ids
// that a file of higher rank removed for those types are left out.
QStringList AssociatedIds(const QMimeDatabase& db, const QSet<QString>& wanted)
{
    const QStringList files = MimeAppsLists();
    QStringList ids;
    QSet<QString> removed;
    for (const QString& path : files) {
        ReadKeyFile(path, [&](const QString& group, const QString& key, const QString& value) {
            if (!IsTypeOf(db, wanted, key))
                return;
            const QStringList listed = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (group == QLatin1String("[Removed Associations]")) {
                for (const QString& id : listed)
                    removed.insert(id.trimmed());
            } else if (group == QLatin1String("[Default Applications]") ||
                       group == QLatin1String("[Added Associations]")) {
                for (const QString& id : listed)
                    if (!removed.contains(id.trimmed()) && !ids.contains(id.trimmed()))
                        ids << id.trimmed();
            }
        });
    }
    return ids;
}

} // namespace

QList<TDesktopApp> ApplicationsFor(const QString& fileName)
{
    // By the type and every type it inherits from, under any of their
    // names: an entry may list a type by one of its aliases.
    const QMimeDatabase db;
    const QSet<QString> wanted = TypeNames(db, db.mimeTypeForFile(fileName));
    const QStringList associated = AssociatedIds(db, wanted);
    QList<TDesktopApp> apps;
    ForEachVisibleEntry([&](const QString& id, TEntry& entry) {
        bool takes = associated.contains(id);
        for (const QString& type : entry.MimeTypes)
            takes = takes || IsTypeOf(db, wanted, type);
        if (takes) {
            entry.App.Id = id;
            apps.append(entry.App);
        }
    });
    std::sort(apps.begin(), apps.end(),
              [](const TDesktopApp& a, const TDesktopApp& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
    return apps;
}

TDesktopApp DefaultApplicationFor(const QString& type)
{
    const QString wanted = type.trimmed().toLower();
    for (const QString& path : MimeAppsLists()) {
        std::optional<TDesktopApp> found;
        ReadKeyFile(path, [&](const QString& group, const QString& key, const QString& value) {
            if (found || group != QLatin1String("[Default Applications]") || key.trimmed().toLower() != wanted)
                return;
            for (const QString& listed : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString id = listed.trimmed();
                const QString desktopFile = DesktopFileOf(id);
                if (desktopFile.isEmpty())
                    continue;
                TEntry entry = ReadEntry(desktopFile);
                if (entry.Startable) {
                    entry.App.Id = id;
                    found = entry.App;
                    return;
                }
            }
        });
        if (found)
            return *found;
    }
    // No default set: an application that declares the type.
    QList<TDesktopApp> takers;
    ForEachVisibleEntry([&](const QString& id, TEntry& entry) {
        for (const QString& listed : entry.MimeTypes)
            if (listed.trimmed().toLower() == wanted) {
                entry.App.Id = id;
                takers.append(entry.App);
                return;
            }
    });
    if (takers.isEmpty())
        return {};
    return *std::min_element(takers.begin(), takers.end(), [](const TDesktopApp& a, const TDesktopApp& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
}

QStringList ExpandExec(const QString& exec, const QString& fileName)
{
    const QStringList parts = QProcess::splitCommand(exec);
    QStringList result;
    for (const QString& part : parts) {
        if (part == QLatin1String("%f") || part == QLatin1String("%F")) {
            result << fileName;
            continue;
        }
        if (part == QLatin1String("%u") || part == QLatin1String("%U")) {
            result << QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded);
            continue;
        }
        QString text;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (part[i] == QLatin1Char('%') && i + 1 < part.size()) {
                const QChar code = part[++i];
                if (code == QLatin1Char('%'))
                    text += QLatin1Char('%');
                else if (code == QLatin1Char('f') || code == QLatin1Char('F'))
                    text += fileName;
                else if (code == QLatin1Char('u') || code == QLatin1Char('U'))
                    text += QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded);
                continue;
            }
            text += part[i];
        }
        if (!text.isEmpty())
            result << text;
    }
    return result;
}

void SetOpenWithChooser(TOpenWithChooser chooser)
{
    g_chooser = std::move(chooser);
}

void SetProgramStarter(TProgramStarter starter)
{
    g_starter = std::move(starter);
}

bool ShowOpenWithDialog(const QString& fileName, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (error)
        error->clear();
    const auto start = [](const QString& program, const QStringList& arguments) {
        return g_starter ? g_starter(program, arguments) : QProcess::startDetached(program, arguments);
    };
    const QList<TDesktopApp> apps = ApplicationsFor(fileName);
    const QString name = QFileInfo(fileName).fileName();
    if (apps.isEmpty()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName);
        return fail(QStringLiteral("No program on this computer is known to open \"%1\" (%2).")
                        .arg(name, mime.comment().isEmpty() ? mime.name() : mime.comment()));
    }
    const int index = g_chooser ? g_chooser(apps, fileName) : 0;
    if (index < 0 || index >= apps.size())
        return false; // cancelled
    const QStringList command = ExpandExec(apps[index].Exec, fileName);
    if (command.isEmpty())
        return fail(QStringLiteral("The command of %1 cannot be read: %2").arg(apps[index].Name, apps[index].Exec));
    if (!start(command.first(), command.mid(1)))
        return fail(QStringLiteral("%1 could not be started to open \"%2\".").arg(apps[index].Name, name));
    return true;
}
