#pragma once

#include <QByteArray>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The settings registry: a typed hierarchical store of keys and values.
//
// Each root is one text file in the config folder: the current user's settings
// in user.reg, the classes root (file associations) in classes.reg. The local
// machine root is empty and read-only: nothing of ours is kept there.
//
// Key and value names are compared without regard to case and kept as written,
// in the order they were created. Every change is written to a temporary file
// that replaces the old one (mode 0600) under a lock file, so a crash leaves
// the old file or the new one, and two processes never lose each other's
// writes: a store reloads its file whenever another process has replaced it.
//
// One store serves the whole process (Process()); the program and the libraries
// it loads all see that one. Further stores on a fixed folder stand in for
// another process in tests.

enum class TRootKey
{
    ClassesRoot,
    CurrentUser,
    LocalMachine,
};

inline constexpr TRootKey HKEY_CLASSES_ROOT = TRootKey::ClassesRoot;
inline constexpr TRootKey HKEY_CURRENT_USER = TRootKey::CurrentUser;
inline constexpr TRootKey HKEY_LOCAL_MACHINE = TRootKey::LocalMachine;

enum class TRegDataType
{
    rdUnknown,
    rdString,
    rdExpandString, // a string with %VARIABLE% references, kept unexpanded
    rdInteger, // a 32-bit DWORD
    rdBinary,
};

struct TRegValueData
{
    TRegDataType Type = TRegDataType::rdUnknown;
    QString Text; // rdString, rdExpandString
    quint32 Number = 0; // rdInteger
    QByteArray Bytes; // rdBinary

    static TRegValueData String(const QString& text, TRegDataType type = TRegDataType::rdString)
    {
        TRegValueData data;
        data.Type = type;
        data.Text = text;
        return data;
    }
    static TRegValueData Integer(quint32 number)
    {
        TRegValueData data;
        data.Type = TRegDataType::rdInteger;
        data.Number = number;
        return data;
    }
    static TRegValueData Binary(const QByteArray& bytes)
    {
        TRegValueData data;
        data.Type = TRegDataType::rdBinary;
        data.Bytes = bytes;
        return data;
    }
    bool operator==(const TRegValueData&) const = default;
};

class TRegistryStore
{
public:
    // A store on the files of folder; an empty folder follows OvConfigFolder(),
    // read again on every access.
    explicit TRegistryStore(const QString& folder = QString());
    ~TRegistryStore();
    TRegistryStore(const TRegistryStore&) = delete;
    TRegistryStore& operator=(const TRegistryStore&) = delete;

    // The store of this process, shared by the program and its libraries.
    static TRegistryStore& Process();

    // The file a root lives in; empty for the local machine root.
    QString FileName(TRootKey root);

    // Every problem found so far in a file: malformed lines (each reported once
    // per file content, also through qWarning) and failed writes.
    QStringList Diagnostics() const;
    // Why the last change that could not be written was not (the system's
    // reason, or what kept it from the file); empty before any such change.
    QString LastError() const;

    // For tests: every save from now on stops after the temporary file is
    // written and before it replaces the old one, as if the process died there.
    // The write reports failure and the temporary file is left behind.
    void SetFailBeforeRenameForTesting(bool fail);

    // Groups the writes to one root into a single locked rewrite of its file,
    // reading what another process wrote meanwhile first. Writes inside a batch
    // fail when the lock cannot be taken. Batches nest; the outermost writes.
    class TBatch
    {
    public:
        TBatch(TRegistryStore& store, TRootKey root);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

        // Ends the batch now; false when its changes could not be written.
        bool End();

    private:
        TRegistryStore& m_store;
        TRootKey m_root;
        bool m_open = true;
        bool m_result = true;
    };

    // Access by key path (key names below the root). Reads never change the
    // file; a write creates the keys on its path.
    bool KeyExists(TRootKey root, const QStringList& path);
    bool CreateKey(TRootKey root, const QStringList& path);
    std::optional<TRegValueData> ReadValue(TRootKey root, const QStringList& path, const QString& name);
    bool WriteValue(TRootKey root, const QStringList& path, const QString& name, const TRegValueData& data);
    bool DeleteValue(TRootKey root, const QStringList& path, const QString& name);
    // Deletes the key with everything below it; false when it does not exist.
    bool DeleteKey(TRootKey root, const QStringList& path);
    // nullopt when the key does not exist.
    std::optional<QStringList> ValueNames(TRootKey root, const QStringList& path) { return Names(root, path, false); }
    std::optional<QStringList> KeyNames(TRootKey root, const QStringList& path) { return Names(root, path, true); }

    // A key name can be stored: not empty, no "\", no control character and
    // no lone surrogate.
    static bool IsValidKeyName(const QString& name);

private:
    struct THive;

    THive& Hive(TRootKey root);
    std::optional<QStringList> Names(TRootKey root, const QStringList& path, bool keys);
    void Refresh(THive& hive);
    void Load(THive& hive);
    bool Save(THive& hive);
    bool LockFile(THive& hive);
    void UnlockFile(THive& hive);
    void Report(const QString& message);

    template <class Change>
    bool Modify(TRootKey root, Change change);

    bool BeginBatch(TRootKey root);
    bool EndBatch(TRootKey root);

    QString m_folder;
    mutable QRecursiveMutex m_mutex;
    std::unique_ptr<THive> m_hives[3];
    QStringList m_diagnostics;
    QString m_lastError;
    bool m_failBeforeRename = false;
};
