#pragma once

// Late binding. A dual interface lists its methods in a DISPID table; an object
// serves IDispatch from that table (TComDispatchObject), so a client can call
// it by name or by DISPID as well as through its table of functions. The table
// entries unpack the VARIANT arguments into the C++ parameters of the method:
//
//   BSTR, int32_t, IDispatch*, IUnknown*, const VARIANT*   [in]
//   BSTR*, int32_t*, VARIANT*                              [in, out], or the
//                                                          last one [out, retval]
//
// The last pointer parameter is the [out, retval] result when the caller passes
// one argument less than the method has; its value becomes the call's result.

#include "platform/com/ComObject.h"

#include <QList>
#include <QString>

#include <span>
#include <tuple>
#include <utility>

// Unpacks the arguments and calls the method on self. called tells a failure of
// the method itself from arguments that did not fit.
using TDispInvoker = HRESULT (*)(void* self, DISPPARAMS* params, VARIANT* result, uint32_t* argumentError,
                                 bool* called);

struct TDispEntry
{
    DISPID Id;
    const char16_t* Name;
    uint16_t Kinds; // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT
    TDispInvoker Invoke;
};

// The DISPID table of one interface.
class OV_COM_API TDispTable
{
public:
    explicit TDispTable(std::span<const TDispEntry> entries) : m_entries(entries) {}

    // Names are compared without regard to case.
    const TDispEntry* FindName(QStringView name) const;
    // The entry for id that serves one of the kinds asked for.
    const TDispEntry* FindId(DISPID id, uint16_t kinds) const;
    bool HasId(DISPID id) const;

    std::span<const TDispEntry> Entries() const { return m_entries; }

private:
    std::span<const TDispEntry> m_entries;
};

namespace OvDispDetail {

// Binds one argument to one parameter of type T. FromArgument reads the caller's
// VARIANT (false on a type that does not fit); AsResult prepares the parameter
// as the [out, retval] result and Store hands that result to the caller.
template <class T>
struct TParam;

template <>
struct TParam<int32_t>
{
    int32_t Value = 0;
    bool FromArgument(VARIANT& argument) { return VariantToInt(argument, &Value); }
    int32_t Get() { return Value; }
};

template <>
struct TParam<BSTR>
{
    BSTR Value = nullptr;
    bool FromArgument(VARIANT& argument)
    {
        const VARIANT* v = VariantDeref(&argument);
        switch (v->vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_BSTR:
            Value = v->bstrVal;
            return true;
        case VT_BSTR | VT_BYREF:
            if (!v->pbstrVal)
                return false;
            Value = *v->pbstrVal;
            return true;
        default:
            return false;
        }
    }
    BSTR Get() { return Value; }
};

template <class I>
struct TInterfaceParam
{
    I* Value = nullptr;
    bool FromArgument(VARIANT& argument)
    {
        const VARIANT* v = VariantDeref(&argument);
        IUnknown* object = nullptr;
        switch (v->vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_DISPATCH:
            object = v->pdispVal;
            break;
        case VT_UNKNOWN:
            object = v->punkVal;
            break;
        case VT_DISPATCH | VT_BYREF:
            if (!v->ppdispVal)
                return false;
            object = *v->ppdispVal;
            break;
        case VT_UNKNOWN | VT_BYREF:
            if (!v->ppunkVal)
                return false;
            object = *v->ppunkVal;
            break;
        default:
            return false;
        }
        if (object && FAILED(object->QueryInterface(I::Iid, reinterpret_cast<void**>(&Value))))
            return false;
        return true;
    }
    I* Get() { return Value; }
    ~TInterfaceParam()
    {
        if (Value)
            Value->Release();
    }
};

template <>
struct TParam<IDispatch*> : TInterfaceParam<IDispatch> {};
template <>
struct TParam<IUnknown*> : TInterfaceParam<IUnknown> {};

template <>
struct TParam<const VARIANT*>
{
    const VARIANT* Value = nullptr;
    bool FromArgument(VARIANT& argument)
    {
        Value = VariantDeref(&argument);
        return true;
    }
    const VARIANT* Get() { return Value; }
};

// The storage a reference argument points at: a VT_x | VT_BYREF, or a
// reference to a variant that holds a VT_x (an empty one becomes one).
template <class T>
T* ReferenceTarget(VARIANT& argument, VARTYPE vt, T VARIANT::*value, T* VARIANT::*pointer)
{
    VARIANT* v = &argument;
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) {
        v = v->pvarVal;
        if (v->vt == VT_EMPTY) {
            v->vt = vt;
            v->*value = T {};
        }
        if (v->vt == vt)
            return &(v->*value);
    }
    if (v->vt == (vt | VT_BYREF))
        return v->*pointer;
    return nullptr;
}

template <>
struct TParam<int32_t*>
{
    int32_t Local = 0;
    int32_t* Target = &Local;
    bool FromArgument(VARIANT& argument)
    {
        if (int32_t* target = ReferenceTarget(argument, VT_I4, &VARIANT::lVal, &VARIANT::plVal)) {
            Target = target;
            return true;
        }
        // A value passed where a reference is expected: the method works on a copy.
        return VariantToInt(argument, &Local);
    }
    void AsResult() {}
    void Store(VARIANT* result)
    {
        if (result) {
            result->vt = VT_I4;
            result->lVal = Local;
        }
    }
    int32_t* Get() { return Target; }
};

template <>
struct TParam<BSTR*>
{
    BSTR Local = nullptr;
    BSTR* Target = &Local;
    bool FromArgument(VARIANT& argument)
    {
        if (BSTR* target = ReferenceTarget(argument, VT_BSTR, &VARIANT::bstrVal, &VARIANT::pbstrVal)) {
            Target = target;
            return true;
        }
        // A value passed where a reference is expected: the method works on a copy.
        QString text;
        if (VariantDeref(&argument)->vt != VT_EMPTY && !VariantToString(argument, &text))
            return false;
        Local = BstrFromQString(text);
        return true;
    }
    void AsResult() {}
    void Store(VARIANT* result)
    {
        if (result) {
            result->vt = VT_BSTR;
            result->bstrVal = std::exchange(Local, nullptr);
        }
    }
    BSTR* Get() { return Target; }
    ~TParam() { SysFreeString(Local); }
};

template <>
struct TParam<VARIANT*>
{
    VARIANT Local;
    VARIANT* Target = &Local;
    TParam() { VariantInit(&Local); }
    ~TParam() { VariantClear(&Local); }
    bool FromArgument(VARIANT& argument)
    {
        if (argument.vt == (VT_VARIANT | VT_BYREF) && argument.pvarVal) {
            Target = argument.pvarVal;
            return true;
        }
        // A value passed where a reference is expected: the method works on a copy.
        return SUCCEEDED(VariantCopy(&Local, &argument));
    }
    void AsResult() {}
    void Store(VARIANT* result)
    {
        if (result) {
            *result = Local;
            VariantInit(&Local);
        }
    }
    VARIANT* Get() { return Target; }
};

template <class T>
concept ResultParam = requires(TParam<T> p, VARIANT* v) {
    p.AsResult();
    p.Store(v);
};

template <class Method>
struct TMethodTraits;

template <class I, class... P>
struct TMethodTraits<HRESULT (I::*)(P...)>
{
    using Interface = I;
    using Params = std::tuple<P...>;
    static constexpr std::size_t Count = sizeof...(P);
};

template <auto Method>
HRESULT InvokeMethod(void* self, DISPPARAMS* params, VARIANT* result, uint32_t* argumentError, bool* called)
{
    using Traits = TMethodTraits<decltype(Method)>;
    constexpr std::size_t count = Traits::Count;
    return [&]<std::size_t... N>(std::index_sequence<N...>) -> HRESULT {
        std::tuple<TParam<std::tuple_element_t<N, typename Traits::Params>>...> bound;
        bool withResult = false;
        if constexpr (count > 0) {
            using Last = std::tuple_element_t<count - 1, typename Traits::Params>;
            if constexpr (ResultParam<Last>)
                withResult = params->cArgs + 1 == count;
        }
        if (params->cArgs != count && !withResult)
            return DISP_E_BADPARAMCOUNT;
        HRESULT bindError = S_OK;
        [[maybe_unused]] auto bind = [&](auto& slot, std::size_t index) {
            if (FAILED(bindError))
                return;
            if constexpr (requires { slot.AsResult(); }) {
                if (withResult && index == count - 1) {
                    slot.AsResult();
                    return;
                }
            }
            // Arguments arrive last one first.
            const uint32_t at = params->cArgs - 1 - static_cast<uint32_t>(index);
            if (!slot.FromArgument(params->rgvarg[at])) {
                bindError = DISP_E_TYPEMISMATCH;
                if (argumentError)
                    *argumentError = at;
            }
        };
        (bind(std::get<N>(bound), N), ...);
        if (FAILED(bindError))
            return bindError;
        auto* object = static_cast<typename Traits::Interface*>(self);
        *called = true;
        const HRESULT hr = (object->*Method)(std::get<N>(bound).Get()...);
        if constexpr (count > 0) {
            using Last = std::tuple_element_t<count - 1, typename Traits::Params>;
            if constexpr (ResultParam<Last>)
                if (SUCCEEDED(hr) && withResult)
                    std::get<count - 1>(bound).Store(result);
        }
        return hr;
    }(std::make_index_sequence<count>());
}

} // namespace OvDispDetail

// Table entries: a method, a property reader (its one parameter is the result)
// and a property writer (its one parameter is the new value).
template <auto Method>
constexpr TDispEntry OvDispMethod(DISPID id, const char16_t* name)
{
    return {id, name, DISPATCH_METHOD, &OvDispDetail::InvokeMethod<Method>};
}
template <auto Method>
constexpr TDispEntry OvDispPropGet(DISPID id, const char16_t* name)
{
    return {id, name, DISPATCH_PROPERTYGET, &OvDispDetail::InvokeMethod<Method>};
}
template <auto Method>
constexpr TDispEntry OvDispPropPut(DISPID id, const char16_t* name)
{
    return {id, name, DISPATCH_PROPERTYPUT, &OvDispDetail::InvokeMethod<Method>};
}

// Serves IDispatch::GetIDsOfNames and Invoke from a table for the object self.
OV_COM_API HRESULT DispGetIDsOfNames(const TDispTable& table, char16_t** names, uint32_t count, DISPID* ids);
OV_COM_API HRESULT DispInvokeTable(const TDispTable& table, void* self, DISPID id, uint16_t flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   uint32_t* argumentError);

// The base of an object with a dual interface: IDispatch is served from the
// interface's DISPID table (Dual::DispTable()).
template <class Dual, class... Rest>
class TComDispatchObject : public TComObject<Dual, Rest...>
{
public:
    HRESULT GetTypeInfoCount(uint32_t* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, char16_t** names, uint32_t count, LCID, DISPID* ids) override
    {
        return DispGetIDsOfNames(Dual::DispTable(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, uint32_t* argumentError) override
    {
        return DispInvokeTable(Dual::DispTable(), static_cast<Dual*>(this), id, flags, params, result,
                               exception, argumentError);
    }
};

// The calling side of late binding. Arguments are given first one first; wrap
// the caller's storage in TVariant::Ref for [in, out] arguments. A failure
// throws EOleSysError with the method's message.
OV_COM_API DISPID DispGetId(IDispatch* object, QStringView name);
OV_COM_API TVariant DispInvoke(IDispatch* object, DISPID id, uint16_t flags, const QList<TVariant>& arguments = {});
OV_COM_API TVariant DispCall(IDispatch* object, QStringView name, const QList<TVariant>& arguments = {});
OV_COM_API TVariant DispGetProperty(IDispatch* object, QStringView name);
OV_COM_API void DispSetProperty(IDispatch* object, DISPID id, const TVariant& value);
