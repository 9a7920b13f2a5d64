#pragma once

// The rows of the procedure list as a four-column table: the routine's
// picture (carrying its entry), its name, its kind and its line. A fill runs
// between BeginUpdate and EndUpdate as one model reset: a C++ file with tens
// of thousands of routines added row by row kept the list's views busy for
// seconds.

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <array>
#include <vector>

class TProcListModel : public QAbstractTableModel
{
public:
    explicit TProcListModel(QObject* parent = nullptr);

    void BeginUpdate();
    void EndUpdate();
    void ClearRows();
    void AddRow(int entry, int picture, const QString& name, const QString& kind, const QString& line);
    // -1 for a row that carries no routine and for a row out of range.
    int Entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TRow
    {
        int Entry = -1;
        int Picture = -1;
        QString Name;
        QString Kind;
        QString Line;
    };
    // Rows changed outside an update are announced as a reset of their own.
    void Changing();
    void Changed();
    QIcon Picture(int picture) const;

    std::vector<TRow> m_rows;
    int m_updates = 0;
    mutable std::array<QIcon, 4> m_pictures;
};
