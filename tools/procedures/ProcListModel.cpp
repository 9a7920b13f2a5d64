/*
 * Keeps the rows in a vector and announces every change to the views as a full model reset.
 * m_updates counts the open BeginUpdate calls: at zero, ClearRows and AddRow each wrap their
 * change in a reset of their own; above zero they stay silent, because the outermost update has
 * one open already.
 */
#include "tools/procedures/ProcListModel.h"

#include <QColor>
#include <QPixmap>

TProcListModel::TProcListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TProcListModel::BeginUpdate()
{
    if (m_updates++ == 0)
        beginResetModel();
}

void TProcListModel::EndUpdate()
{
    // Only the outermost call ends the reset: after two BeginUpdate calls the first EndUpdate
    // merely lowers the count to 1. A call without a matching BeginUpdate does nothing.
    if (m_updates > 0 && --m_updates == 0)
        endResetModel();
}

void TProcListModel::Changing()
{
    // Must run before m_rows is touched, since Qt wants beginResetModel ahead of the change.
    if (m_updates == 0)
        beginResetModel();
}

void TProcListModel::Changed()
{
    if (m_updates == 0)
        endResetModel();
}

void TProcListModel::ClearRows()
{
    Changing();
    m_rows.clear();
    Changed();
}

void TProcListModel::AddRow(int entry, int picture, const QString& name, const QString& kind, const QString& line)
{
    Changing();
    m_rows.push_back({entry, picture, name, kind, line});
    Changed();
}

int TProcListModel::Entry(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].Entry : -1;
}

int TProcListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, which is a cell, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TProcListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TProcListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const TRow& row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case 0:
        // A row without a routine gives an invalid QVariant, which keeps it apart from entry 0.
        if (role == Qt::UserRole)
            return row.Entry >= 0 ? QVariant(row.Entry) : QVariant();
        if (role == Qt::DecorationRole && row.Picture >= 0)
            return Picture(row.Picture);
        return {};
    // Answering EditRole does not make the name editable, as flags never grants that.
    case 1: return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row.Name) : QVariant();
    case 2: return role == Qt::DisplayRole ? QVariant(row.Kind) : QVariant();
    case 3: return role == Qt::DisplayRole ? QVariant(row.Line) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TProcListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QIcon TProcListModel::Picture(int picture) const
{
    // Made when first shown: one per kind of routine, not one per row.
    QIcon& icon = m_pictures[size_t(qBound(0, picture, 3))];
    // A null icon marks a slot not yet drawn. Numbers outside 0 to 3 are clamped, so 7 shares slot
    // 3.
    if (icon.isNull()) {
        static const QColor colours[] = {Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkRed};
        QPixmap pixmap(12, 12);
        pixmap.fill(colours[qBound(0, picture, 3)]);
        icon = QIcon(pixmap);
    }
    return icon;
}
