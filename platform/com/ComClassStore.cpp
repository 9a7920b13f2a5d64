/*
 * Keeps COM class registrations as keys and values below HKEY_CLASSES_ROOT of a registry store,
 * and looks them up by class id or ProgID. The two lookups read the store on each call and hand an
 * entry they cannot use to Report, which shares its lists of past problems between threads under
 * m_lock. Register and Unregister make their changes inside one batch, stop at the first step that
 * fails, and answer E_FAIL with the problems the registry added meanwhile. Both use DropProgId, so
 * a ProgID that has come to name another class is left alone.
 */
#include "platform/com/ComClassStore.h"

#include "platform/registry/RegistryStore.h"

#include <QtDebug>

namespace {

const QString kClsidKey = QStringLiteral("CLSID");
const QString kServerKey = QStringLiteral("InprocServer32");
const QString kProgIdKey = QStringLiteral("ProgID");
const QString kThreadingModel = QStringLiteral("ThreadingModel");

// The path is a list with one key name per level, so callers reach a subkey by appending its name
// to this list.
QStringList ClassKey(const CLSID& clsid)
{
    return {kClsidKey, GuidToString(clsid)};
}

// The text of a plain string value; nullopt for a missing value or another type.
std::optional<QString> PlainText(const std::optional<TRegValueData>& data)
{
    // A missing value and one of another type look the same from here on. Callers that must tell
    // them apart keep the value they read and pass it to Describe.
    if (!data || data->Type != TRegDataType::rdString)
        return std::nullopt;
    return data->Text;
}

QString Describe(const std::optional<TRegValueData>& data)
{
    if (!data)
        return QStringLiteral("missing");
    switch (data->Type) {
    case TRegDataType::rdString:
        // Text of blanks only counts as empty, which matches the trimmed test in FindClass.
        return data->Text.trimmed().isEmpty() ? QStringLiteral("empty") : QStringLiteral("text");
    case TRegDataType::rdExpandString: return QStringLiteral("an expandable text, which is not read");
    case TRegDataType::rdInteger: return QStringLiteral("a number");
    case TRegDataType::rdBinary: return QStringLiteral("binary data");
    default: return QStringLiteral("of an unknown type");
    }
}

// Takes away what makes progId lead to clsid, when it does; the ProgID's key
// goes too when nothing else is left in it. False when a change failed.
bool DropProgId(TRegistryStore& store, const QString& progId, const CLSID& clsid)
{
    const QStringList key{progId, kClsidKey};
    CLSID named;
    const auto text = PlainText(store.ReadValue(HKEY_CLASSES_ROOT, key, QString()));
    // Finding nothing to remove is a success: the ProgID has no readable class id, or it names
    // another class whose claim must stay.
    if (!text || !GuidFromString(text->trimmed(), &named) || named != clsid)
        return true;
    // This subkey has to go first, or the check below would count it as something left in the
    // ProgID's key.
    if (!store.DeleteKey(HKEY_CLASSES_ROOT, key))
        return false;
    const QStringList progIdKey{progId};
    const QStringList values = store.ValueNames(HKEY_CLASSES_ROOT, progIdKey).value_or(QStringList());
    // A lone default value, whose name is empty, does not keep the key, since that is the
    // description Register writes. Any subkey or named value does.
    if (!store.KeyNames(HKEY_CLASSES_ROOT, progIdKey).value_or(QStringList()).isEmpty() ||
        !(values.isEmpty() || values == QStringList{QString()}))
        return true;
    return store.DeleteKey(HKEY_CLASSES_ROOT, progIdKey);
}

// The problems the registry reported since it had count of them, for a failure's message.
QString NewProblems(const TRegistryStore& store, qsizetype count)
{
    // The count is taken before the changes begin: with 3 known and 5 now, the last two are
    // joined. The leading space is there because the messages put this text straight after a full
    // stop.
    const QStringList problems = store.Diagnostics().mid(count);
    return problems.isEmpty() ? QString() : u' ' + problems.join(u' ');
}

} // namespace

// The store is held by reference and not owned, so one passed in must outlive this object.
TRegistryClassStore::TRegistryClassStore(TRegistryStore* store)
    : m_store(store ? *store : TRegistryStore::Process())
{
}

TRegistryClassStore::~TRegistryClassStore() = default;

bool TRegistryClassStore::IsValidProgId(QStringView progId)
{
    // The comparison with CLSID ignores case, so "clsid" is refused too. Without that, a ProgID's
    // values could land in the key that holds the classes.
    const QString name = progId.toString();
    return TRegistryStore::IsValidKeyName(name) && !name.startsWith(u'.') &&
           name.compare(kClsidKey, Qt::CaseInsensitive) != 0;
}

QString TRegistryClassStore::FileName() const
{
    return m_store.FileName(HKEY_CLASSES_ROOT);
}

void TRegistryClassStore::Report(HRESULT code, const QString& message) const
{
    // The error record is set before the check for repeats, so each failing lookup leaves its
    // reason for the caller although the log names it once. Repeats are recognised by the whole
    // message, so an entry damaged in a new way is logged again.
    ComSetErrorInfo(code, message);
    std::lock_guard lock(m_lock);
    if (m_reported.contains(message))
        return;
    m_reported.insert(message);
    m_problems << message;
    qWarning().noquote() << message;
}

QStringList TRegistryClassStore::Problems() const
{
    std::lock_guard lock(m_lock);
    return m_problems;
}

std::optional<TComClassEntry> TRegistryClassStore::FindClass(const CLSID& clsid) const
{
    const QStringList classKey = ClassKey(clsid);
    const QStringList serverKey = classKey + QStringList{kServerKey};
    // A class without an in-process server (the program's own automation
    // entry has a LocalServer32) is not one to load here.
    if (!m_store.KeyExists(HKEY_CLASSES_ROOT, serverKey))
        return std::nullopt;

    const auto library = m_store.ReadValue(HKEY_CLASSES_ROOT, serverKey, QString());
    const auto path = PlainText(library);
    // Only the test trims the path. The entry below receives the text exactly as it is stored.
    if (!path || path->trimmed().isEmpty()) {
        Report(REGDB_E_CLASSNOTREG,
               QStringLiteral("The registered class %1 in %2 is ignored: the library it names (the default value "
                              "of CLSID\\%1\\%3) is %4.")
                   .arg(GuidToString(clsid), FileName(), kServerKey, Describe(library)));
        return std::nullopt;
    }

    TComClassEntry entry;
    entry.Clsid = clsid;
    entry.LibraryPath = *path;
    // The library is the one value a class cannot do without. A description or threading model
    // that is missing or of another type becomes an empty string.
    entry.Description = PlainText(m_store.ReadValue(HKEY_CLASSES_ROOT, classKey, QString())).value_or(QString());
    entry.ThreadingModel =
        PlainText(m_store.ReadValue(HKEY_CLASSES_ROOT, serverKey, kThreadingModel)).value_or(QString());
    const auto progId =
        PlainText(m_store.ReadValue(HKEY_CLASSES_ROOT, classKey + QStringList{kProgIdKey}, QString()));
    // An unusable ProgID is left out without a report, and the class can still be found by its id.
    if (progId && IsValidProgId(*progId))
        entry.ProgId = *progId;
    return entry;
}

std::optional<CLSID> TRegistryClassStore::FindProgId(QStringView progId) const
{
    // The name becomes a key name: anything that is not one single name is no ProgID.
    if (!IsValidProgId(progId))
        return std::nullopt;
    const QStringList key{progId.toString(), kClsidKey};
    // Most keys of the classes root are file types, not classes.
    if (!m_store.KeyExists(HKEY_CLASSES_ROOT, key))
        return std::nullopt;
    const auto value = m_store.ReadValue(HKEY_CLASSES_ROOT, key, QString());
    const auto text = PlainText(value);
    CLSID clsid;
    // Blanks around the class id are accepted. The value itself is kept beside its text so that
    // the message can say what was found instead.
    if (!text || !GuidFromString(text->trimmed(), &clsid)) {
        Report(CO_E_CLASSSTRING,
               QStringLiteral("The ProgID %1 in %2 is ignored: the default value of %1\\CLSID is %3.")
                   .arg(progId, FileName(),
                        text ? QStringLiteral("the text \"%1\", which is not a class id").arg(*text)
                             : Describe(value)));
        return std::nullopt;
    }
    return clsid;
}

HRESULT TRegistryClassStore::Register(const TComClassEntry& entry)
{
    const QString id = GuidToString(entry.Clsid);
    // Both refusals come before the batch is opened, so an invalid entry changes nothing in the
    // store.
    if (entry.LibraryPath.isEmpty()) {
        ComSetErrorInfo(E_INVALIDARG, QStringLiteral("The class %1 names no library and is not registered.").arg(id));
        return E_INVALIDARG;
    }
    if (!entry.ProgId.isEmpty() && !IsValidProgId(entry.ProgId)) {
        ComSetErrorInfo(E_INVALIDARG, QStringLiteral("The class %1 is not registered: \"%2\" cannot be a ProgID.")
                                          .arg(id, entry.ProgId));
        return E_INVALIDARG;
    }

    const QStringList classKey = ClassKey(entry.Clsid);
    const QStringList serverKey = classKey + QStringList{kServerKey};
    const QStringList progIdKey = classKey + QStringList{kProgIdKey};
    const auto root = HKEY_CLASSES_ROOT;

    // Marks where the registry's list of problems ends now, so that a failure message quotes only
    // those added by this registration.
    const qsizetype known = m_store.Diagnostics().size();
    TRegistryStore::TBatch batch(m_store, root);
    // A registration under another ProgID before: that name no longer leads here.
    const auto oldProgId = PlainText(m_store.ReadValue(root, progIdKey, QString()));
    bool ok = true;
    // The old name was read before progIdKey is overwritten below. Case is ignored, so going from
    // "Demo.App" to "demo.app" drops nothing, while an empty new ProgID does drop the old one.
    if (oldProgId && IsValidProgId(*oldProgId) && oldProgId->compare(entry.ProgId, Qt::CaseInsensitive) != 0)
        ok = DropProgId(m_store, *oldProgId, entry.Clsid);
    ok = ok && m_store.WriteValue(root, classKey, QString(), TRegValueData::String(entry.Description));
    ok = ok && m_store.WriteValue(root, serverKey, QString(), TRegValueData::String(entry.LibraryPath));
    // An entry without a threading model must also remove the value of an earlier registration, or
    // FindClass would go on returning it. The read first makes sure there is something to delete.
    if (!entry.ThreadingModel.isEmpty())
        ok = ok && m_store.WriteValue(root, serverKey, kThreadingModel, TRegValueData::String(entry.ThreadingModel));
    else if (ok && m_store.ReadValue(root, serverKey, kThreadingModel))
        ok = m_store.DeleteValue(root, serverKey, kThreadingModel);
    // The link is written in both directions: FindClass reads the ProgID below the class, and
    // FindProgId reads the class id below the ProgID.
    if (!entry.ProgId.isEmpty()) {
        ok = ok && m_store.WriteValue(root, progIdKey, QString(), TRegValueData::String(entry.ProgId));
        ok = ok && m_store.WriteValue(root, {entry.ProgId}, QString(), TRegValueData::String(entry.Description));
        ok = ok && m_store.WriteValue(root, {entry.ProgId, kClsidKey}, QString(), TRegValueData::String(id));
    } else if (ok && m_store.KeyExists(root, progIdKey)) {
        // The class no longer has a ProgID, so the name kept from an earlier registration goes.
        ok = m_store.DeleteKey(root, progIdKey);
    }
    // End stands on the left so that it runs even after a failed step. The other way round, &&
    // would skip it.
    ok = batch.End() && ok;
    if (!ok) {
        ComSetErrorInfo(E_FAIL, QStringLiteral("The class %1 could not be registered in %2.%3")
                                    .arg(id, FileName(), NewProblems(m_store, known)));
        return E_FAIL;
    }
    return S_OK;
}

HRESULT TRegistryClassStore::Unregister(const CLSID& clsid)
{
    const QString id = GuidToString(clsid);
    const QStringList classKey = ClassKey(clsid);
    const auto root = HKEY_CLASSES_ROOT;

    const qsizetype known = m_store.Diagnostics().size();
    TRegistryStore::TBatch batch(m_store, root);
    bool ok = true;
    // The ProgID goes with the class while it names this class.
    const auto progId = PlainText(m_store.ReadValue(root, classKey + QStringList{kProgIdKey}, QString()));
    // The ProgID is known only from the class's own key, so it has to be read and dropped before
    // that key is deleted.
    if (progId && IsValidProgId(*progId))
        ok = DropProgId(m_store, *progId, clsid);
    // A class that is not registered is no failure: nothing is deleted, and the result is S_OK if
    // the batch ends well.
    if (ok && m_store.KeyExists(root, classKey))
        ok = m_store.DeleteKey(root, classKey);
    ok = batch.End() && ok;
    if (!ok) {
        ComSetErrorInfo(E_FAIL, QStringLiteral("The class %1 could not be removed from %2.%3")
                                    .arg(id, FileName(), NewProblems(m_store, known)));
        return E_FAIL;
    }
    return S_OK;
}
