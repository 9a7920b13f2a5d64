// File associations: the record in the classes root and the desktop layer,
// and the registry operations of the dialog library built on them (family
// associations, trimming the recent lists, resetting remembered answers).

#include "core/settings/FileAssociationsU.h"

#include "core/settings/DesktopEntryU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "platform/posix/WholeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <array>
#include <vector>
#include <utility>

namespace {

// When off, only the tools stay unused; the associations themselves are still written.
bool g_databaseUpdates = true;
int g_batchDepth = 0;
bool g_pendingMime = false;
bool g_pendingDesktop = false;

void UpdateDatabases(bool mime)
{
    // Adds to what is pending, so that a call without MIME changes does not cancel an earlier one
    // that had some. Inside a batch it stops at noting the wish; the end of the outermost batch
    // comes back here with the depth at 0.
    g_pendingMime |= mime;
    g_pendingDesktop = true;
    if (g_batchDepth > 0)
        return;
    if (g_databaseUpdates)
        RunDesktopDatabaseUpdates(g_pendingMime, g_pendingDesktop);
    // Cleared even when the tools are switched off, or old requests would run with the first
    // update after switching them on.
    g_pendingMime = g_pendingDesktop = false;
}

// A member's record lives under this prefix, as in "Orvanta.cpp". OtherProgIdOfType cuts the
// prefix off again to find the extension, and NamesProgram knows our associations by the word in
// it.
const QString kProgIdPrefix = QStringLiteral("Orvanta.");
// Marks types made up here for extensions the system does not know. The prefix alone decides
// whether a MIME package is written or removed, so it must not change while records with it exist.
const QString kOwnTypePrefix = QStringLiteral("text/x-orvanta-");
// What the record keeps besides the association itself: the MIME type the
// desktop layer used and the user's own default for it before ours.
const QString kMimeTypeValue = QStringLiteral("MimeType");
const QString kPreviousDefaultValue = QStringLiteral("PreviousDefault");

// Both lists are separated by commas with no blanks and no dots, as FamilyExtensions splits them
// without trimming.
struct TFamily
{
    const char* Name;
    const char* Register;
    const char* Unregister;
};

// Unregistering py takes all four Python extensions: without the desktop's
// restore of the Python defaults, the other three would stay with the program.
constexpr std::array<TFamily, 18> kFamilies{{
    {"cpp", "cpp,h,hpp,cxx,hxx,inl,rc,c", "cpp,h,hpp,cxx,hxx,inl,rc,c"},
    {"pas", "pas,inc", "pas,inc"},
    {"sql", "sql", "sql"},
    {"java", "java,jav", "java,jav"},
    {"html", "html,htm,url", "html,htm,url"},
    {"xml", "xml", "xml"},
    {"txt", "txt", "txt"},
    {"log", "log", "log"},
    {"bas", "bas", "bas"},
    {"cs", "cs", "cs"},
    {"ascii", "ascii", "ascii"},
    {"js", "js", "js"},
    {"vbs", "vbs,vb", "vbs,vb"},
    {"asm", "asm", "asm"},
    {"x", "x", "x"},
    {"php", "php", "php"},
    {"py", "py,pyc,pyw,pyo", "py,pyc,pyw,pyo"},
    {"pl", "pl", "pl"},
}};

// Icon numbers within BrnResources.dll, as written to DefaultIcon. The lookup goes by member, so
// nfo, diz and 1st have rows of their own and "ascii" has none.
const std::pair<const char*, int> kIcons[] = {
    {"txt", 14}, {"log", 14}, {"pas", 10}, {"inc", 10}, {"c", 3}, {"cpp", 3}, {"h", 3}, {"hpp", 3},
    {"cxx", 3}, {"hxx", 3}, {"inl", 3}, {"rc", 3}, {"sql", 13}, {"java", 7}, {"jav", 7}, {"cs", 2},
    {"bas", 16}, {"x", 19}, {"js", 8}, {"vbs", 17}, {"vb", 17}, {"asm", 1}, {"php", 11}, {"html", 6},
    {"htm", 5}, {"xml", 20}, {"url", 15}, {"py", 21}, {"pyc", 21}, {"pyw", 21}, {"pyo", 21}, {"pl", 22},
    {"nfo", 9}, {"diz", 4}, {"1st", 0},
};

// Makes ".CPP" and "cpp" the same "cpp". Only one leading dot is taken off.
QString Normalized(const QString& ext)
{
    QString e = ext.startsWith(u'.') ? ext.mid(1) : ext;
    return e.toLower();
}

// A missing value and an empty one both come back as an empty string; the callers treat them
// alike.
QString ClassesRead(TRegistryStore& store, const QStringList& path, const QString& name)
{
    const auto data = store.ReadValue(HKEY_CLASSES_ROOT, path, name);
    return data ? data->Text : QString();
}

bool ClassesWrite(TRegistryStore& store, const QStringList& path, const QString& name, const QString& value)
{
    return store.WriteValue(HKEY_CLASSES_ROOT, path, name, TRegValueData::String(value));
}

// This test decides whether an extension is ours to take away. It ignores case, unlike
// IsExtensionAssociated.
bool NamesProgram(const QString& value) { return value.contains(QStringLiteral("Orvanta"), Qt::CaseInsensitive); }

// Another extension of ours, still registered, whose record uses mimeType.
QString OtherProgIdOfType(TRegistryStore& store, const QString& mimeType, const QString& except)
{
    const QStringList keys = store.KeyNames(HKEY_CLASSES_ROOT, {}).value_or(QStringList());
    for (const QString& key : keys) {
        if (!key.startsWith(kProgIdPrefix, Qt::CaseInsensitive) || key.compare(except, Qt::CaseInsensitive) == 0)
            continue;
        // The record alone is not enough: for "Orvanta.cpp" the key ".cpp" must still point to the
        // program, so a leftover record of an extension that another program took over does not
        // hold on to the type.
        const QString member = key.mid(kProgIdPrefix.size());
        if (!NamesProgram(ClassesRead(store, {u'.' + member}, QString())))
            continue;
        if (ClassesRead(store, {key}, kMimeTypeValue) == mimeType)
            return key;
    }
    return QString();
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + u'/'; }

bool UpdateEntryTypes(const QString& add, const QString& remove, QString* reason = nullptr)
{
    const QString file = OvUserDesktopEntryFile();
    // Unregistering must not create an entry that was not there; with nothing to add and no file
    // the work is done.
    if (add.isEmpty() && !QFile::exists(file))
        return true;
    QStringList types = ProgramEntryMimeTypes();
    if (!remove.isEmpty())
        types.removeAll(remove);
    // Two extensions can share a type, which is to be listed once.
    if (!add.isEmpty() && !types.contains(add))
        types.append(add);
    // The list is passed even when it has become empty, which makes WriteProgramEntry remove the
    // MimeType line. The mode given amounts to 0644.
    return WriteProgramEntry(file, ProgramEntryComment(), QCoreApplication::applicationFilePath(), &types,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther,
                             reason);
}

// A file as it was before a register touched it, to put back when the
// register fails part way.
struct TFileBefore
{
    QString Path;
    bool Existed = false;
    QByteArray Bytes;
    QFileDevice::Permissions Mode;
};

TFileBefore FileBefore(const QString& path)
{
    TFileBefore before{path};
    QFile file(path);
    before.Existed = file.exists();
    if (before.Existed && file.open(QIODevice::ReadOnly)) {
        before.Bytes = file.readAll();
        before.Mode = file.permissions();
    }
    return before;
}

void PutBack(const TFileBefore& before)
{
    QFile current(before.Path);
    // The file was made by the failed register, so putting back means removing it.
    if (!before.Existed) {
        if (current.exists())
            current.remove();
        return;
    }
    if (current.open(QIODevice::ReadOnly) && current.readAll() == before.Bytes)
        return; // never changed
    // The write puts a new file in the place of the old one, so the mode is set after it, not
    // before.
    current.close();
    // The file as it was, whole, with its mode; a disk that took the change
    // and will not take it back leaves the change.
    if (WriteWholeFile(before.Path, before.Bytes))
        QFile::setPermissions(before.Path, before.Mode);
}

// A key of the classes root with everything below it, as it was.
struct TKeyBefore
{
    // Tells a key that was missing from one that was there but empty; only the latter is made
    // again.
    bool Existed = false;
    QList<QPair<QString, TRegValueData>> Values;
    QList<QPair<QString, TKeyBefore>> Keys;
};

TKeyBefore KeyBefore(TRegistryStore& store, const QStringList& path)
{
    TKeyBefore before;
    const auto values = store.ValueNames(HKEY_CLASSES_ROOT, path);
    // No list of value names means that there is no such key, and Existed stays false.
    if (!values)
        return before;
    before.Existed = true;
    for (const QString& name : *values)
        if (const auto data = store.ReadValue(HKEY_CLASSES_ROOT, path, name))
            before.Values.append({name, *data});
    // Goes down the whole tree, for a program record through shell and open to command and
    // ddeexec.
    for (const QString& key : store.KeyNames(HKEY_CLASSES_ROOT, path).value_or(QStringList()))
        before.Keys.append({key, KeyBefore(store, path + QStringList{key})});
    return before;
}

void WriteKeyBack(TRegistryStore& store, const QStringList& path, const TKeyBefore& before)
{
    // Created outright, because a key without values or subkeys would not come back through the
    // writes below.
    store.CreateKey(HKEY_CLASSES_ROOT, path);
    for (const auto& [name, data] : before.Values)
        store.WriteValue(HKEY_CLASSES_ROOT, path, name, data);
    for (const auto& [key, below] : before.Keys)
        WriteKeyBack(store, path + QStringList{key}, below);
}

void PutBack(TRegistryStore& store, const QStringList& path, const TKeyBefore& before)
{
    // Deleting first takes away what the register added. Writing the old values over the present
    // key would leave new values and subkeys standing.
    store.DeleteKey(HKEY_CLASSES_ROOT, path);
    if (before.Existed)
        WriteKeyBack(store, path, before);
}

} // namespace

bool IsValidAssociationExtension(const QString& ext)
{
    // Slashes and inner dots are left out because the extension becomes part of key and file
    // names: ".c++" passes, "tar.gz" does not.
    static const QRegularExpression pattern(QStringLiteral("^\\.?[A-Za-z0-9_+-]{1,16}$"));
    return pattern.match(ext).hasMatch() || Normalized(ext) == QStringLiteral("ascii");
}

QStringList AssociationMembers(const QString& ext)
{
    // The empty list is the sign of refusal that registering and unregistering test for.
    if (!IsValidAssociationExtension(ext))
        return {};
    const QString e = Normalized(ext);
    // "ascii" is a collective name: it stands for three real extensions, and no ".ascii" is
    // registered.
    if (e == QStringLiteral("ascii"))
        return {QStringLiteral("nfo"), QStringLiteral("diz"), QStringLiteral("1st")};
    return {e};
}

QString AssociationProgId(const QString& member) { return kProgIdPrefix + member; }

QString AssociationDescription(const QString& member, bool fromAscii)
{
    // The members of "ascii" carry no description. Others are named after themselves, such as "CPP
    // File" for cpp.
    if (fromAscii)
        return QString();
    if (member == QStringLiteral("txt"))
        return QStringLiteral("Text Document");
    return member.toUpper() + QStringLiteral(" File");
}

int AssociationIconIndex(const QString& member)
{
    // Compares exactly, so the member must already be normalized to lower case. An extension
    // without a row, such as md, falls through to 18.
    for (const auto& [ext, index] : kIcons)
        if (member == QLatin1String(ext))
            return index;
    return 18;
}

QString AssociationMimeType(const QString& member)
{
    // Goes by the name alone; "file.cpp" does not have to exist, and no content is read.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + member, QMimeDatabase::MatchExtension);
    // The default type is the database's answer for an unknown name. The extension then gets a
    // type of its own: foo becomes text/x-orvanta-foo.
    if (!type.isValid() || type.isDefault())
        return kOwnTypePrefix + member;
    return type.name();
}

bool IsOwnAssociationMimeType(const QString& mimeType) { return mimeType.startsWith(kOwnTypePrefix); }

QStringList FamilyExtensions(const QString& family, bool doRegister)
{
    // An unknown family gives an empty list, so that SetFamilyAssociation changes nothing and
    // returns true.
    for (const TFamily& f : kFamilies)
        if (family == QLatin1String(f.Name))
            return QString::fromLatin1(doRegister ? f.Register : f.Unregister).split(u',');
    return {};
}

QStringList AssociationFamilies()
{
    QStringList names;
    for (const TFamily& f : kFamilies)
        names.append(QString::fromLatin1(f.Name));
    return names;
}

void SetDesktopDatabaseUpdates(bool enabled) { g_databaseUpdates = enabled; }

TAssociationBatch::TAssociationBatch() { ++g_batchDepth; }

TAssociationBatch::~TAssociationBatch()
{
    // Only the outermost batch runs the tools, and only if something was noted meanwhile. The
    // false adds no request of its own; a MIME update noted earlier still runs.
    if (--g_batchDepth == 0 && g_pendingDesktop)
        UpdateDatabases(false);
}

// ---------------------------------------------------------------------------

bool TRegistryHandler::RegisterFileType(const QString& ext, QString* error)
{
    const QStringList members = AssociationMembers(ext);
    if (members.isEmpty()) {
        if (error)
            *error = QStringLiteral("\"%1\" is no extension that can be associated.").arg(ext);
        return false;
    }
    const bool fromAscii = members.size() == 3 && Normalized(ext) == QStringLiteral("ascii");
    TRegistryStore& store = Store();
    const QString program = QCoreApplication::applicationFilePath();

    // What the register may change, as it was: a failure part way puts it
    // all back, so that no half association stays behind.
    std::vector<TFileBefore> files{FileBefore(OvUserMimeAppsFile()), FileBefore(OvUserDesktopEntryFile())};
    // Taken for all members before the first change: if the third member of "ascii" fails, the
    // first two have to be undone too.
    std::vector<std::pair<QStringList, TKeyBefore>> keys;
    for (const QString& member : members) {
        files.push_back(FileBefore(OvMimePackageFile(member)));
        for (const QStringList& path : {QStringList{u'.' + member}, QStringList{AssociationProgId(member)}})
            keys.emplace_back(path, KeyBefore(store, path));
    }
    // Doubles as the failure flag: a step that fails fills it and leaves the loop, and any text in
    // it starts the restore below.
    QString failed;
    bool ownTypes = false;
    for (const QString& member : members) {
        const QString progId = AssociationProgId(member);
        const QString type = AssociationMimeType(member);
        bool ok = true;
        {
            TRegistryStore::TBatch batch(store, HKEY_CLASSES_ROOT);
            // The writes are joined with &=, so each is tried and one failure is enough to fail
            // the member.
            ok &= ClassesWrite(store, {u'.' + member}, QString(), progId);
            if (!fromAscii)
                ok &= ClassesWrite(store, {progId}, QString(), AssociationDescription(member, false));
            ok &= ClassesWrite(store, {progId, QStringLiteral("DefaultIcon")}, QString(),
                              ProgramFolder() + QStringLiteral("BrnResources.dll,")
                                  + QString::number(AssociationIconIndex(member)));
            const QStringList open{progId, QStringLiteral("shell"), QStringLiteral("open")};
            ok &= ClassesWrite(store, open + QStringList{QStringLiteral("command")}, QString(),
                              u'"' + program + QStringLiteral("\" -f"));
            ok &= ClassesWrite(store, open + QStringList{QStringLiteral("ddeexec")}, QString(),
                              QStringLiteral("[Open(\"%1\")]"));
            ok &= ClassesWrite(store, open + QStringList{QStringLiteral("ddeexec"), QStringLiteral("Application")},
                              QString(), QStringLiteral("DdeServer"));
            // Kept because the MIME database may answer differently later; unregistering must undo
            // the very type used here.
            ok &= ClassesWrite(store, {progId}, kMimeTypeValue, type);
            // The user's own choice before ours, to give back on unregistering.
            const QString previous = UserDefaultApplication(type);
            // When the default is already ours, neither branch runs. Registering twice therefore
            // keeps the recorded earlier choice and does not overwrite it with the program itself.
            if (previous.isEmpty())
                store.DeleteValue(HKEY_CLASSES_ROOT, {progId}, kPreviousDefaultValue);
            else if (previous != kDesktopFileId)
                ok &= ClassesWrite(store, {progId}, kPreviousDefaultValue, previous);
            ok &= batch.End();
        }
        if (!ok) {
            failed = QStringLiteral("the program's record of .%1 in %2 could not be written")
                         .arg(member, store.FileName(HKEY_CLASSES_ROOT)) +
                     (store.LastError().isEmpty() ? QString() : QStringLiteral(": ") + store.LastError());
            break;
        }
        QString reason;
        // A type of our own must be declared to the desktop by a package before it is of use as a
        // default; types the system knows need none.
        if (IsOwnAssociationMimeType(type)) {
            if (!WriteMimePackage(member, type, &reason)) {
                failed = QStringLiteral("the file type %1 could not be written to %2: %3")
                             .arg(type, OvMimePackageFile(member), reason);
                break;
            }
            ownTypes = true;
        }
        if (!SetUserDefaultApplication(type, kDesktopFileId, &reason)) {
            failed = QStringLiteral("the desktop's list of default programs (%1) could not be written: %2")
                         .arg(OvUserMimeAppsFile(), reason);
            break;
        }
        if (!UpdateEntryTypes(type, QString(), &reason)) {
            failed = QStringLiteral("the program's desktop entry (%1) could not be written: %2")
                         .arg(OvUserDesktopEntryFile(), reason);
            break;
        }
    }
    if (!failed.isEmpty()) {
        {
            // The keys go back in one batch, then the files. The desktop tools are not run, as the
            // files are again what the databases were built from.
            TRegistryStore::TBatch batch(store, HKEY_CLASSES_ROOT);
            for (const auto& [path, before] : keys)
                PutBack(store, path, before);
        }
        for (const TFileBefore& before : files)
            PutBack(before);
        if (error)
            *error = failed;
        return false;
    }
    // Once for all members, after the last file is in place; the MIME database is included only
    // when a package was written.
    UpdateDatabases(ownTypes);
    return true;
}

bool TRegistryHandler::UnregisterFileType(const QString& ext)
{
    const QStringList members = AssociationMembers(ext);
    if (members.isEmpty())
        return false;
    TRegistryStore& store = Store();
    bool ok = true;
    bool ownTypes = false;
    bool changed = false;
    for (const QString& member : members) {
        const QStringList extKey{u'.' + member};
        // Another program's association (the members of "ascii" included)
        // is not ours to take away.
        if (!NamesProgram(ClassesRead(store, extKey, QString())))
            continue;
        changed = true;
        const QString progId = AssociationProgId(member);
        QString type = ClassesRead(store, {progId}, kMimeTypeValue);
        if (type.isEmpty())
            type = AssociationMimeType(member);
        const QString previous = ClassesRead(store, {progId}, kPreviousDefaultValue);
        {
            TRegistryStore::TBatch batch(store, HKEY_CLASSES_ROOT);
            ok &= ClassesWrite(store, extKey, QString(), QString());
            store.DeleteKey(HKEY_CLASSES_ROOT, {progId});
            // The type stays ours while another registered extension maps to
            // it; the earlier default goes with that one.
            const QString other = OtherProgIdOfType(store, type, progId);
            if (!other.isEmpty()) {
                if (!previous.isEmpty() && ClassesRead(store, {other}, kPreviousDefaultValue).isEmpty())
                    ok &= ClassesWrite(store, {other}, kPreviousDefaultValue, previous);
                ok &= batch.End();
                continue;
            }
            ok &= batch.End();
        }
        if (UserDefaultApplication(type) == kDesktopFileId)
            ok &= SetUserDefaultApplication(type, previous);
        ok &= UpdateEntryTypes(QString(), type);
        if (IsOwnAssociationMimeType(type)) {
            ok &= RemoveMimePackage(member);
            ownTypes = true;
        }
    }
    if (changed)
        UpdateDatabases(ownTypes);
    return ok;
}

bool TRegistryHandler::IsExtensionAssociated(const QString& ext)
{
    return ClassesRead(Store(), {u'.' + ext}, QString()).contains(QStringLiteral("Orvanta"), Qt::CaseSensitive);
}

bool TRegistryHandler::SetFamilyAssociation(const QString& family, bool doRegister, QString* error)
{
    const TAssociationBatch batch;
    bool ok = true;
    for (const QString& ext : FamilyExtensions(family, doRegister)) {
        if (!doRegister) {
            UnregisterFileType(ext);
            continue;
        }
        QString failed;
        if (!RegisterFileType(ext, &failed)) {
            if (ok && error)
                *error = failed;
            ok = false;
        }
    }
    return ok;
}

void TRegistryHandler::TrimRecentList(bool isProject)
{
    if (!GeneralPrefs)
        return;
    const int count = isProject ? GeneralPrefs->NoRecentProjects : GeneralPrefs->NoRecentFiles;
    const QStringList path{QStringLiteral("Software"), QStringLiteral("Brenmoor Software"), QStringLiteral("Orvanta"),
                           isProject ? QStringLiteral("Recent Projects") : QStringLiteral("Recent Files")};
    TRegistryStore& store = Store();
    TRegistryStore::TBatch batch(store, HKEY_CURRENT_USER);
    for (int n = std::max(count, 0) + 1; n <= 15; ++n) {
        const auto value = store.ReadValue(HKEY_CURRENT_USER, path, QString::number(n));
        if (value && !value->Text.isEmpty())
            store.DeleteValue(HKEY_CURRENT_USER, path, QString::number(n));
    }
}

void TRegistryHandler::ResetDialogAnswers()
{
    // A value that cannot be written is skipped; the holder is set all the same.
    WriteAutoReloadSetting(-1);
    WriteAutoReloadAnswer(false);
    WriteAutoDeletedSetting(-1);
    WriteAutoDeletedAnswer(false);
    WriteAutoReformatSetting(-1);
    WriteAutoReformatAnswer(false);
    WriteAutoEncodingMismatchSetting(-1);
    WriteAutoEncodingMismatchAnswer(false);
    if (GeneralPrefs) {
        GeneralPrefs->AutoReloadSetting = GeneralPrefs->AutoDeletedSetting = -1;
        GeneralPrefs->AutoReformatSetting = GeneralPrefs->AutoEncodingMismatchSetting = -1;
        GeneralPrefs->AutoReloadAnswer = GeneralPrefs->AutoDeletedAnswer = false;
        GeneralPrefs->AutoReformatAnswer = GeneralPrefs->AutoEncodingMismatchAnswer = false;
    }
}
