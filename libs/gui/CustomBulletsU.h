#pragma once

// The bullet characters dialog: the list of bullet strings the editors offer,
// kept under EditorPreferences\Bullets.

#include <QDialog>
#include <QToolButton>

class QLineEdit;
class QListWidget;
class QPushButton;
class TRegistryHandler;

// A button that opens a grid of characters, ten a row; the grid stays open
// after a choice so that several can be picked in a row.
class TCharacterSelector : public QToolButton
{
    Q_OBJECT
public:
    explicit TCharacterSelector(QWidget* parent = nullptr);
    void SetCharacters(const QList<QChar>& characters);
    const QList<QChar>& Characters() const { return m_characters; }
    QWidget* Popup() const { return m_popup; }
    void ShowPopup();

signals:
    void Selected(QChar character);

private:
    QList<QChar> m_characters;
    QWidget* m_popup = nullptr;
};

// The 256 characters of the bytes 0-255 in code page 1255, whatever page the
// process uses: the picker offers that fixed set.
QList<QChar> BulletPickerCharacters();

class TCustomBulletFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomBulletFrm(TRegistryHandler& handler, QWidget* parent = nullptr);

    QListWidget* BulletListBox() const { return m_list; }
    QLineEdit* CharEdit() const { return m_edit; }
    QPushButton* AddBtn() const { return m_add; }
    QPushButton* DeleteBtn() const { return m_delete; }
    TCharacterSelector* OfficeCharacterSelector() const { return m_selector; }

    void AddBullet();
    void DeleteBtnClick();
    // Saves the list and closes with OK; on a failed save the message is
    // shown and the dialog stays open.
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateDeleteBtn();

    TRegistryHandler& m_handler;
    QListWidget* m_list;
    QLineEdit* m_edit;
    TCharacterSelector* m_selector;
    QPushButton* m_add;
    QPushButton* m_delete;
};
