#pragma once

// The registered classes kept across runs, in the classes root of the settings
// registry (classes.reg in the config folder), laid out as the Windows
// registry keeps them:
//
//   CLSID\{class id}                  @ = description
//   CLSID\{class id}\InprocServer32   @ = the library file, "ThreadingModel" = "Apartment"
//   CLSID\{class id}\ProgID           @ = ProgID
//   <ProgID>                          @ = description
//   <ProgID>\CLSID                    @ = {class id}
//
// DllRegisterServer writes these keys (in one rewrite of the file), and
// DllUnregisterServer takes them away; a ProgID key goes only while it names
// this class and holds nothing else, so that file-type keys sharing the name
// stay. Activation reads them anew on every lookup, so a registration made by
// another process is seen at once.
//
// classes.reg is a file anyone can edit, so what it says is checked: an entry
// that cannot be read is left out with a message (through the log and in the
// calling thread's error record, where activation takes it up) and everything
// else in the file stays as it is. The library an entry names is held to the
// Extensions folder by activation itself, whatever the entry says.

#include "platform/com/ComRuntime.h"

#include <QSet>
#include <QStringList>

#include <mutex>

class TRegistryStore;

class OV_COM_API TRegistryClassStore final : public IComClassStore
{
public:
    // A store on the classes root of store; nullptr takes the process's store.
    explicit TRegistryClassStore(TRegistryStore* store = nullptr);
    ~TRegistryClassStore() override;

    std::optional<TComClassEntry> FindClass(const CLSID& clsid) const override;
    std::optional<CLSID> FindProgId(QStringView progId) const override;
    HRESULT Register(const TComClassEntry& entry) override;
    HRESULT Unregister(const CLSID& clsid) override;

    // Every entry found unreadable so far, each described once.
    QStringList Problems() const;

    // A ProgID can be kept as a key of its own: one key name, not a file type
    // (".txt") and not the CLSID key.
    static bool IsValidProgId(QStringView progId);

private:
    // Records a damaged entry: logged once, and left in the error record under code.
    void Report(HRESULT code, const QString& message) const;
    QString FileName() const;

    TRegistryStore& m_store;
    mutable std::mutex m_lock;
    mutable QStringList m_problems;
    mutable QSet<QString> m_reported;
};
