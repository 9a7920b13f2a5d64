/*
 * Lets the user show or hide tool bars and move commands on and off a bar, in a dialog of linked
 * lists. Choosing a bar refills the list of its items, and choosing a category refills the
 * commands. Changes go straight to the manager, and the item list is then rebuilt from it, so
 * closing has nothing left to apply. Entries whose text may be a caption carry the internal name
 * in Qt::UserRole, and that name is what goes back to the manager.
 */
#include "platform/ui/BarCustomizeDialog.h"

#include "platform/ui/BarManager.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A caption as a list shows it: no accelerator marks, no key after a tab.
QString ListText(const QString& caption, const QString& name)
{
    // A caption that comes out blank falls back to the name, so the row still has something to
    // read.
    const QString text = TBarManager::PlainCaption(caption).trimmed();
    return text.isEmpty() ? name : text;
}

QListWidget* NamedList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

} // namespace

TBarCustomizeDialog::TBarCustomizeDialog(TBarManager& manager, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_bars(NamedList(QStringLiteral("barList"), this)),
      m_categories(NamedList(QStringLiteral("categoryList"), this)),
      m_items(NamedList(QStringLiteral("itemList"), this)),
      m_barItems(NamedList(QStringLiteral("barItemList"), this)),
      m_add(new QPushButton(tr("&Add"), this)), m_remove(new QPushButton(tr("&Remove"), this)),
      m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("BarCustomizeDialog"));
    setWindowTitle(tr("Customize"));
    m_add->setObjectName(QStringLiteral("addButton"));
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Toolbars:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Categories:"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Commands:"), this), 0, 2);
    grid->addWidget(new QLabel(tr("On the toolbar:"), this), 0, 4);
    grid->addWidget(m_bars, 1, 0);
    grid->addWidget(m_categories, 1, 1);
    grid->addWidget(m_items, 1, 2);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();
    grid->addLayout(middle, 1, 3);
    grid->addWidget(m_barItems, 1, 4);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // Connected before the lists are filled, so that selecting the first rows below fills the
    // dependent lists through these same slots. The lambda drops the signal's row: it counts bars
    // and must not reach FillBarItems as the item to select.
    connect(m_bars, &QListWidget::currentRowChanged, this, [this] { FillBarItems(); });
    connect(m_bars, &QListWidget::itemChanged, this, &TBarCustomizeDialog::BarChecked);
    connect(m_categories, &QListWidget::currentRowChanged, this, [this] { FillItems(); });
    connect(m_items, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_barItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_add, &QPushButton::clicked, this, &TBarCustomizeDialog::AddItem);
    connect(m_remove, &QPushButton::clicked, this, &TBarCustomizeDialog::RemoveItem);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    // The categories given first, then any that only items name.
    QStringList categories = m_manager.Categories();
    for (const QString& name : m_manager.ItemNames())
        if (const TBarItemDef* def = m_manager.ItemDef(name))
            if (const QString category = QString::fromUtf8(def->Category); !categories.contains(category))
                categories << category;
    m_categories->addItems(categories);

    FillBars();
    if (m_bars->count() > 0)
        m_bars->setCurrentRow(0);
    if (m_categories->count() > 0)
        m_categories->setCurrentRow(0);
    // Needed when a list is empty: no row is selected then, so no signal has set the buttons.
    UpdateButtons();
}

// The name of the bar, not the caption shown; empty when no bar is selected.
QString TBarCustomizeDialog::SelectedBar() const
{
    const QListWidgetItem* entry = m_bars->currentItem();
    return entry ? entry->data(Qt::UserRole).toString() : QString();
}

void TBarCustomizeDialog::FillBars()
{
    // The entries are already in the list while their data and check state are set, so each change
    // emits itemChanged. The flag keeps BarChecked from taking these for the user's clicks.
    m_filling = true;
    m_bars->clear();
    for (const QString& name : m_manager.BarNames()) {
        QString caption = m_manager.BarCaption(name);
        auto* entry = new QListWidgetItem(ListText(caption, name), m_bars);
        entry->setData(Qt::UserRole, name);
        // The menu bar stays; tool bars are shown and hidden here.
        if (const QToolBar* bar = m_manager.Bar(name))
            entry->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        else
            entry->setFlags(entry->flags() & ~Qt::ItemIsUserCheckable);
    }
    m_filling = false;
}

void TBarCustomizeDialog::FillItems()
{
    m_items->clear();
    const QListWidgetItem* category = m_categories->currentItem();
    // Categories are listed by their plain names, so the text itself serves as the key. With none
    // selected the list stays empty and UpdateButtons turns Add off.
    if (category) {
        for (const QString& name : m_manager.ItemNames(category->text())) {
            auto* entry = new QListWidgetItem(ListText(m_manager.Caption(name), name), m_items);
            entry->setData(Qt::UserRole, name);
            if (QAction* action = m_manager.Item(name))
                entry->setIcon(action->icon());
        }
    }
    UpdateButtons();
}

// Rebuilds the list from the manager, which drops the old selection. A selectRow outside the new
// list selects nothing.
void TBarCustomizeDialog::FillBarItems(int selectRow)
{
    m_barItems->clear();
    for (const QString& name : m_manager.BarItemNames(SelectedBar())) {
        auto* entry = new QListWidgetItem(ListText(m_manager.Caption(name), name), m_barItems);
        entry->setData(Qt::UserRole, name);
    }
    if (selectRow >= 0 && selectRow < m_barItems->count())
        m_barItems->setCurrentRow(selectRow);
    UpdateButtons();
}

void TBarCustomizeDialog::BarChecked(QListWidgetItem* entry)
{
    if (m_filling || !entry)
        return;
    // The menu bar's entry has no tool bar behind it, so a change to it does nothing.
    if (QToolBar* bar = m_manager.Bar(entry->data(Qt::UserRole).toString()))
        bar->setVisible(entry->checkState() == Qt::Checked);
}

void TBarCustomizeDialog::AddItem()
{
    const QString bar = SelectedBar();
    const QListWidgetItem* item = m_items->currentItem();
    if (bar.isEmpty() || !item)
        return;
    const QString name = item->data(Qt::UserRole).toString();
    // Before the selected item of the bar; at the end when none is selected.
    const int position = m_barItems->currentRow();
    // currentRow is -1 when nothing is selected. If the manager refuses the item, the list and its
    // selection stay as they were and the hook is not called.
    if (!m_manager.AddItemToBar(bar, name, position))
        return;
    // Selects the new item, so the next one goes in before it: with B selected in A, B, adding X
    // gives A, X, B, and adding Y then gives A, Y, X, B.
    FillBarItems(int(m_manager.BarItemNames(bar).indexOf(name)));
    // Runs once the bar and the list are up to date, on a copy, so the hook may replace
    // OnItemAddedToBar while it runs. Exceptions stop here because they must not pass through Qt's
    // signal delivery.
    if (const auto hook = m_manager.OnItemAddedToBar) {
        try {
            hook(bar, name);
        } catch (const std::exception& error) {
            qWarning("the item-added hook failed: %s", error.what());
        } catch (...) {
            qWarning("the item-added hook failed");
        }
    }
}

void TBarCustomizeDialog::RemoveItem()
{
    const QString bar = SelectedBar();
    const QListWidgetItem* entry = m_barItems->currentItem();
    if (bar.isEmpty() || !entry)
        return;
    // Read before the refill clears the selection. Removing row 1 of 4 selects the item that moved
    // up into row 1; removing the last, row 3, selects row 2; removing a bar's only item gives -1,
    // which selects nothing.
    const int row = m_barItems->currentRow();
    if (m_manager.RemoveItemFromBar(bar, entry->data(Qt::UserRole).toString()))
        FillBarItems(qMin(row, int(m_manager.BarItemNames(bar).size()) - 1));
}

// Must run after anything that can change one of the three selections; AddItem and RemoveItem
// still check for themselves.
void TBarCustomizeDialog::UpdateButtons()
{
    const bool hasBar = !SelectedBar().isEmpty();
    m_add->setEnabled(hasBar && m_items->currentItem());
    m_remove->setEnabled(hasBar && m_barItems->currentItem());
}
