#include "platform/registry/RegistryStore.h"

#include "platform/paths/OvPaths.h"
#include "platform/posix/WholeFile.h"
#include "platform/registry/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMutexLocker>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What identifies one version of a file: every write replaces the file, so a
// new inode, size or change time means another process wrote it.
struct TFileSignature
{
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    bool operator==(const TFileSignature& o) const
    {
        return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
               Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
               Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

TFileSignature SignatureOf(const struct stat& st)
{
    TFileSignature s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.Modified = st.st_mtim;
    s.Changed = st.st_ctim;
    return s;
}

TFileSignature StatFile(const QString& fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return {};
    return SignatureOf(st);
}

const char* RootFileName(TRootKey root)
{
    switch (root) {
    case TRootKey::ClassesRoot: return "classes.reg";
    case TRootKey::CurrentUser: return "user.reg";
    default: return nullptr;
    }
}

// Folders for settings are private to the user.
bool MakePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}

// How long a write waits for another process's write to finish.
constexpr int kLockWaitMs = 5000;

// Keeps bytes, a settings file as found, in a new file beside it
// (user.reg.broken, else user.reg.broken-2 and on), never over an earlier
// copy of other content. The copy's name, or empty with error set.
QString KeepBrokenCopy(const QString& fileName, const QByteArray& bytes, QString& error)
{
    constexpr int kMostCopies = 100;
    for (int n = 1; n <= kMostCopies; ++n) {
        const QString copy = fileName + QLatin1String(".broken") + (n == 1 ? QString() : u'-' + QString::number(n));
        TWholeFile file(copy, {.Mode = 0600, .NoReplace = true, .ThroughSymlinks = false});
        if (file.WriteAndCommit(bytes))
            return copy;
        if (file.Error() != EEXIST) {
            error = file.Reason();
            return QString();
        }
        QFile kept(copy);
        if (kept.open(QIODevice::ReadOnly) && kept.size() == bytes.size() && kept.readAll() == bytes)
            return copy; // kept already
    }
    error = QStringLiteral("%1 copies are kept already").arg(kMostCopies);
    return QString();
}

// Why no lock file could be made where the lock is not held by another: the
// lock does not tell, so a file of its size is written beside it the same way
// and the system's answer taken (a full disk, a folder not writable).
QString WhyNoLockFile(const QString& lockName)
{
    TWholeFile probe(lockName);
    const QByteArray bytes(64, ' ');
    if (!probe.open(QIODevice::WriteOnly) || probe.write(bytes) != bytes.size() || !probe.Flush())
        return probe.Reason();
    return QStringLiteral("the lock file cannot be made");
}

} // namespace

struct TRegistryStore::THive
{
    TRootKey Root;
    QString Folder; // with a trailing "/"
    QString FileName; // empty for the local machine root
    std::unique_ptr<TRegNode> Tree = std::make_unique<TRegNode>();
    std::optional<TFileSignature> Loaded; // the version in Tree; nullopt: read before use
    bool Unreadable = false; // the file exists but could not be read: never overwrite it
    // The file has lines that could not be read and no copy of it could be
    // kept: a write would lose them, so none is made.
    bool Uncopied = false;
    size_t ReportedContent = 0; // hash of the last content whose problems were reported
    QString ReportedCopy; // where that content was kept, empty when nowhere
    int BatchDepth = 0;
    bool BatchLocked = false;
    bool Dirty = false;
    std::unique_ptr<QLockFile> Lock;

    bool ReadOnly() const { return FileName.isEmpty(); }
    bool Unwritable() const { return Unreadable || Uncopied; }
};

TRegistryStore::TRegistryStore(const QString& folder)
    : m_folder(folder)
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
}

TRegistryStore::~TRegistryStore() = default;

TRegistryStore& TRegistryStore::Process()
{
    static TRegistryStore store;
    return store;
}

bool TRegistryStore::IsValidKeyName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // A key line has no escapes, and UTF-8 no form for a lone surrogate: the
    // name would come back with "?" in its place.
    return QStringView(name).isValidUtf16() && std::none_of(name.begin(), name.end(), [](QChar c) {
               return c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F;
           });
}

TRegistryStore::THive& TRegistryStore::Hive(TRootKey root)
{
    auto& hive = m_hives[int(root)];
    const QString folder = m_folder.isEmpty() ? OvConfigFolder() : m_folder;
    if (hive && (hive->Folder == folder || hive->BatchDepth > 0))
        return *hive;
    // First use, or the config folder was moved (tests do this): start over on the new file.
    hive = std::make_unique<THive>();
    hive->Root = root;
    hive->Folder = folder;
    if (const char* name = RootFileName(root))
        hive->FileName = folder + QLatin1String(name);
    return *hive;
}

QString TRegistryStore::FileName(TRootKey root)
{
    QMutexLocker lock(&m_mutex);
    return Hive(root).FileName;
}

QStringList TRegistryStore::Diagnostics() const
{
    QMutexLocker lock(&m_mutex);
    return m_diagnostics;
}

QString TRegistryStore::LastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void TRegistryStore::SetFailBeforeRenameForTesting(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failBeforeRename = fail;
}

void TRegistryStore::Report(const QString& message)
{
    m_diagnostics << message;
    qWarning().noquote() << message;
}

void TRegistryStore::Refresh(THive& hive)
{
    if (hive.ReadOnly() || hive.BatchDepth > 0)
        return;
    if (hive.Loaded && *hive.Loaded == StatFile(hive.FileName))
        return;
    Load(hive);
}

void TRegistryStore::Load(THive& hive)
{
    hive.Tree = std::make_unique<TRegNode>();
    hive.Uncopied = false;
    QFile file(hive.FileName);
    if (!file.exists()) {
        hive.Unreadable = false;
        hive.Loaded = TFileSignature{};
        return;
    }
    struct stat st;
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &st) != 0) {
        const TFileSignature found = StatFile(hive.FileName);
        const bool reported = hive.Unreadable && hive.Loaded && *hive.Loaded == found;
        hive.Unreadable = true;
        hive.Loaded = found; // tried again once the file changes
        if (reported)
            return;
        Report(QStringLiteral("Settings file %1 cannot be read (%2); it is left as it is and no setting is "
                              "written to it.")
                   .arg(hive.FileName, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    hive.Unreadable = false;
    hive.Loaded = SignatureOf(st);

    QStringList problems;
    hive.Tree = ReadRegistryText(bytes, problems);
    if (problems.isEmpty())
        return;
    // The next write drops what could not be read, so the file as found is
    // kept beside it first; with no copy nothing is written over it.
    QString error;
    const QString copy = KeepBrokenCopy(hive.FileName, bytes, error);
    hive.Uncopied = copy.isEmpty();
    const size_t content = qHash(bytes) ^ size_t(1);
    if (content == hive.ReportedContent && copy == hive.ReportedCopy)
        return;
    hive.ReportedContent = content;
    hive.ReportedCopy = copy;
    constexpr qsizetype kMostProblems = 20;
    for (const QString& problem : problems.mid(0, kMostProblems))
        Report(QStringLiteral("Settings file %1, %2.").arg(hive.FileName, problem));
    if (problems.size() > kMostProblems)
        Report(QStringLiteral("Settings file %1: %2 more lines cannot be read.")
                   .arg(hive.FileName)
                   .arg(problems.size() - kMostProblems));
    if (!copy.isEmpty())
        Report(QStringLiteral("Settings file %1: the file as found is kept as %2.").arg(hive.FileName, copy));
    else
        Report(QStringLiteral("Settings file %1: no copy of it could be kept (%2); it is left as it is and no "
                              "setting is written to it.")
                   .arg(hive.FileName, error));
}

bool TRegistryStore::Save(THive& hive)
{
    const auto fail = [&](const QString& reason) {
        m_lastError = reason;
        Report(QStringLiteral("Settings could not be written to %1: %2.").arg(hive.FileName, reason));
        hive.Loaded.reset(); // what is in memory was not stored: read the file again
        return false;
    };
    if (hive.Unreadable)
        return fail(QStringLiteral("the file could not be read"));
    if (hive.Uncopied)
        return fail(QStringLiteral("lines of it could not be read and no copy of it could be kept"));
    if (!MakePrivateFolder(hive.Folder))
        return fail(QStringLiteral("the folder cannot be created"));

    const QByteArray text = WriteRegistryText(*hive.Tree);
    const QString prefix = QFileInfo(hive.FileName).fileName() + QLatin1String(".tmp-");
    // Under the lock no other writer is busy, so any temporary file left is
    // one of a process that died while writing.
    QDir folder(hive.Folder);
    for (const QString& stale : folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden))
        folder.remove(stale);

    // Private to the user, and the file itself: a link in its place is replaced.
    TWholeFile file(hive.FileName, {.Mode = 0600, .ThroughSymlinks = false});
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return fail(file.Reason());
    if (m_failBeforeRename) {
        file.AbandonForTesting();
        return fail(QStringLiteral("stopped before the new file replaced the old one (test)"));
    }
    if (!file.Commit())
        return fail(file.Reason());
    hive.Loaded = StatFile(hive.FileName);
    return true;
}

bool TRegistryStore::LockFile(THive& hive)
{
    if (!MakePrivateFolder(hive.Folder)) {
        m_lastError = QStringLiteral("the folder cannot be created");
        Report(QStringLiteral("Settings folder %1 cannot be created.").arg(hive.Folder));
        return false;
    }
    const QString lockName = hive.FileName + QLatin1String(".lock");
    hive.Lock = std::make_unique<QLockFile>(lockName);
    if (hive.Lock->tryLock(kLockWaitMs))
        return true;
    const QLockFile::LockError error = hive.Lock->error();
    hive.Lock.reset();
    if (error == QLockFile::LockFailedError) {
        m_lastError = QStringLiteral("the file is locked by another process");
        Report(QStringLiteral("Settings file %1 is locked by another process; the change is not written.")
                   .arg(hive.FileName));
    } else {
        m_lastError = WhyNoLockFile(lockName);
        Report(QStringLiteral("Settings file %1 cannot be locked for writing: %2; the change is not written.")
                   .arg(hive.FileName, m_lastError));
    }
    return false;
}

void TRegistryStore::UnlockFile(THive& hive)
{
    hive.Lock.reset();
}

template <class Change>
bool TRegistryStore::Modify(TRootKey root, Change change)
{
    QMutexLocker lock(&m_mutex);
    THive& hive = Hive(root);
    if (hive.ReadOnly())
        return false;
    if (hive.BatchDepth > 0) {
        if (!hive.BatchLocked || hive.Unwritable())
            return false;
        if (!change(*hive.Tree))
            return false;
        hive.Dirty = true;
        return true;
    }
    if (!LockFile(hive))
        return false;
    Refresh(hive);
    bool ok = !hive.Unwritable() && change(*hive.Tree);
    if (ok)
        ok = Save(hive);
    UnlockFile(hive);
    return ok;
}

bool TRegistryStore::BeginBatch(TRootKey root)
{
    m_mutex.lock(); // held until the batch ends
    THive& hive = Hive(root);
    if (hive.ReadOnly())
        return false;
    if (hive.BatchDepth++ > 0)
        return hive.BatchLocked;
    hive.Dirty = false;
    hive.BatchLocked = LockFile(hive);
    if (hive.BatchLocked) {
        hive.BatchDepth = 0;
        Refresh(hive);
        hive.BatchDepth = 1;
    }
    return hive.BatchLocked;
}

bool TRegistryStore::EndBatch(TRootKey root)
{
    THive& hive = Hive(root);
    bool ok = true;
    if (!hive.ReadOnly() && --hive.BatchDepth == 0) {
        if (hive.BatchLocked) {
            if (hive.Dirty)
                ok = Save(hive);
            UnlockFile(hive);
        }
        hive.BatchLocked = false;
        hive.Dirty = false;
    }
    m_mutex.unlock();
    return ok;
}

TRegistryStore::TBatch::TBatch(TRegistryStore& store, TRootKey root)
    : m_store(store), m_root(root)
{
    m_result = m_store.BeginBatch(root);
}

TRegistryStore::TBatch::~TBatch()
{
    End();
}

bool TRegistryStore::TBatch::End()
{
    if (m_open) {
        m_open = false;
        m_result = m_store.EndBatch(m_root) && m_result;
    }
    return m_result;
}

bool TRegistryStore::KeyExists(TRootKey root, const QStringList& path)
{
    QMutexLocker lock(&m_mutex);
    THive& hive = Hive(root);
    Refresh(hive);
    return FindRegPath(*hive.Tree, path) != nullptr;
}

bool TRegistryStore::CreateKey(TRootKey root, const QStringList& path)
{
    if (!IsValidRegPath(path))
        return false;
    {
        QMutexLocker lock(&m_mutex);
        THive& hive = Hive(root);
        Refresh(hive);
        if (FindRegPath(*hive.Tree, path))
            return true; // nothing to write
    }
    return Modify(root, [&](TRegNode& tree) { return CreateRegPath(tree, path) != nullptr; });
}

std::optional<TRegValueData> TRegistryStore::ReadValue(TRootKey root, const QStringList& path, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    THive& hive = Hive(root);
    Refresh(hive);
    TRegNode* node = FindRegPath(*hive.Tree, path);
    if (!node)
        return std::nullopt;
    const TRegNamedValue* value = node->FindValue(name);
    if (!value)
        return std::nullopt;
    return value->Data;
}

bool TRegistryStore::WriteValue(TRootKey root, const QStringList& path, const QString& name, const TRegValueData& data)
{
    if (!IsValidRegPath(path) || data.Type == TRegDataType::rdUnknown)
        return false;
    return Modify(root, [&](TRegNode& tree) {
        CreateRegPath(tree, path)->SetValue(name, data);
        return true;
    });
}

bool TRegistryStore::DeleteValue(TRootKey root, const QStringList& path, const QString& name)
{
    if (!ReadValue(root, path, name))
        return false;
    return Modify(root, [&](TRegNode& tree) {
        TRegNode* node = FindRegPath(tree, path);
        return node && node->RemoveValue(name);
    });
}

bool TRegistryStore::DeleteKey(TRootKey root, const QStringList& path)
{
    if (path.isEmpty() || !KeyExists(root, path))
        return false;
    return Modify(root, [&](TRegNode& tree) {
        TRegNode* parent = FindRegPath(tree, path.mid(0, path.size() - 1));
        return parent && parent->RemoveKey(path.last());
    });
}

std::optional<QStringList> TRegistryStore::Names(TRootKey root, const QStringList& path, bool keys)
{
    QMutexLocker lock(&m_mutex);
    THive& hive = Hive(root);
    Refresh(hive);
    const TRegNode* node = FindRegPath(*hive.Tree, path);
    if (!node)
        return std::nullopt;
    QStringList names;
    if (keys)
        for (const auto& key : node->Keys)
            names << key->Name;
    else
        for (const TRegNamedValue& value : node->Values)
            names << value.Name;
    return names;
}
