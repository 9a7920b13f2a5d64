// The test extension: a library in the program's Extensions/ folder that
// calls back into the program through its port.

#include "tests/app/extport/PortProbeIntf.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "platform/com/ComServer.h"

namespace {

class TPortProbe final : public TComDispatchObject<IPortProbe>
{
public:
    HRESULT SwapStatusText(BSTR text, BSTR* Value) override
    {
        return SafeCall([&] {
            if (!Value)
                throw EOleSysError(E_POINTER);
            ComPtr<IBrnExtensionPort> port = CoBrnExtensionPort::Create();
            // The previous text arrives in a string of ours, which the port
            // frees and replaces.
            BSTR previous = BstrFromQString(QStringLiteral("unchanged"));
            int32_t result = -1;
            const HRESULT hr = port->SetStatusbarText(text, &previous, &result);
            if (FAILED(hr)) {
                SysFreeString(previous);
                OleCheck(hr);
            }
            *Value = previous;
        });
    }
};

const TComClassInfo kClasses[] = {
    {CLSID_PortProbe, u"OrvantaTest.PortProbe", u"Extension port probe", &OvNewClassFactory<TPortProbe>},
};

void ShutdownLibrary() {}

} // namespace

OV_COM_SERVER(kClasses, ShutdownLibrary)
