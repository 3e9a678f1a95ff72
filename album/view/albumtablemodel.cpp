/*
 * Shows a TLedgerDataSet as a Qt table model without reading it all at once. Reload makes one pass
 * over the data set to note each row's record number and each field's name and type. row() reads a
 * row only when the grid asks for it, by moving the cursor there, and caches it. m_editRow marks
 * the one record held in edit state: BeginEdit sets it, and a post in setData or a cancel in
 * EndEdit clears it. While it is set, row() never moves the cursor.
 */
#include "album/view/albumtablemodel.h"

#include "platform/dialogs.h"

namespace {
// Rows kept once read; the grid shows a few dozen at a time.
constexpr size_t CacheRows = 1024;
} // namespace

TAlbumTableModel::TAlbumTableModel(TLedgerDataSet& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

void TAlbumTableModel::Reload()
{
    // Any held record is cancelled before the row list it belongs to is thrown away.
    beginResetModel();
    EndEdit();
    m_recNos.clear();
    m_cache.clear();
    m_fieldNames.clear();
    m_numeric.clear();
    if (m_table.Active()) {
        for (const auto& f : m_table.Fields()) {
            m_fieldNames << QString::fromStdString(f->FieldName());
            const auto t = f->DataType();
            // Float, SmallInt and Integer columns are right-aligned by data(); every other type is
            // left-aligned.
            m_numeric.push_back(t == TLedgerField::Type::Float || t == TLedgerField::Type::SmallInt ||
                                t == TLedgerField::Type::Integer);
        }
        try {
            for (m_table.First(); !m_table.Eof(); m_table.Next())
                m_recNos.push_back(m_table.RecNo());
            m_table.First();
        } catch (const std::exception& e) {
            // The rows found before the failure stay; the failure is shown.
            Dialogs::instance().error(e.what());
        }
    }
    endResetModel();
}

void TAlbumTableModel::BeginEdit(int row)
{
    // A second editor on the row already held keeps its lock instead of cancelling it and taking
    // it again.
    if (m_editRow == row)
        return;
    EndEdit();
    // m_editRow is set only after Edit succeeds, so a refused lock leaves the model outside edit
    // state, and the exception goes to the caller.
    m_table.SetRecNo(RecordOf(row));
    m_table.Edit();
    m_editRow = row;
    m_cache.erase(row); // read again under the lock: the record as it is now
}

void TAlbumTableModel::EndEdit()
{
    if (m_editRow < 0)
        return;
    const int was = m_editRow;
    // Cleared before Cancel, so a Cancel that throws still leaves the model outside edit state;
    // that exception is dropped.
    m_editRow = -1;
    try {
        m_table.Cancel();
    } catch (const std::exception&) {
    }
    m_cache.erase(was);
    // Rows left empty while the record was held are read now.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TAlbumTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_recNos.size());
}

int TAlbumTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fieldNames.size());
}

bool TAlbumTableModel::numeric(int column) const
{
    return column >= 0 && static_cast<size_t>(column) < m_numeric.size() && m_numeric[static_cast<size_t>(column)];
}

const QStringList& TAlbumTableModel::row(int r) const
{
    static const QStringList none;
    if (auto it = m_cache.find(r); it != m_cache.end())
        return it->second;
    // Moving the cursor would post the record being edited.
    if ((m_editRow >= 0 && r != m_editRow) || !m_table.Active())
        return none;
    // The whole cache is dropped rather than one row: the 1025th distinct row read starts an empty
    // cache.
    if (m_cache.size() >= CacheRows)
        m_cache.clear();
    QStringList values;
    try {
        // The edited row is read where the cursor already stands.
        if (r != m_editRow)
            m_table.SetRecNo(RecordOf(r));
        for (const auto& f : m_table.Fields()) {
            try {
                values << QString::fromStdString(f->AsString());
            } catch (const std::exception&) {
                values << QString(); // a damaged value (an overflow marker) shows empty
            }
        }
    } catch (const std::exception&) {
        values.clear(); // the record is gone (another process cut the table)
    }
    // A row whose record failed is cached as an empty list; data() then shows its cells empty
    // until the cache entry goes.
    return m_cache[r] = values;
}

QVariant TAlbumTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (numeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QStringList& values = row(index.row());
    return index.column() < values.size() ? values[index.column()] : QString();
}

QVariant TAlbumTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fieldNames.size() ? m_fieldNames[section] : QVariant();
    // Rows are numbered from 1 by position (row 0 shows 1), not by record number.
    return section + 1;
}

Qt::ItemFlags TAlbumTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TAlbumTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    const int r = index.row();
    bool posted = false;
    try {
        // Taking the lock here covers edits that did not come through an editor opening first.
        BeginEdit(r);
        // at() throws std::out_of_range, which is reported like an engine error.
        TLedgerField& field = *m_table.Fields().at(static_cast<size_t>(index.column()));
        field.SetAsString(value.toString().toStdString());
        m_table.Post();
        posted = true;
    } catch (const std::exception& e) {
        Dialogs::instance().error(e.what());
    }
    if (posted)
        m_editRow = -1; // the lock went with the post
    else
        EndEdit();
    // Erased and repainted on both outcomes, so the cell shows what the record holds after the
    // post or the cancel.
    m_cache.erase(r);
    emit dataChanged(this->index(r, 0), this->index(r, columnCount() - 1));
    return posted;
}
