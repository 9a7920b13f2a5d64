#include "core/routines/OpenWith.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

namespace {

TOpenWithChooser g_chooser;
TProgramStarter g_starter;

struct TEntry
{
    TDesktopApp App;
    QStringList MimeTypes;
    bool Visible = true;
};

// The [Desktop Entry] group of a desktop file; other groups (actions) and
// localised keys are passed over.
TEntry ReadEntry(const QString& path)
{
    TEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        entry.Visible = false;
        return entry;
    }
    QTextStream in(&file);
    bool inGroup = false;
    QString type;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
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
    }
    if (type != QLatin1String("Application") || entry.App.Exec.isEmpty())
        entry.Visible = false;
    return entry;
}

} // namespace

QList<TDesktopApp> ApplicationsFor(const QString& fileName)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName);
    QSet<QString> wanted{mime.name()};
    for (const QString& parent : mime.allAncestors())
        wanted.insert(parent);
    QList<TDesktopApp> apps;
    QSet<QString> seen;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            if (seen.contains(name))
                continue;
            seen.insert(name);
            TEntry entry = ReadEntry(dir.filePath(name));
            if (!entry.Visible)
                continue;
            for (const QString& type : entry.MimeTypes)
                if (wanted.contains(type)) {
                    entry.App.Id = name;
                    apps.append(entry.App);
                    break;
                }
        }
    }
    std::sort(apps.begin(), apps.end(),
              [](const TDesktopApp& a, const TDesktopApp& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
    return apps;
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

bool ShowOpenWithDialog(const QString& fileName)
{
    const auto start = [](const QString& program, const QStringList& arguments) {
        return g_starter ? g_starter(program, arguments) : QProcess::startDetached(program, arguments);
    };
    const QList<TDesktopApp> apps = ApplicationsFor(fileName);
    if (apps.isEmpty())
        return start(QStringLiteral("xdg-open"), {fileName});
    const int index = g_chooser ? g_chooser(apps, fileName) : 0;
    if (index < 0 || index >= apps.size())
        return false;
    const QStringList command = ExpandExec(apps[index].Exec, fileName);
    if (command.isEmpty())
        return false;
    return start(command.first(), command.mid(1));
}
