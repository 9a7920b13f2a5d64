#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class TBarManager;

// The dialog in which the user shows and hides bars and puts items on them.
// Its widgets have object names (barList, categoryList, itemList,
// barItemList, addButton, removeButton, closeButton) so that scripts and
// tests can find them.
class TBarCustomizeDialog : public QDialog
{
    Q_OBJECT

public:
    TBarCustomizeDialog(TBarManager& manager, QWidget* parent = nullptr);

private:
    QString SelectedBar() const;
    void FillBars();
    void FillItems();
    void FillBarItems(int selectRow = -1);
    void BarChecked(QListWidgetItem* entry);
    void AddItem();
    void RemoveItem();
    void UpdateButtons();

    TBarManager& m_manager;
    QListWidget* m_bars;
    QListWidget* m_categories;
    QListWidget* m_items;
    QListWidget* m_barItems;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_close;
    bool m_filling = false;
};
