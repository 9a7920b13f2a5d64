#include "libs/syntaxedit/SyntaxEditLibrary.h"

#include "libs/syntaxedit/SyntaxClass.h"

#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/settings/SharedUnitsBuild.h"
#include "platform/com/ComError.h"
#include "platform/memo/PlusMemo.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include <QApplication>
#include <QPointer>

namespace {

struct TServices
{
    std::unique_ptr<TBrnMemoPrefs> Prefs;
    std::unique_ptr<TBrnLogger> Logger;
    std::unique_ptr<TBrnMemoFileHandler> MemoFileHandler;
    std::unique_ptr<TFileHandler> FileHandler;
    std::unique_ptr<TRegistryHandler> Registry;
    TBrnMemoHilitManager* Highlighting = nullptr;
    std::unique_ptr<TSyntaxForm> Form;

    ~TServices()
    {
        Form.reset();
        if (Highlighting)
            UninstallBrnHighlighting();
    }
};

// Held by pointer and made on demand: a static object would be built when the
// module is mapped, before the application and its settings exist.
TServices* Services = nullptr;

void MakeServices()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The syntax editor needs a running application."));
    auto services = std::make_unique<TServices>();
    // This library's copy of the editor units keeps its own behaviours.
    SetSyntaxEditorLibraryBuild(true);
    // The library's own editor preferences: Pascal parsed on load, no code page.
    services->Prefs = std::make_unique<TBrnMemoPrefs>(TPrefsBuild::SyntaxEditorLibrary);
    services->Logger = std::make_unique<TBrnLogger>();
    // Strict: an editor whose failures cannot be logged is not offered.
    if (!services->Logger->SetupLogFiles())
        throw EOleSysError(E_FAIL, QStringLiteral("The syntax editor cannot write its error log %1.")
                                       .arg(services->Logger->ErrorLogFile()));
    services->MemoFileHandler = std::make_unique<TBrnMemoFileHandler>();
    services->FileHandler = std::make_unique<TFileHandler>();
    services->Registry = std::make_unique<TRegistryHandler>();
    services->Prefs->LoadFromRegistry();
    services->Highlighting = &InstallBrnHighlighting();
    Services = services.release();
}

} // namespace

HRESULT SyntaxEditLibraryInit() noexcept
{
    if (Services)
        return S_OK;
    return ComSafeCall([] { MakeServices(); });
}

bool SyntaxEditLibraryReady()
{
    return Services != nullptr;
}

TSyntaxForm& SyntaxEditLibraryForm()
{
    if (!Services)
        OleCheck(SyntaxEditLibraryInit());
    if (!Services->Form)
        Services->Form = std::make_unique<TSyntaxForm>(*Services->FileHandler, *Services->Prefs, Services->Highlighting,
                                                       [] { return NewExtensionPortBackChannel(); });
    // The tools page writes through the library's own registry handler.
    Services->Form->ToolStore = Services->Registry.get();
    return *Services->Form;
}

TSyntaxForm* SyntaxEditLibraryFormIfMade()
{
    return Services ? Services->Form.get() : nullptr;
}

void FreeSyntaxEditLibraryForm()
{
    if (Services)
        Services->Form.reset();
}

void SyntaxEditLibraryShutdown() noexcept
{
    try {
        delete Services;
    } catch (...) {
    }
    Services = nullptr;
    SetSyntaxEditorLibraryBuild(false);
}
