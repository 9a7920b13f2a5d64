/*
 * Keeps a window menu as an ordered list of entries and, beside it, a flag for each entry that can
 * be in it. The setters change a flag and then the list. Insert positions come from counting the
 * flags that stand before an entry, so flags and list must stay in step or a later entry lands in
 * the wrong place. On an owner that is no widget, only flags and texts change. A chosen command
 * goes through SysCommand to the matching event.
 */
#include "app/mainwindow/FormSysMenuU.h"

#include <QSet>
#include <QWidget>

#include <algorithm>

namespace {

// The owners that have a component: one each.
QSet<const QObject*>& Owners()
{
    // Shared by the components of all owners and not locked, so they are to be made and destroyed
    // on one thread. The set compares addresses and does not touch the owners.
    static QSet<const QObject*> owners;
    return owners;
}

// The index of an id here is also its index in m_standard, DefaultCaptions() and m_savedCaptions,
// so their orders change together. Slot 5 of the two caption arrays belongs to Close.
constexpr std::array<int, 5> kStandardIds{scRestore, scMove, scSize, scMinimize, scMaximize};
constexpr int kCloseSlot = 5;
constexpr int kSavedCaptionLength = 64;
constexpr int kUserCaptionLength = 255;

const std::array<QString, 6>& DefaultCaptions()
{
    static const std::array<QString, 6> captions{
        QStringLiteral("&Restore"),  QStringLiteral("&Move"),     QStringLiteral("&Size"),
        QStringLiteral("Mi&nimize"), QStringLiteral("Ma&ximize"), QStringLiteral("&Close\tAlt+F4")};
    return captions;
}

} // namespace

ESysMenuComponentExists::ESysMenuComponentExists()
    : std::runtime_error(QStringLiteral("The system menu component exists already").toStdString())
{
}

TFormSysMenu::TFormSysMenu(QObject* owner) : m_owner(owner)
{
    if (owner) {
        // Thrown before the insert. The destructor does not run for an object whose constructor
        // throws, so the first component's registration stays.
        if (Owners().contains(owner))
            throw ESysMenuComponentExists();
        Owners().insert(owner);
    }
    if (!IsForm())
        return;
    // Must match the flags' initial values in the header, since positions are counted from them:
    // Restore to Maximize at 0 to 4, the separator at 5, Close at 6.
    for (int i = 0; i < 5; ++i)
        m_entries.push_back({kStandardIds[i], DefaultCaptions()[i]});
    m_entries.push_back({});
    m_entries.push_back({scClose, DefaultCaptions()[kCloseSlot]});
}

TFormSysMenu::~TFormSysMenu()
{
    if (m_owner)
        Owners().remove(m_owner);
}

bool TFormSysMenu::IsForm() const
{
    // The cast reads the owner, so the owner must be alive whenever a setter runs. A null owner
    // gives null and counts as no form.
    return qobject_cast<const QWidget*>(m_owner) != nullptr;
}

// --- Positions ----------------------------------------------------------------

int TFormSysMenu::StandardPosition(int index) const
{
    // Only flags before the index count, so the entry's own flag may already be set. With Size
    // off, Minimize (index 3) goes to position 2.
    return int(std::count(m_standard.begin(), m_standard.begin() + index, true));
}

int TFormSysMenu::AfterStandard() const
{
    return StandardPosition(5);
}

int TFormSysMenu::AfterClose() const
{
    return AfterStandard() + (m_closeSeparator ? 1 : 0) + (m_close ? 1 : 0);
}

// n must be 1 to 8; the callers check it. In a full menu with the user separator and user command
// 1 present, command 3 goes to 7 + 1 + 1 = 9.
int TFormSysMenu::UserPosition(int n) const
{
    return AfterClose() + (m_userSeparator ? 1 : 0) +
           int(std::count(m_user.begin(), m_user.begin() + (n - 1), true));
}

void TFormSysMenu::InsertAt(int position, TSysMenuEntry entry)
{
    position = std::clamp(position, 0, int(m_entries.size()));
    m_entries.insert(m_entries.begin() + position, std::move(entry));
}

void TFormSysMenu::DeleteAt(int position)
{
    if (position >= 0 && position < int(m_entries.size()))
        m_entries.erase(m_entries.begin() + position);
}

// A user command whose text is "-" carries the separator id, so it is not found here and cannot be
// checked.
int TFormSysMenu::IndexOfId(int id) const
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[i].Id == id && !m_entries[i].IsSeparator())
            return i;
    return -1;
}

TSysMenuEntry TFormSysMenu::UserEntry(int n) const
{
    const QString& text = m_userText[n - 1];
    if (text == u"-")
        return {};
    return {n, text.left(kUserCaptionLength)};
}

// --- Standard commands --------------------------------------------------------

void TFormSysMenu::SetStandard(int index, bool value)
{
    m_standard[index] = value;
    if (!IsForm())
        return;
    const int id = kStandardIds[index];
    const int at = IndexOfId(id);
    if (value) {
        if (at < 0) {
            const QString& saved = m_savedCaptions[index];
            InsertAt(StandardPosition(index), {id, saved.isEmpty() ? DefaultCaptions()[index] : saved});
        }
    } else if (at >= 0) {
        // The caption outlives the entry, cut to 64 characters; the check mark does not, so a
        // command put back starts unchecked.
        m_savedCaptions[index] = m_entries[at].Caption.left(kSavedCaptionLength);
        DeleteAt(at);
    }
}

void TFormSysMenu::Set_sc_Close(bool value)
{
    m_close = value;
    if (!IsForm())
        return;
    const int at = IndexOfId(scClose);
    if (value) {
        if (at < 0) {
            const QString& saved = m_savedCaptions[kCloseSlot];
            InsertAt(AfterStandard() + (m_closeSeparator ? 1 : 0),
                     {scClose, saved.isEmpty() ? DefaultCaptions()[kCloseSlot] : saved});
        }
    } else if (at >= 0) {
        m_savedCaptions[kCloseSlot] = m_entries[at].Caption.left(kSavedCaptionLength);
        DeleteAt(at);
    }
}

// --- Separators ---------------------------------------------------------------

void TFormSysMenu::SetCloseSeparator(bool value)
{
    if (value == m_closeSeparator)
        return;
    m_closeSeparator = value;
    if (!IsForm())
        return;
    // AfterStandard() leaves the close separator out of its count, so the same position serves for
    // putting it in and taking it out.
    if (value)
        InsertAt(AfterStandard(), {});
    else if (AfterStandard() < int(m_entries.size()) && m_entries[AfterStandard()].IsSeparator())
        DeleteAt(AfterStandard());
}

void TFormSysMenu::SetUserSeparator(bool value)
{
    const bool was = m_userSeparator;
    m_userSeparator = value;
    if (!IsForm())
        return;
    if (value)
        InsertAt(AfterClose(), {});
    // Only a separator that is there goes: taking away whatever entry stands
    // at the place would lose a command.
    else if (was && AfterClose() < int(m_entries.size()) && m_entries[AfterClose()].IsSeparator())
        DeleteAt(AfterClose());
}

// --- User commands ------------------------------------------------------------

bool TFormSysMenu::sc_User(int n) const
{
    return n >= 1 && n <= 8 && m_user[n - 1];
}

void TFormSysMenu::Set_sc_User(int n, bool value)
{
    if (n < 1 || n > 8)
        return;
    const bool was = m_user[n - 1];
    m_user[n - 1] = value;
    // User commands are removed by position, not by id, so without this exit a second false would
    // delete whatever entry follows.
    if (!IsForm() || was == value)
        return;
    if (value)
        InsertAt(UserPosition(n), UserEntry(n));
    else
        DeleteAt(UserPosition(n));
}

QString TFormSysMenu::UserText(int n) const
{
    return n >= 1 && n <= 8 ? m_userText[n - 1] : QString();
}

void TFormSysMenu::SetUserText(int n, const QString& text)
{
    if (n < 1 || n > 8)
        return;
    m_userText[n - 1] = text;
    if (!IsForm() || !m_user[n - 1])
        return;
    // Out and in again, so that the new caption shows; the check mark goes
    // with the old entry, as the window system's menu does.
    DeleteAt(UserPosition(n));
    InsertAt(UserPosition(n), UserEntry(n));
}

// --- Check marks and commands ---------------------------------------------------

void TFormSysMenu::CheckUserItem(int id, bool mark)
{
    const int at = IndexOfId(id);
    if (at >= 0)
        m_entries[at].Checked = mark;
}

bool TFormSysMenu::IsItemChecked(int id) const
{
    const int at = IndexOfId(id);
    return at >= 0 && m_entries[at].Checked;
}

bool TFormSysMenu::SysCommand(int id)
{
    const auto fire = [](const std::function<void()>& event) {
        // Calling an empty std::function throws, so events without a handler are skipped.
        if (event)
            event();
    };
    if (id >= 1 && id <= 8) {
        fire(OnUser[id - 1]);
        return UserMessage;
    }
    switch (id) {
    case scSize: fire(OnSize); break;
    case scMove: fire(OnMove); break;
    case scMinimize: fire(OnMinimize); break;
    case scMaximize: fire(OnMaximize); break;
    case scClose: fire(OnClose); break;
    case scRestore: fire(OnRestore); break;
    default: break;
    }
    return true;
}

void SetUpMainSysMenu(TFormSysMenu& menu)
{
    // On a fresh form menu these find their entries present and add nothing. The user command then
    // goes in at 7, and the separator, also put in at 7, moves it to 8.
    menu.Set_sc_Restore(true);
    menu.Set_sc_Move(true);
    menu.Set_sc_Size(true);
    menu.Set_sc_Minimize(true);
    menu.Set_sc_Maximize(true);
    menu.SetUserText(1, QStringLiteral("&Stay on Top"));
    menu.Set_sc_User(1, true);
    menu.SetUserSeparator(true);
    menu.SetCloseSeparator(true);
    menu.Set_sc_Close(true);
}
