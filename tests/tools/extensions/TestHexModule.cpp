// A stand-in for the hex editor control, installed as brnHexEditor.ocx.

#include "tests/tools/extensions/ExtTestModules.h"

#include "core/dispatch/ExtensionControl.h"
#include "platform/com/ComServer.h"

#include <QLabel>

namespace {

// Answers the IDispatch methods by hand, since it is built on TComObject and not on
// TComDispatchObject like the other modules' classes. It keeps no state: what it is told goes to
// the journal only.
class TTestHexEditor final : public TComObject<IBrnHexEditor>
{
public:
    TTestHexEditor() { ExtTestJournal(QStringLiteral("hex:Create")); }

    // A count of zero tells callers that there is no type information, which agrees with
    // GetTypeInfo below.
    HRESULT GetTypeInfoCount(uint32_t* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names are not resolved, so a caller has to know the number of the property it wants to set.
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   uint32_t*) override
    {
        int32_t value = 0;
        // Only setting the border style with one integer argument is accepted. The argument count
        // is tested before rgvarg[0] is read, because a call without arguments has no such
        // element.
        if (id != DISPID_AxBorderStyle || !(flags & DISPATCH_PROPERTYPUT) || params->cArgs != 1 ||
            !VariantToInt(params->rgvarg[0], &value))
            return DISP_E_MEMBERNOTFOUND;
        ExtTestJournal(QStringLiteral("hex:Border:") + QString::number(value));
        return S_OK;
    }
    HRESULT CreateControlWindow(QWidget* parent, QWidget** window) override
    {
        ExtTestJournal(QStringLiteral("hex:Window"));
        // The parent widget owns the label and deletes it with its other children; this object
        // keeps no pointer to it.
        auto* label = new QLabel(QStringLiteral("00000000  48 65 78 20 76 69 65 77  Hex view"), parent);
        label->setObjectName(QStringLiteral("TestHexView"));
        *window = label;
        return S_OK;
    }
    HRESULT InitEditor() override
    {
        ExtTestJournal(QStringLiteral("hex:InitEditor"));
        return S_OK;
    }
    HRESULT UnInitEditor() override
    {
        ExtTestJournal(QStringLiteral("hex:UnInitEditor"));
        return S_OK;
    }
};

const TComClassInfo kClasses[] = {
    {CLSID_BrnHexEditor, u"brnHexEditor.BrnHexEditor", u"Test hex editor", &OvNewClassFactory<TTestHexEditor>},
};

void ShutdownLibrary() {}

} // namespace

OV_COM_SERVER(kClasses, ShutdownLibrary)
