/*
 * Lets the user edit a stored list of bullet texts in a dialog, with a drop-down grid for picking
 * single characters. Bullets are loaded through the registry handler when the dialog is built and
 * then live only in the list widget. A picked or typed text goes into the edit first and joins the
 * list through AddBullet. Nothing is written back until OK passes the whole list to the handler,
 * so Cancel drops the session's changes.
 */
#include "libs/gui/CustomBulletsU.h"

#include "core/settings/RegistryHandlerU.h"
#include "libs/gui/AboutClass.h"
#include "platform/codepage/CodePage.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// Returns 256 characters in byte order, so an entry's index is its byte code. If code page 1255
// isn't found, each byte's value becomes the character itself, for example 0x41 gives U+0041.
QList<QChar> BulletPickerCharacters()
{
    QList<QChar> characters;
    const TCodePage* page = TCodePage::Find(1255);
    for (int byte = 0; byte < 256; ++byte)
        characters << QChar(page ? page->ToUnicode(uchar(byte)) : char16_t(byte));
    return characters;
}

TCharacterSelector::TCharacterSelector(QWidget* parent)
    : QToolButton(parent)
{
    setText(QStringLiteral("\u2022"));
    setPopupMode(QToolButton::InstantPopup);
    setArrowType(Qt::NoArrow);
    connect(this, &QToolButton::clicked, this, &TCharacterSelector::ShowPopup);
}

void TCharacterSelector::SetCharacters(const QList<QChar>& characters)
{
    m_characters = characters;
    // The cells are children of the popup and go with it. A slot connected to Selected must
    // therefore not call this directly, since it would destroy the cell whose click is still being
    // handled.
    delete m_popup;
    m_popup = new QWidget(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("CharacterGrid"));
    auto* grid = new QGridLayout(m_popup);
    grid->setSpacing(1);
    grid->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < characters.size(); ++i) {
        auto* cell = new QToolButton(m_popup);
        const QChar c = characters[i];
        // Control characters draw nothing useful; they keep their place.
        cell->setText(c.isPrint() ? QString(c) : QString());
        cell->setFixedSize(22, 22);
        cell->setAutoRaise(true);
        cell->setToolTip(QStringLiteral("%1").arg(i));
        connect(cell, &QToolButton::clicked, this, [this, c] { emit Selected(c); });
        // Ten cells to a row: index 149 lands in row 14, column 9, and 256 characters fill 26
        // rows, the last holding six.
        grid->addWidget(cell, i / 10, i % 10);
    }
}

void TCharacterSelector::ShowPopup()
{
    if (!m_popup)
        return;
    m_popup->adjustSize();
    // The popup is a window of its own, so its position is in screen coordinates: here, the
    // button's lower left corner.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

// The handler is used again when OK is clicked, so it must outlive the dialog.
TCustomBulletFrm::TCustomBulletFrm(TRegistryHandler& handler, QWidget* parent)
    : QDialog(parent)
    , m_handler(handler)
{
    setObjectName(QStringLiteral("CustomBulletFrm"));
    setWindowTitle(QStringLiteral("Customize Bullets"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("BulletListBox"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The borderless edit sits in a panel that paints its rounded frame.
    auto* panel = new TRoundedPaintBox(QColor(0x80, 0x80, 0x80), this);
    panel->setObjectName(QStringLiteral("PaintBox4"));
    m_edit = new QLineEdit(panel);
    m_edit->setObjectName(QStringLiteral("CharEdit"));
    m_edit->setFrame(false);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 3, 4, 3);
    panelLayout->addWidget(m_edit);
    m_edit->installEventFilter(this);
    m_selector = new TCharacterSelector(this);
    m_selector->setObjectName(QStringLiteral("OfficeCharacterSelector"));
    m_selector->SetCharacters(BulletPickerCharacters());
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("AddBtn"));
    m_add->setEnabled(false);
    // QDialog makes its push buttons auto-default, and Enter could then click one; this is
    // switched off for all four.
    m_add->setAutoDefault(false);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setObjectName(QStringLiteral("DeleteBtn"));
    m_delete->setEnabled(false);
    m_delete->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(panel, 1);
    editRow->addWidget(m_selector);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_delete);
    listButtons->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(listButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(editRow);
    layout->addLayout(middle);
    layout->addLayout(bottom);

    // Picking replaces the whole text of the edit and adds nothing to the list yet.
    connect(m_selector, &TCharacterSelector::Selected, this, [this](QChar c) {
        m_edit->setText(QString(c));
        m_edit->setFocus();
    });
    // This also fires for text set by code, so a pick enables Add and the clear in AddBullet
    // disables it again.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_add->setEnabled(!text.isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, &TCustomBulletFrm::AddBullet);
    connect(m_delete, &QPushButton::clicked, this, &TCustomBulletFrm::DeleteBtnClick);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TCustomBulletFrm::UpdateDeleteBtn);
    connect(ok, &QPushButton::clicked, this, &TCustomBulletFrm::OkBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    QStringList bullets;
    m_handler.LoadBullets(bullets);
    m_list->addItems(bullets);
    resize(300, 260);
}

void TCustomBulletFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_edit->isEnabled())
        m_edit->setFocus();
}

// Enter in the edit adds the bullet. Returning true stops the key there, before the line edit or
// the dialog can act on it.
bool TCustomBulletFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddBullet();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCustomBulletFrm::AddBullet()
{
    const QString text = m_edit->text();
    // Enter gets here even while Add is disabled, so empty text has to be turned away here too.
    if (text.isEmpty())
        return;
    // The store keeps bullets as value names, which compare without case:
    // "O" beside "o" would collapse into one on save, so it is not added.
    bool listed = false;
    for (int i = 0; i < m_list->count() && !listed; ++i)
        listed = m_list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0;
    if (!listed)
        m_list->addItem(text);
    // The edit is emptied for a duplicate as well, ready for the next entry.
    m_edit->clear();
}

void TCustomBulletFrm::DeleteBtnClick()
{
    // Deleting an item also takes it out of its list widget. selectedItems returns a separate list
    // of pointers, so the removals don't disturb the loop.
    qDeleteAll(m_list->selectedItems());
    UpdateDeleteBtn();
}

void TCustomBulletFrm::UpdateDeleteBtn()
{
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
}

void TCustomBulletFrm::OkBtnClick()
{
    QStringList bullets;
    for (int i = 0; i < m_list->count(); ++i)
        bullets << m_list->item(i)->text();
    // If saving throws, the message is shown and the dialog stays open with its list intact, so
    // the user can retry or cancel. It is accepted only after a save that didn't throw.
    try {
        m_handler.SaveBullets(bullets);
    } catch (const std::exception& error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
        return;
    }
    accept();
}
