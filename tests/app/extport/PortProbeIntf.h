#pragma once

// A small outside extension for the tests of the extension port: it reaches
// the program's port the way any extension does, by class id.

#include "platform/com/ComDispatch.h"

inline constexpr CLSID CLSID_PortProbe = OvGuid("{3F0C9A51-8E2B-4C17-A6D4-5B7E8F901A21}");

struct IPortProbe : IDispatch
{
    static constexpr IID Iid = OvGuid("{3F0C9A51-8E2B-4C17-A6D4-5B7E8F901A22}");
    using Base = IDispatch;

    // Creates a port object and sets the program's status text to text;
    // Value receives the text shown before.
    virtual HRESULT SwapStatusText(BSTR text, BSTR* Value) = 0; // 201

    static const TDispTable& DispTable()
    {
        static constexpr TDispEntry entries[] = {
            OvDispMethod<&IPortProbe::SwapStatusText>(201, u"SwapStatusText"),
        };
        static const TDispTable table(entries);
        return table;
    }
};
