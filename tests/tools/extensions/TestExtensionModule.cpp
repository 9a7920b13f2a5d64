// The test extension: three classes, each registered under its ProgID by
// DllRegisterServer, which tell the journal every call they get.

#include "tests/tools/extensions/ExtTestModules.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "core/settings/SettingsRowsU.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

#include <QBuffer>
#include <QImage>

namespace {

// Kind chooses the name, the icon's colour and whether UnInit fails. Each value makes a class of
// its own, so every entry of kClasses gets its own factory from the same code.
template <int Kind>
class TTestExtension final : public TComDispatchObject<IOvTestExtension>
{
public:
    static QString Name()
    {
        return Kind == 0 ? QStringLiteral("Test Tool") : Kind == 1 ? QStringLiteral("Throwing Tool")
                                                                  : QStringLiteral("Hivescope");
    }

    HRESULT Init() override
    {
        return SafeCall([] { ExtTestJournal(Name() + QStringLiteral(":Init")); });
    }
    // The icon, caption and hint are in and out parameters: whatever the caller passed in is
    // released before the new value takes its place, and the caller owns the new one.
    HRESULT GetToolIcon(VARIANT* icon, BSTR* caption, BSTR* hint, int32_t flag) override
    {
        return SafeCall([&] {
            ExtTestJournal(Name() + QStringLiteral(":GetToolIcon:") + QString::number(flag));
            QImage picture(16, 16, QImage::Format_RGB32);
            // Only kind 0 is red; the other two kinds share blue.
            picture.fill(Kind == 0 ? Qt::red : Qt::blue);
            QByteArray bytes;
            // The buffer writes straight into bytes, so the picture is complete there once save
            // returns.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "BMP");
            VariantClear(icon);
            *icon = TVariant::FromBytes(bytes).Detach();
            SysFreeString(*caption);
            *caption = BstrFromQString(Name());
            SysFreeString(*hint);
            *hint = BstrFromQString(QString(QStringLiteral("Run ") + Name()));
        });
    }
    HRESULT Execute(BSTR caption) override
    {
        return SafeCall([&] {
            ExtTestJournal(Name() + QStringLiteral(":Execute:") + BstrToQString(caption));
            // Only the presence of the variable counts, so an empty value also starts the reload.
            if (qEnvironmentVariableIsSet(ExtTestReloadPrefsVariable))
                WriteAndReloadPreferences();
        });
    }
    // What an extension with preferences of its own does: it writes its
    // value to the store and has the program read the preferences again.
    static void WriteAndReloadPreferences()
    {
        TRegistry registry;
        // If the key does not open, the write is not tried; either failure ends in the same
        // exception, before the program is asked to reload.
        if (!registry.OpenKey(kProductKey + QStringLiteral("Application\\EditorPreferences"), true)
            || !registry.WriteInteger(QStringLiteral("TabStops"), ExtTestTabStops))
            throw EOleSysError(E_FAIL, QStringLiteral("The test extension could not write its value"));
        const ComPtr<IBrnExtensionPort> port = CoBrnExtensionPort::Create();
        // The value has to be in the store before the program reads it again. OleCheck throws on a
        // failed result, so the journal line below appears only after both reloads succeeded.
        OleCheck(port->ReloadGeneralPreferences());
        OleCheck(port->ReloadMemoPreferences());
        ExtTestJournal(Name() + QStringLiteral(":ReloadedPreferences"));
    }
    HRESULT UnInit() override
    {
        return SafeCall([] {
            ExtTestJournal(Name() + QStringLiteral(":UnInit"));
            // The journal line is written before the throw, so the call is on record for the tool
            // that fails too.
            if (Kind == 1)
                throw EOleSysError(E_FAIL, QStringLiteral("The throwing tool will not go"));
        });
    }
};

const TComClassInfo kClasses[] = {
    {CLSID_OvTestExtension, u"OvTest.Extension", u"Test extension", &OvNewClassFactory<TTestExtension<0>>},
    {CLSID_OvTestThrowing, u"OvTest.Throwing", u"Test extension", &OvNewClassFactory<TTestExtension<1>>},
    {CLSID_OvTestHivescope, u"OvTest.Hivescope", u"Test extension", &OvNewClassFactory<TTestExtension<2>>},
};

void ShutdownLibrary() {}

} // namespace

OV_COM_SERVER(kClasses, ShutdownLibrary)
