#pragma once

// What the extension manager's tests and their libraries share: the test
// extension's classes and a journal file every library appends its calls to,
// so that the test sees the calls of libraries whose insides it cannot reach.

#include "platform/com/ComDispatch.h"

#include <QFile>
#include <QString>

inline constexpr CLSID CLSID_OvTestExtension = OvGuid("{5E0A7C11-2B44-4F1D-8C3A-7D9E0F1A2B01}");
// An extension whose UnInit fails.
inline constexpr CLSID CLSID_OvTestThrowing = OvGuid("{5E0A7C11-2B44-4F1D-8C3A-7D9E0F1A2B02}");
// An extension whose caption names the registry-editor extension.
inline constexpr CLSID CLSID_OvTestHivescope = OvGuid("{5E0A7C11-2B44-4F1D-8C3A-7D9E0F1A2B03}");

// The late-bound methods every extension offers.
struct IOvTestExtension : IDispatch
{
    static constexpr IID Iid = OvGuid("{5E0A7C11-2B44-4F1D-8C3A-7D9E0F1A2B10}");
    using Base = IDispatch;

    virtual HRESULT Init() = 0;
    virtual HRESULT GetToolIcon(VARIANT* icon, BSTR* caption, BSTR* hint, int32_t flag) = 0;
    virtual HRESULT Execute(BSTR caption) = 0;
    virtual HRESULT UnInit() = 0;

    static const TDispTable& DispTable()
    {
        static constexpr TDispEntry entries[] = {
            OvDispMethod<&IOvTestExtension::Init>(1, u"Init"),
            OvDispMethod<&IOvTestExtension::GetToolIcon>(2, u"GetToolIcon"),
            OvDispMethod<&IOvTestExtension::Execute>(3, u"Execute"),
            OvDispMethod<&IOvTestExtension::UnInit>(4, u"UnInit"),
        };
        static const TDispTable table(entries);
        return table;
    }
};

inline constexpr char ExtTestJournalVariable[] = "OV_EXT_TEST_JOURNAL";
// Set: the test extension's Execute writes the editor preference TabStops
// with the value below and asks the program to reload the general and the
// editor preferences through its port.
inline constexpr char ExtTestReloadPrefsVariable[] = "OV_EXT_TEST_RELOAD_PREFS";
inline constexpr int ExtTestTabStops = 9;

inline void ExtTestJournal(const QString& line)
{
    const QString file = qEnvironmentVariable(ExtTestJournalVariable);
    if (file.isEmpty())
        return;
    QFile out(file);
    if (out.open(QIODevice::Append))
        out.write((line + QLatin1Char('\n')).toUtf8());
}
