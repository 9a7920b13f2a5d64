#pragma once

// The control an extension page hosts: the FTP client, a class served by an
// outside library of the Extensions folder. The page creates it by its class
// id, lets it make its window inside the page, tells it the page's tag (the
// control names its page by it when it asks the program for a new caption)
// and tells it when the page goes.

#include "platform/com/ComBase.h"

class QWidget;

inline constexpr CLSID CLSID_Brn_FTPX = OvGuid("{9D3F6A21-58C4-4E7B-A1D2-3B6E0F7C4A90}");

// The property that switches the control's border: 0 none.
inline constexpr DISPID DISPID_AxBorderStyle = 204;

struct IBrn_FTPX : IDispatch
{
    static constexpr IID Iid = OvGuid("{9D3F6A21-58C4-4E7B-A1D2-3B6E0F7C4A91}");
    using Base = IDispatch;

    // Makes the control's window as a child of parent. The page lays it out
    // and destroys it after UnInitPage; the control must not touch it after
    // that.
    virtual HRESULT CreateControlWindow(QWidget* parent, QWidget** window) = 0;
    virtual HRESULT InitPage(int32_t pageTag) = 0;
    virtual HRESULT UnInitPage() = 0;
};
