#include "core/docclasses/BrnMemoFileHandlerU.h"

#include "core/text/CommaText.h"

TBrnMemoFileHandler* MemoFileHandler = nullptr;

TBrnMemoFileHandler::TBrnMemoFileHandler(const QString& dataFolder) : TDocClassStore(dataFolder)
{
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
