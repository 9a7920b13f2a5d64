// The writers of the document-class store that only the syntax editor library
// uses: a class's triggers and file names, and the template files.

#include "core/docclasses/FileHandlerU.h"

#include "core/text/CommaText.h"
#include "platform/ini/IniFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kFileName = QStringLiteral("FileName");

void RequireWritten(bool written, const TCustomIniFile& ini, const QString& what)
{
    if (!written)
        throw EDocClassError(QStringLiteral("Cannot write %1 to %2: %3").arg(what, ini.FileName(), ini.LastError()).toStdString());
}

} // namespace

QString RemoveFileExt(const QString& name)
{
    // Only the file's own name counts: the data folder lies below a hidden
    // folder by default, and a dot there is no extension.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= slash)
        return name;
    return name.left(dot);
}

QString TemplateValueToText(const QString& value)
{
    QString text = value.trimmed();
    text.replace(QChar(3), QStringLiteral("\r\n"));
    return text.trimmed();
}

void WriteTemplateText(const QString& templateFile, const QString& name, const QString& description,
                       const QString& text)
{
    const QString section = name + u'|' + description.trimmed();
    QDir().mkpath(QFileInfo(templateFile).path());
    // One write of the whole file: the old text never lingers beside the new.
    TMemIniFile ini(templateFile);
    ini.EraseSection(section);
    RequireWritten(ini.WriteString(section, QStringLiteral("Template"), text), ini, QStringLiteral("[%1]").arg(section));
    RequireWritten(ini.UpdateFile(), ini, QStringLiteral("[%1]").arg(section));
}

void DeleteTemplate(const QString& templateFile, const QString& section)
{
    TIniFile ini(templateFile);
    if (ini.SectionExists(section))
        RequireWritten(ini.EraseSection(section), ini, QStringLiteral("the removal of [%1]").arg(section));
}

void TFileHandler::SetCCTriggers(const QString& className, const QStringList& triggers) const
{
    WriteValue(TriggerSection(className), QStringLiteral("Trigers"), ToCommaText(triggers));
}

void TFileHandler::SetTemplateFileName(const QString& path, const QString& className) const
{
    if (path.trimmed().isEmpty() || className.trimmed().isEmpty())
        return;
    WriteValue(FileSection(className, TClassFileKind::Template), kFileName,
               RemoveFileExt(StoredFileName(path)) + QStringLiteral(".tpl"));
}

void TFileHandler::SetSyntaxDocFileName(const QString& className, const QString& path) const
{
    if (path.trimmed().isEmpty() || className.trimmed().isEmpty())
        return;
    WriteValue(FileSection(className, TClassFileKind::SyntaxDoc), kFileName, StoredFileName(path));
}

void TFileHandler::SetCCDocFileName(const QString& className, const QString& path) const
{
    if (path.trimmed().isEmpty() || className.trimmed().isEmpty())
        return;
    // A name relative to the data folder (the default "SyntaxDocs/<class>.cc")
    // is stored as it is, with "/".
    QString stored = QString(path).replace(u'\\', u'/');
    if (QDir::isAbsolutePath(stored))
        stored = StoredFileName(stored);
    WriteValue(FileSection(className, TClassFileKind::CCDoc), kFileName, stored);
}
