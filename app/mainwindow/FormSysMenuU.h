#pragma once

// The window menu of a form, as a model: which standard commands it holds,
// the separators and up to eight commands of the program's own, with their
// check marks. Linux has no portable window menu, so nothing draws this
// list; the main window keeps its one user command, "&Stay on Top", here,
// and this check mark is the one record of that state (the tray menu and the
// popup item show it).
//
// The order of the model is Restore, Move, Size, Minimize, Maximize, the
// close separator, Close, the user separator, user commands 1 to 8; an
// entry goes in at the number of present entries before it.

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

// A second component on one owner.
class ESysMenuComponentExists : public std::runtime_error
{
public:
    ESysMenuComponentExists();
};

// The command ids of the standard entries.
enum TSysCommand : int {
    scSize = 61440,
    scMove = 61456,
    scMinimize = 61472,
    scMaximize = 61488,
    scClose = 61536,
    scRestore = 61728,
};

struct TSysMenuEntry
{
    // Separators carry the id SeparatorId and no caption.
    static constexpr int SeparatorId = 2048;
    int Id = SeparatorId;
    QString Caption;
    bool Checked = false;
    bool IsSeparator() const { return Id == SeparatorId; }
};

class TFormSysMenu
{
public:
    // The menu of a form starts with the window system's standard entries.
    // A second component on the same owner throws ESysMenuComponentExists.
    // Only a form (a widget) has a menu: on another owner the setters store
    // their value and change nothing.
    explicit TFormSysMenu(QObject* owner);
    ~TFormSysMenu();
    TFormSysMenu(const TFormSysMenu&) = delete;
    TFormSysMenu& operator=(const TFormSysMenu&) = delete;

    // The menu as it stands, top to bottom.
    const std::vector<TSysMenuEntry>& Entries() const { return m_entries; }

    bool sc_Restore() const { return m_standard[0]; }
    bool sc_Move() const { return m_standard[1]; }
    bool sc_Size() const { return m_standard[2]; }
    bool sc_Minimize() const { return m_standard[3]; }
    bool sc_Maximize() const { return m_standard[4]; }
    bool sc_Close() const { return m_close; }
    void Set_sc_Restore(bool value) { SetStandard(0, value); }
    void Set_sc_Move(bool value) { SetStandard(1, value); }
    void Set_sc_Size(bool value) { SetStandard(2, value); }
    void Set_sc_Minimize(bool value) { SetStandard(3, value); }
    void Set_sc_Maximize(bool value) { SetStandard(4, value); }
    void Set_sc_Close(bool value);

    bool CloseSeparator() const { return m_closeSeparator; }
    void SetCloseSeparator(bool value);
    // No check for an unchanged value: setting it true twice gives two
    // separators.
    bool UserSeparator() const { return m_userSeparator; }
    void SetUserSeparator(bool value);

    // User commands 1 to 8 (command id n); other numbers are ignored.
    bool sc_User(int n) const;
    void Set_sc_User(int n, bool value);
    QString UserText(int n) const;
    // At most 255 characters; "-" makes the entry a separator.
    void SetUserText(int n, const QString& text);

    // Passes user commands on to the form after their event as well.
    bool UserMessage = false;
    // Nothing to mirror on this system; kept for the setting's sake.
    bool SyncAppMenu = false;

    // The check mark of the entry with the command id; an id not in the
    // menu changes nothing and reads unchecked.
    void CheckUserItem(int id, bool mark);
    bool IsItemChecked(int id) const;

    // A window command chosen from the menu: fires the matching event; true
    // when the command goes on to the form as well (standard commands always,
    // user commands only with UserMessage).
    bool SysCommand(int id);

    std::function<void()> OnRestore, OnMove, OnSize, OnMinimize, OnMaximize, OnClose;
    std::array<std::function<void()>, 8> OnUser;

private:
    bool IsForm() const;
    int StandardPosition(int index) const;
    int AfterStandard() const;
    int AfterClose() const;
    int UserPosition(int n) const;
    void InsertAt(int position, TSysMenuEntry entry);
    void DeleteAt(int position);
    int IndexOfId(int id) const;
    TSysMenuEntry UserEntry(int n) const;
    void SetStandard(int index, bool value);

    QObject* m_owner = nullptr;
    std::vector<TSysMenuEntry> m_entries;
    std::array<bool, 5> m_standard{true, true, true, true, true};
    bool m_close = true;
    bool m_closeSeparator = true;
    bool m_userSeparator = false;
    std::array<bool, 8> m_user{};
    std::array<QString, 8> m_userText;
    // The caption of each standard command while it is out of the menu:
    // Restore, Move, Size, Minimize, Maximize, Close.
    std::array<QString, 6> m_savedCaptions;
};

// The main window's menu: the five standard commands, a separator, Close, a
// separator and "&Stay on Top" (user command 1).
void SetUpMainSysMenu(TFormSysMenu& menu);
