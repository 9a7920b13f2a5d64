// A small component library for the tests of the component layer.

#include "tests/platform/com/OvComTestIntf.h"

#include "platform/com/ComConnection.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Kept outside the class because ShutdownLibrary has no object to work on; each TOvComTest object
// reports the same count.
int g_shutdownCalls = 0;

// The method bodies that can throw run inside SafeCall, so a failure leaves as a result code with
// its message in the error record and no exception crosses the library's boundary.
class TOvComTest final : public TComDispatchObject<IOvComTest, IConnectionPointContainer>
{
public:
    HRESULT Add(int32_t a, int32_t b, int32_t* Value) override
    {
        return SafeCall([&] {
            if (!Value)
                throw EOleSysError(E_POINTER);
            *Value = a + b;
        });
    }

    HRESULT Greet(BSTR name, int32_t shout, BSTR* greeting, int32_t* Value) override
    {
        return SafeCall([&] {
            if (!greeting || !Value)
                throw EOleSysError(E_POINTER);
            QString text = QStringLiteral("Hello, ") + BstrToQString(name);
            if (shout)
                text = text.toUpper();
            // Added after the upper-casing, so the greeting held before keeps its case: name
            // "Ann", shout 1 and an old "Hi" give "HELLO, ANN / Hi", and Value is 3.
            text += QStringLiteral(" / ") + BstrToQString(*greeting);
            BSTR result = BstrFromQString(text);
            // Freed only once the new string exists, because the text above is built from the old
            // one.
            SysFreeString(*greeting);
            *greeting = result;
            *Value = int32_t(SysStringLen(name));
        });
    }

    HRESULT Fail(BSTR message, int32_t code) override
    {
        return SafeCall([&] {
            if (code)
                throw EOleSysError(code, BstrToQString(message));
            throw std::runtime_error(BstrToQString(message).toStdString());
        });
    }

    HRESULT Reverse(const VARIANT* bytes, VARIANT* Value) override
    {
        return SafeCall([&] {
            QByteArray data;
            // The null checks come first, as VariantToBytes is given the dereferenced pointer.
            if (!bytes || !Value || !VariantToBytes(*bytes, &data))
                throw EOleSysError(E_INVALIDARG, QStringLiteral("A byte array is expected."));
            // Works on the copy in data, so the caller's array stays as it was. Detach then hands
            // the new array to the caller, who has to clear it.
            std::reverse(data.begin(), data.end());
            *Value = TVariant::FromBytes(data).Detach();
        });
    }

    HRESULT AskHost(BSTR text, BSTR* Value) override
    {
        return SafeCall([&] {
            // The host reference is released when the lambda ends. A failing Echo becomes an
            // exception through OleCheck and a result code again in SafeCall.
            ComPtr<IOvComTestHost> host = CreateComObject<IOvComTestHost>(CLSID_OvComTestHost);
            OleCheck(host->Echo(text, Value));
        });
    }

    HRESULT ShutdownCalls(int32_t* Value) override
    {
        return SafeCall([&] { *Value = g_shutdownCalls; });
    }

    HRESULT get_Level(int32_t* Value) override
    {
        return SafeCall([&] { *Value = m_level; });
    }
    HRESULT set_Level(int32_t Value) override
    {
        return SafeCall([&] { m_level = Value; });
    }

    HRESULT WriteSetting(BSTR key, BSTR name, BSTR value) override
    {
        return SafeCall([&] {
            TRegistry registry;
            // If the key does not open, no write is tried; both failures give the same E_FAIL.
            if (!registry.OpenKey(BstrToQString(key), true)
                || !registry.WriteString(BstrToQString(name), BstrToQString(value)))
                throw EOleSysError(E_FAIL, QStringLiteral("The setting cannot be written."));
        });
    }
    HRESULT ReadSetting(BSTR key, BSTR name, BSTR* Value) override
    {
        return SafeCall([&] {
            TRegistry registry;
            // A key that does not open is an error, but a value that cannot be read comes back as
            // an empty string.
            if (!registry.OpenKeyReadOnly(BstrToQString(key)))
                throw EOleSysError(E_FAIL, QStringLiteral("The key cannot be opened."));
            *Value = BstrFromQString(registry.ReadString(BstrToQString(name)).value_or(QString()));
        });
    }
    HRESULT RegistryStoreAddress(uint64_t* Value) override
    {
        // Passed as a number, so that a caller can compare it with the address of the store it
        // sees itself.
        return SafeCall([&] { *Value = reinterpret_cast<uintptr_t>(&TRegistryStore::Process()); });
    }

    HRESULT EnumConnectionPoints(void** enumerator) override
    {
        if (enumerator)
            *enumerator = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override
    {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        // Only the one event interface has a connection point; for other ids the caller's pointer
        // has already been set to null.
        if (iid != m_events.EventIid())
            return CONNECT_E_NOCONNECTION;
        *point = &m_events;
        // The caller gets a counted reference to a member of this object and must give it back
        // with Release.
        m_events.AddRef();
        return S_OK;
    }

private:
    int32_t m_level = 0;
    TSingleSinkConnectionPoint m_events {this, IOvComTestEvents::Iid};
};

// ComClassStoreTest expects these very names and this description after registering the library,
// so a change here has to be made there too.
const TComClassInfo kClasses[] = {
    {CLSID_OvComTest, u"OvComTest.Object", u"Component layer test object", &OvNewClassFactory<TOvComTest>},
};

void ShutdownLibrary()
{
    ++g_shutdownCalls;
}

} // namespace

OV_COM_SERVER(kClasses, ShutdownLibrary)
