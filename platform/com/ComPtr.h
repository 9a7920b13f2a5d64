#pragma once

#include "platform/com/ComBase.h"

#include <utility>

// Holds one reference to an interface.
template <class T>
class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own (AddRef); use Attach to adopt one.
    ComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // Adopts a reference the caller already owns.
    void Attach(T* p)
    {
        Reset();
        m_p = p;
    }
    // Hands the reference over to the caller.
    T* Detach() { return std::exchange(m_p, nullptr); }

    // For an [out] interface argument: releases what is held and hands out the slot.
    T** Receive()
    {
        Reset();
        return &m_p;
    }
    // The slot as the void** of QueryInterface and CreateInstance.
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

    // Asks the object for another of its interfaces.
    template <class U>
    HRESULT As(ComPtr<U>* other) const
    {
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(U::Iid, other->ReceiveVoid());
    }
    template <class U>
    ComPtr<U> As() const
    {
        ComPtr<U> other;
        As(&other);
        return other;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};
