#include "core/routines/DataFolder.h"

#include "platform/paths/OvPaths.h"
#include "platform/posix/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Copies one file into place without ever replacing one that is there.
// Returns false with a reason when it could not; true when the file is in
// place, copied or not (copied tells which).
bool CopyWhole(const QString& source, const QString& target, bool& copied, QString& reason)
{
    copied = false;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        reason = in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    // Put in place whole, and never over a name taken meanwhile, so that a
    // user's file is never replaced.
    TWholeFile file(target, {.Mode = 0644, .NoReplace = true, .ThroughSymlinks = false});
    if (!file.open(QIODevice::WriteOnly) || (!bytes.isEmpty() && file.write(bytes) != bytes.size()) ||
        !file.Commit()) {
        if (file.Error() == EEXIST)
            return true;
        reason = file.Reason();
        return false;
    }
    copied = true;
    return true;
}

} // namespace

QStringList DataSubFolders()
{
    return {QStringLiteral("System"),   QStringLiteral("SyntaxDocs"), QStringLiteral("Templates"),
            QStringLiteral("Macros"),   QStringLiteral("Autosave"),   QStringLiteral("Logs"),
            QStringLiteral("Temp"),     QStringLiteral("SpellChecker"), QStringLiteral("HelpFiles")};
}

QString DataSeedFolder()
{
    return OvProgramFolder() + QStringLiteral("data/");
}

TSeedReport SeedDataFolder(const QString& dataFolder, const QString& seedFolder, TSeedMode mode)
{
    TSeedReport report;
    const QString data = WithSlash(dataFolder);
    const QString seed = WithSlash(seedFolder);
    const QFileInfo dataInfo(data);
    const bool fresh = !dataInfo.exists() ||
                       (dataInfo.isDir() && QDir(data).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    QStringList failed;
    if (!QDir().mkpath(data)) {
        report.Ok = false;
        report.Message = QStringLiteral("The data folder %1 cannot be created or is not a folder. "
                                        "Nothing in it was changed.")
                             .arg(QDir::toNativeSeparators(dataFolder));
        return report;
    }
    for (const QString& sub : DataSubFolders())
        if (!QDir().mkpath(data + sub))
            failed << sub + u'/';

    if (fresh || mode == TSeedMode::MissingFiles) {
        if (!QFileInfo(seed).isDir()) {
            report.Ok = false;
            report.Message = QStringLiteral("The program's own data files were not found in %1, so the data "
                                            "folder %2 has no syntax definitions or templates.")
                                 .arg(QDir::toNativeSeparators(seedFolder), QDir::toNativeSeparators(dataFolder));
            return report;
        }
        QDirIterator it(seed, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList sources;
        while (it.hasNext())
            sources << it.next();
        sources.sort();
        for (const QString& source : sources) {
            const QString relative = source.mid(seed.size());
            const QString target = data + relative;
            QString reason;
            bool copied = false;
            if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !CopyWhole(source, target, copied, reason))
                failed << (reason.isEmpty() ? relative : relative + QStringLiteral(" (") + reason + u')');
            else if (copied)
                report.Copied << relative;
        }
    }

    if (!failed.isEmpty()) {
        report.Ok = false;
        report.Message = QStringLiteral("The data folder %1 could not be completed; these were not written: %2. "
                                        "Files already there were left as they were.")
                             .arg(QDir::toNativeSeparators(dataFolder), failed.join(QStringLiteral(", ")));
    }
    return report;
}
