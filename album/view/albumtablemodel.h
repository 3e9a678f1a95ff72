#pragma once
// TAlbumTableModel: the album table as rows and columns for a grid, read
// through the program's own data set (tb_Images) so that the grid shows what
// the program sees: the records its current filter lets through, in its
// current order, one column per field in the table's order.
//
// Rows are read as the grid asks for them: the model keeps only the record
// number of each row (found by one pass over the data set) and a small cache
// of rows read, so a table of 100,000 records opens and scrolls at once.
//
// Editing goes through the data set with the engine's conversions and
// messages. BeginEdit takes the record lock (the data set's Edit) and holds
// it until the value is posted (setData) or the edit is given up (EndEdit);
// a record held by another process cannot be edited. While a record is held,
// rows not yet read show empty: reading them would move the data set's cursor
// off the record being edited. They are read once the edit ends.

#include "dbase/ledgerdataset.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <unordered_map>
#include <vector>

class TAlbumTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TAlbumTableModel(TLedgerDataSet& table, QObject* parent = nullptr);

    // Reads the row list anew from the data set (an empty grid when the table
    // is closed).
    void Reload();

    // The record number a row shows.
    long RecordOf(int row) const { return m_recNos.at(static_cast<size_t>(row)); }

    // Puts the record of row into edit state under its record lock. Failures
    // (another process holds the record, the table is gone) are raised with
    // the engine's message.
    void BeginEdit(int row);
    // Gives up an edit that was not posted; the record keeps what it held.
    void EndEdit();
    bool Editing() const { return m_editRow >= 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the value into the field with the field's conversion and posts
    // the record. A value the field refuses, or a record that cannot be
    // written, is reported through Dialogs with the engine's message; the
    // record then keeps what it held and false is returned.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    const QStringList& row(int r) const;
    bool numeric(int column) const;

    TLedgerDataSet& m_table;
    std::vector<long> m_recNos;
    QStringList m_fieldNames;
    std::vector<bool> m_numeric;
    mutable std::unordered_map<int, QStringList> m_cache;
    int m_editRow = -1;
};
