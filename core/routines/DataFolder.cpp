#include "core/routines/DataFolder.h"

#include "platform/paths/OvPaths.h"
#include "platform/posix/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The bytes of a file (one shipped with the program, or its copy in the data
// folder); false with the reason.
bool ReadFileBytes(const QString& source, QByteArray& bytes, QString& reason)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        reason = in.errorString();
        return false;
    }
    bytes = in.readAll();
    return true;
}

// Copies one file into place without ever replacing one that is there.
// Returns false with a reason when it could not; true when the file is in
// place, copied or not (copied tells which).
bool CopyWhole(const QString& source, const QString& target, bool& copied, QString& reason)
{
    copied = false;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return true;
    QByteArray bytes;
    if (!ReadFileBytes(source, bytes, reason))
        return false;
    // Put in place whole, and never over a name taken meanwhile, so that a
    // user's file is never replaced.
    TWholeFile file(target, {.Mode = 0644, .NoReplace = true, .ThroughSymlinks = false});
    if (!file.WriteAndCommit(bytes)) {
        if (file.Error() == EEXIST)
            return true;
        reason = file.Reason();
        return false;
    }
    copied = true;
    return true;
}

QByteArray SeedDigest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Puts source's bytes in place of target while target still holds a file of
// an earlier release (its digest among earlier), whole or not at all. Returns
// false with a reason when it could not; renewed tells whether it did.
bool RenewEarlierFile(const QString& source, const QString& target, const QByteArrayList& earlier, bool& renewed,
                      QString& reason)
{
    renewed = false;
    const QFileInfo info(target);
    if (info.isSymLink() || !info.isFile())
        return true;
    QByteArray old;
    QString unread;
    if (!ReadFileBytes(target, old, unread) || !earlier.contains(SeedDigest(old)))
        return true;
    QByteArray bytes;
    if (!ReadFileBytes(source, bytes, reason))
        return false;
    if (bytes == old)
        return true;
    // The file keeps its mode; it is not a link (see above).
    TWholeFile file(target, {.ThroughSymlinks = false});
    if (!file.open(QIODevice::WriteOnly) || (!bytes.isEmpty() && file.write(bytes) != bytes.size())) {
        reason = file.Reason();
        return false;
    }
    // Looked at once more just before: a file changed meanwhile is the user's.
    if (QByteArray now; !ReadFileBytes(target, now, unread) || now != old) {
        file.Cancel();
        return true;
    }
    if (!file.Commit()) {
        reason = file.Reason();
        return false;
    }
    renewed = true;
    return true;
}

} // namespace

// Comment sections shared the keywords' context number until this release,
// so keywords, strings and numbers showed inside comments.
const std::vector<TEarlierShippedFile>& EarlierShippedFiles()
{
    static const std::vector<TEarlierShippedFile> files = {
        {"SyntaxDocs/ASM_Syntax.xml", "be6313a4216322472ee56dedc62a256343ff93ecc75cc8b95c6849d12fd763b9"},
        {"SyntaxDocs/C#_Syntax.xml", "4187865903482c92cc689f6ca6faaedb3e12af0f03c9e6024eaea6789187b075"},
        {"SyntaxDocs/C++_Syntax.xml", "ddca5cd843cb61d3cb4942ef85ff0f5fb3bb5c5e0f6a536a39fbc874a5ac174e"},
        {"SyntaxDocs/JAVA_Syntax.xml", "3d333ad7a416ab0bb87f6532530ae6c301703ac59689eca1558df9bfd8a444e5"},
        {"SyntaxDocs/JS_Syntax.xml", "558d25106be60b8cd53a537cfb0559868c742c7691000e3f7f5e256a6724b156"},
        {"SyntaxDocs/PAS_Syntax.xml", "591759f7caf8dea5dcea85f68c06879fbcf2a0d33c855a7604f74d93bba39378"},
        {"SyntaxDocs/PERL_Syntax.xml", "ff76f28a3cc2eec92e07d2df17b33d30bf720007487e05a2f453e831db8d85ca"},
        {"SyntaxDocs/PHP_Syntax.xml", "7a0de556829a17b6c44c7b19c581441ed90114aa439dcec92f01015fcdc40e35"},
        {"SyntaxDocs/PYTHON_Syntax.xml", "7714e2ac0f83147a15ce6bdb55c7519e6cb5829415fd8e30c8073c2975a8202a"},
        {"SyntaxDocs/SQL_Syntax.xml", "1215c1f8f07b2a525d765a791c60dcbae6bc6ff35e4968eb97306afaf838c51e"},
        {"SyntaxDocs/Template.xml", "2784d5d0e251937320d1dccc5aa3777069951e4a65e2456349776ad3e3c65ba5"},
        {"SyntaxDocs/VBS_Syntax.xml", "12bb6b131a9919f1670a14f3c9957991518fddc7da205836990c0c1103da2ded"},
        {"SyntaxDocs/VB_Syntax.xml", "b90024e07ee6d31b2291af35c76f861c048837a9f39fa8fee40e43afab902e52"},
    };
    return files;
}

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

TSeedReport SeedDataFolder(const QString& dataFolder, const QString& seedFolder, TSeedMode mode,
                           const std::vector<TEarlierShippedFile>& earlier)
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

    if (QFileInfo(seed).isDir()) {
        QMap<QString, QByteArrayList> digests;
        for (const TEarlierShippedFile& file : earlier)
            digests[QString::fromUtf8(file.Path)] << QByteArray(file.Sha256).toLower();
        for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
            const QString& relative = it.key();
            if (report.Copied.contains(relative) || !QFileInfo(seed + relative).isFile())
                continue;
            QString reason;
            bool renewed = false;
            if (!RenewEarlierFile(seed + relative, data + relative, it.value(), renewed, reason))
                failed << relative + QStringLiteral(" (") + reason + u')';
            else if (renewed)
                report.Renewed << relative;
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
