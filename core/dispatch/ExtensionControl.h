#pragma once

// The two controls served by outside libraries of the Extensions folder: the
// FTP client an extension page hosts, and the hex editor the main window docks
// at its bottom. Each is created by its class id, makes its window inside the
// parent it is given (the host lays it out and destroys it after the control's
// un-init call; the control must not touch it after that) and is told when it
// starts and ends.

#include "platform/com/ComBase.h"

class QWidget;

// The property that switches a control's border: 0 none.
inline constexpr DISPID DISPID_AxBorderStyle = 204;

inline constexpr CLSID CLSID_Brn_FTPX = OvGuid("{9231FEC9-05A9-49FC-B18F-D310EDF9E1EA}");

// The FTP client. It is told its page's tag, by which it names its page when
// it asks the program for a new caption.
struct IBrn_FTPX : IDispatch
{
    static constexpr IID Iid = OvGuid("{C611E654-0942-4EAC-B579-A14015DF6FB4}");
    using Base = IDispatch;

    virtual HRESULT CreateControlWindow(QWidget* parent, QWidget** window) = 0;
    virtual HRESULT InitPage(int32_t pageTag) = 0;
    virtual HRESULT UnInitPage() = 0;
};

inline constexpr CLSID CLSID_BrnHexEditor = OvGuid("{F4DC6303-5CDE-4D49-BDB2-ABE0AE046016}");

// The hex editor docked in the main window's bottom panel.
struct IBrnHexEditor : IDispatch
{
    static constexpr IID Iid = OvGuid("{270249FD-F3CD-4CA9-8321-ECAF56F42CAC}");
    using Base = IDispatch;

    virtual HRESULT CreateControlWindow(QWidget* parent, QWidget** window) = 0;
    virtual HRESULT InitEditor() = 0;
    virtual HRESULT UnInitEditor() = 0;
};
