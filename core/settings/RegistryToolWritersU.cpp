// The external tools of a document class, as the syntax editor library writes
// them: Tools\<class>\<tool> with eleven values, and the class's "ToolCount".

#include "core/settings/RegistryHandlerU.h"

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <stdexcept>

namespace {

QString ToolsPath(const QString& docClass)
{
    return kProductKey + QStringLiteral("Tools\\") + docClass;
}

void RequireKeyNames(const QString& docClass, const QString& tool)
{
    if (!TRegistryStore::IsValidKeyName(docClass) || !TRegistryStore::IsValidKeyName(tool))
        throw std::runtime_error(
            QStringLiteral("\"%1\" of \"%2\" cannot be stored as a tool name.").arg(tool, docClass).toStdString());
}

void Require(bool written, const QString& what)
{
    if (!written)
        throw std::runtime_error(QStringLiteral("The settings could not be written (%1).").arg(what).toStdString());
}

} // namespace

void TRegistryHandler::WriteToolValues(const QString& docClass, const QString& tool, const TToolSettings& values)
{
    const QString key = ToolsPath(docClass) + u'\\' + tool;
    // The order tools were always written in; the readers do not depend on it.
    const auto text = [&](const char* name, const QString& value) {
        Require(WriteString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), value), QString::fromLatin1(name));
    };
    const auto flag = [&](const char* name, bool value) {
        Require(WriteBool(HKEY_CURRENT_USER, key, QString::fromLatin1(name), value), QString::fromLatin1(name));
    };
    text("Executable", values.Executable);
    text("Params", values.Params);
    text("Directory", values.Directory);
    text("Shortcut", values.Shortcut);
    flag("PromptForParams", values.PromptForParams);
    flag("BackupAll", values.BackupAll);
    flag("CatchOutput", values.CatchOutput);
    flag("UseOutputFile", values.UseOutputFile);
    text("OutputFilePath", values.OutputFilePath);
    text("SearchPath", values.SearchPath);
    flag("RecursiveDirSearch", values.RecursiveDirSearch);
}

void TRegistryHandler::WriteToolCountFromKeys(const QString& docClass)
{
    // The count follows the tool keys, so a count that drifted (a tool key
    // removed by hand, a delete of a missing tool) is mended, never carried on.
    QStringList names;
    GetToolNames(docClass, names);
    Require(WriteInteger(HKEY_CURRENT_USER, ToolsPath(docClass), QStringLiteral("ToolCount"), int(names.size())),
            QStringLiteral("ToolCount"));
}

void TRegistryHandler::AddTool(const QString& docClass, const QString& tool, const TToolSettings& values)
{
    RequireKeyNames(docClass, tool);
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    WriteToolValues(docClass, tool, values);
    WriteToolCountFromKeys(docClass);
    Require(batch.End(), tool);
}

void TRegistryHandler::UpdateTool(const QString& docClass, const QString& tool, const TToolSettings& values)
{
    RequireKeyNames(docClass, tool);
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    WriteToolValues(docClass, tool, values);
    Require(batch.End(), tool);
}

void TRegistryHandler::DeleteTool(const QString& docClass, const QString& tool)
{
    RequireKeyNames(docClass, tool);
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    TRegistry reg(&Store());
    if (reg.OpenKey(ToolsPath(docClass), false))
        reg.DeleteKey(tool);
    WriteToolCountFromKeys(docClass);
    Require(batch.End(), tool);
}
