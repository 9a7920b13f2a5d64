/*
 * Adds to the class store a global instance pointer and the making of a new class's files.
 * Settings go through the base class's INI helpers; CreateClassFiles writes files only and stores
 * no setting.
 */
#include "core/docclasses/BrnMemoFileHandlerU.h"

#include "core/text/CommaText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TBrnMemoFileHandler* MemoFileHandler = nullptr;

TBrnMemoFileHandler::TBrnMemoFileHandler(const QString& dataFolder) : TDocClassStore(dataFolder)
{
    // The first instance takes the global pointer and later ones leave it alone. Only the holder
    // clears it on destruction, and no other instance takes over.
    if (!MemoFileHandler)
        MemoFileHandler = this;
}

TBrnMemoFileHandler::~TBrnMemoFileHandler()
{
    if (MemoFileHandler == this)
        MemoFileHandler = nullptr;
}

void TBrnMemoFileHandler::SetSyntaxDocFileName(const QString& className, const QString& fileName) const
{
    if (className.trimmed().isEmpty() || fileName.trimmed().isEmpty())
        return;
    const QString name = CheckedClass(className);
    WriteValue(FileSection(name, TClassFileKind::SyntaxDoc), QStringLiteral("FileName"), StoredFileName(fileName));
}

void TBrnMemoFileHandler::GetCCTriggers(const QString& className, QStringList& list) const
{
    if (className.trimmed().isEmpty())
        return;
    list.append(FromCommaText(ReadValue(TriggerSection(className), QStringLiteral("Trigers"))));
}

void TBrnMemoFileHandler::CreateClassFiles(const QString& className) const
{
    if (!WriteSyntaxFromTemplate(className))
        return;
    for (TClassFileKind kind : {TClassFileKind::CCDoc, TClassFileKind::Template}) {
        const QString file = ClassFileName(className, kind);
        if (QFileInfo::exists(file))
            continue;
        QDir().mkpath(QFileInfo(file).path());
        QFile created(file);
        // NewOnly fails when the file has appeared since the check above, so existing content is
        // not emptied.
        if (!created.open(QIODevice::NewOnly))
            throw EDocClassError(QStringLiteral("Cannot create %1: %2").arg(file, created.errorString()).toStdString());
    }
}
