#pragma once

// One connection point that takes a single event sink, embedded in the object
// that fires (or, here, only announces) the events. It shares the reference
// count of its object, so a client holding the point keeps the object alive.

#include "platform/com/ComObject.h"

#include <functional>

class TSingleSinkConnectionPoint final : public IConnectionPoint
{
public:
    // sinkChanged receives the new sink as the event interface, or nullptr when
    // the sink goes.
    TSingleSinkConnectionPoint(IConnectionPointContainer* owner, const IID& eventIid,
                               std::function<void(IUnknown* sink)> sinkChanged = {})
        : m_owner(owner), m_eventIid(eventIid), m_sinkChanged(std::move(sinkChanged))
    {
    }
    ~TSingleSinkConnectionPoint() { m_sink.Reset(); }

    const IID& EventIid() const { return m_eventIid; }
    IUnknown* Sink() const { return m_sink.Get(); }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!OvInterfaceIs<IConnectionPoint>(iid))
            return E_NOINTERFACE;
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return m_owner->AddRef(); }
    uint32_t Release() override { return m_owner->Release(); }

    HRESULT GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = m_eventIid;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        if (!container)
            return E_POINTER;
        *container = m_owner;
        m_owner->AddRef();
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = 0;
        if (m_sink)
            return CONNECT_E_ADVISELIMIT;
        ComPtr<IUnknown> events;
        if (FAILED(sink->QueryInterface(m_eventIid, events.ReceiveVoid())))
            return CONNECT_E_CANNOTCONNECT;
        m_sink = events;
        *cookie = 1;
        if (m_sinkChanged)
            m_sinkChanged(m_sink.Get());
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override
    {
        if (cookie != 1 || !m_sink)
            return CONNECT_E_NOCONNECTION;
        m_sink.Reset();
        if (m_sinkChanged)
            m_sinkChanged(nullptr);
        return S_OK;
    }
    HRESULT EnumConnections(void** enumerator) override
    {
        if (enumerator)
            *enumerator = nullptr;
        return E_NOTIMPL;
    }

private:
    IConnectionPointContainer* m_owner;
    IID m_eventIid;
    std::function<void(IUnknown*)> m_sinkChanged;
    ComPtr<IUnknown> m_sink;
};

// The container side of an object whose one connection point is `only`: the
// point for its event interface, else CONNECT_E_NOCONNECTION.
inline HRESULT FindSingleConnectionPoint(TSingleSinkConnectionPoint* only, const IID& iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!only || iid != only->EventIid())
        return CONNECT_E_NOCONNECTION;
    *point = only;
    (*point)->AddRef();
    return S_OK;
}

// Such an object offers no enumerator of its points.
inline HRESULT NoConnectionPointEnumerator(void** enumerator)
{
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}
