#pragma once

// The implementation side: the base of every object, its class factory and the
// counters a library answers DllCanUnloadNow from.

#include "platform/com/ComBase.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"

#include <atomic>
#include <thread>

namespace OvComModule {

// Live objects and server locks of the module that compiles this header: the
// program and every library has its own pair (hidden symbols are never shared).
__attribute__((visibility("hidden"))) inline std::atomic<long>& Objects()
{
    static std::atomic<long> count {0};
    return count;
}

__attribute__((visibility("hidden"))) inline std::atomic<long>& Locks()
{
    static std::atomic<long> count {0};
    return count;
}

inline bool CanUnload() { return Objects().load() == 0 && Locks().load() == 0; }

} // namespace OvComModule

// Reference counting and QueryInterface over the given interfaces and their
// parents; the object frees itself with its last reference.
template <class First, class... Rest>
class TComRefCounted : public First, public Rest...
{
public:
    TComRefCounted() = default;
    TComRefCounted(const TComRefCounted&) = delete;
    TComRefCounted& operator=(const TComRefCounted&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IUnknown::Iid)
            *object = Identity();
        else if (!(Find<First>(iid, object) || (Find<Rest>(iid, object) || ...)))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    uint32_t AddRef() override { return ++m_refs; }

    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // The object's identity: the IUnknown every QueryInterface for IUnknown gives.
    IUnknown* Identity() { return static_cast<First*>(this); }

protected:
    virtual ~TComRefCounted() = default;

private:
    template <class I>
    bool Find(const IID& iid, void** object)
    {
        if (!OvInterfaceIs<I>(iid))
            return false;
        *object = static_cast<I*>(this);
        return true;
    }

    std::atomic<uint32_t> m_refs {0};
};

// The base of an object that implements the given interfaces. It counts among
// its module's live objects, and it belongs to the thread that made it (the
// apartment rule): its methods wrap their bodies in SafeCall, which answers a
// call from any other thread with RPC_E_WRONG_THREAD.
template <class First, class... Rest>
class TComObject : public TComRefCounted<First, Rest...>
{
public:
    TComObject() : m_thread(std::this_thread::get_id()) { ++OvComModule::Objects(); }

protected:
    ~TComObject() override { --OvComModule::Objects(); }

    template <class Body>
    HRESULT SafeCall(Body&& body) noexcept
    {
        if (std::this_thread::get_id() != m_thread)
            return RPC_E_WRONG_THREAD;
        return ComSafeCall(std::forward<Body>(body));
    }

private:
    std::thread::id m_thread;
};

// Makes an object and hands out one of its interfaces.
template <class T, class I = IUnknown, class... Args>
ComPtr<I> MakeComObject(Args&&... args)
{
    ComPtr<I> result;
    T* object = new T(std::forward<Args>(args)...);
    object->AddRef();
    object->QueryInterface(I::Iid, result.ReceiveVoid());
    object->Release();
    return result;
}

// The class factory of T: a new object for every CreateInstance (multi-instance).
// Factories do not keep their module loaded; LockServer does.
template <class T>
class TComClassFactory final : public TComRefCounted<IClassFactory>
{
public:
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return ComSafeCall([&] {
            T* created = new T();
            created->AddRef();
            const HRESULT hr = created->QueryInterface(iid, object);
            created->Release();
            return hr;
        });
    }

    HRESULT LockServer(int32_t lock) override
    {
        if (lock)
            ++OvComModule::Locks();
        else
            --OvComModule::Locks();
        return S_OK;
    }
};
