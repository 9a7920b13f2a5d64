/*
 * Carries out late binding for both sides of a call. For the object, it finds names and DISPIDs in
 * a TDispTable, runs the entry's invoker and packs a method's failure into an EXCEPINFO. For the
 * client, DispCall and the property functions go through DispInvoke, which builds the DISPPARAMS
 * and turns a failure back into an EOleSysError. The thread's error record carries the message
 * from the method to DispInvokeTable, so it is cleared just before the method runs.
 */
#include "platform/com/ComDispatch.h"

#include <vector>

const TDispEntry* TDispTable::FindName(QStringView name) const
{
    // The first match in table order wins, so a reader and a writer that share a name must share
    // their DISPID as well.
    for (const TDispEntry& entry : m_entries)
        if (name.compare(QStringView(entry.Name), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

const TDispEntry* TDispTable::FindId(DISPID id, uint16_t kinds) const
{
    // One DISPID can have separate entries for reading and writing. kinds is a mask, and one
    // common bit is enough.
    for (const TDispEntry& entry : m_entries)
        if (entry.Id == id && (entry.Kinds & kinds))
            return &entry;
    return nullptr;
}

bool TDispTable::HasId(DISPID id) const
{
    for (const TDispEntry& entry : m_entries)
        if (entry.Id == id)
            return true;
    return false;
}

HRESULT DispGetIDsOfNames(const TDispTable& table, char16_t** names, uint32_t count, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    HRESULT hr = S_OK;
    const TDispEntry* entry = names[0] ? table.FindName(QStringView(names[0])) : nullptr;
    // Each slot is filled even on failure: three names with a known first one give its id, then -1
    // and -1, with DISP_E_UNKNOWNNAME.
    ids[0] = entry ? entry->Id : DISPID_UNKNOWN;
    if (!entry)
        hr = DISP_E_UNKNOWNNAME;
    // Arguments are passed by position only: parameter names are unknown.
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispInvokeTable(const TDispTable& table, void* self, DISPID id, uint16_t flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError)
{
    // Stands in for a null params, because the invokers read cArgs without a check.
    DISPPARAMS none {nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;
    const TDispEntry* entry = table.FindId(id, flags);
    if (!entry)
        return DISP_E_MEMBERNOTFOUND;
    if (entry->Kinds & DISPATCH_PROPERTYPUT) {
        // The new value is the one argument, named DISPID_PROPERTYPUT.
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs
            || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        result = nullptr;
    } else if (params->cNamedArgs) {
        return DISP_E_NONAMEDARGS;
    }
    // The invoker overwrites the result without releasing it, so the old content is freed here.
    // The caller must pass an initialised VARIANT.
    if (result)
        VariantClear(result);

    ComClearErrorInfo();
    bool called = false;
    const HRESULT hr = entry->Invoke(self, params, result, argumentError, &called);
    // When called is still false the arguments did not fit, and the plain code goes back with
    // argumentError.
    if (SUCCEEDED(hr) || !called || !exception)
        return hr;
    // The method failed: its message travels in the exception record.
    QString message;
    if (!ComTakeErrorInfo(hr, &message) || message.isEmpty())
        message = ComErrorText(hr);
    *exception = {};
    // The strings are new, and freeing them falls to the caller, as DispInvoke does.
    exception->bstrSource = BstrFromQString(QString::fromUtf16(entry->Name));
    exception->bstrDescription = BstrFromQString(message);
    exception->scode = hr;
    return DISP_E_EXCEPTION;
}

DISPID DispGetId(IDispatch* object, QStringView name)
{
    if (!object)
        throw EOleSysError(E_POINTER);
    TBstr text(name);
    char16_t* names[] = {text.Get()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) {
        ComClearErrorInfo();
        throw EOleSysError(hr, QStringLiteral("The object has no member named \"%1\".").arg(name));
    }
    return id;
}

TVariant DispInvoke(IDispatch* object, DISPID id, uint16_t flags, const QList<TVariant>& arguments)
{
    if (!object)
        throw EOleSysError(E_POINTER);
    // The arguments go last one first; the callee only reads them, so shallow
    // copies will do.
    std::vector<VARIANT> reversed;
    reversed.reserve(size_t(arguments.size()));
    // Arguments a, b, c are sent as c, b, a. The copies own nothing, so the list must stay alive
    // during the call.
    for (auto it = arguments.crbegin(); it != arguments.crend(); ++it)
        reversed.push_back(*it->Get());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params {reversed.data(), nullptr, uint32_t(reversed.size()), 0};
    const bool put = flags & DISPATCH_PROPERTYPUT;
    if (put) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    TVariant result;
    EXCEPINFO exception {};
    uint32_t argumentError = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : result.Get(), &exception,
                                      &argumentError);
    if (hr == DISP_E_EXCEPTION) {
        const QString message = BstrToQString(exception.bstrDescription);
        // A success code in the record becomes E_FAIL, so the exception thrown carries a failure
        // code.
        const HRESULT code = FAILED(exception.scode) ? exception.scode : E_FAIL;
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        throw EOleSysError(code, message.isEmpty() ? ComErrorText(code) : message);
    }
    OleCheck(hr);
    return result;
}

TVariant DispCall(IDispatch* object, QStringView name, const QList<TVariant>& arguments)
{
    // Both kinds are asked for, so the name may belong to a method or to a readable property.
    return DispInvoke(object, DispGetId(object, name), DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
}

TVariant DispGetProperty(IDispatch* object, QStringView name)
{
    return DispInvoke(object, DispGetId(object, name), DISPATCH_PROPERTYGET);
}

void DispSetProperty(IDispatch* object, DISPID id, const TVariant& value)
{
    DispInvoke(object, id, DISPATCH_PROPERTYPUT, {value});
}
