// The list's page: a window of consecutive records of the group's rows. A line move
// refills only the row that enters the page (the others shift by one); a page move is
// repeated line moves; a reload fills the page from its first shown record.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_pages.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace zentra {

int TDList::RecordOfRow(int row) const
{
    const int n = row - m_topDataRow;
    return n >= 0 && n <= kMaxPageRows ? m_recordOfRow[size_t(n)] : 0;
}

QString TDList::KeyOfRow(int row) const
{
    const int n = row - m_topDataRow;
    return n >= 0 && n < kMaxPageRows ? m_rowKeys[size_t(n)] : QString();
}

bool TDList::RowHoldsRecord(int row) const
{
    return RecordOfRow(row) > 0;
}

void TDList::clearRow(int row)
{
    const int n = row - m_topDataRow;
    if (n < 0 || n >= kMaxPageRows)
        return;
    m_recordOfRow[size_t(n)] = 0;
    m_rowKeys[size_t(n)].clear();
    m_rowLevels[size_t(n)] = -1;
    m_rowCodes[size_t(n)].clear();
    if (m_grid)
        for (int c = 1; c < m_grid->ColCount(); ++c)
            m_grid->SetCells(c, row, QString());
}

void TDList::moveRowContent(int from, int to)
{
    const int f = from - m_topDataRow, t = to - m_topDataRow;
    if (f < 0 || t < 0 || f >= kMaxPageRows || t >= kMaxPageRows)
        return;
    m_recordOfRow[size_t(t)] = m_recordOfRow[size_t(f)];
    m_rowKeys[size_t(t)] = m_rowKeys[size_t(f)];
    m_rowLevels[size_t(t)] = m_rowLevels[size_t(f)];
    m_rowCodes[size_t(t)] = m_rowCodes[size_t(f)];
    if (m_grid)
        for (int c = 1; c < m_grid->ColCount(); ++c)
            m_grid->SetCells(c, to, m_grid->Cells(c, from));
}

void TDList::RenumberRows(int firstRecord)
{
    db::Dataset* rows = Rows();
    const int count = rows ? rows->recordCount() : 0;
    m_recordOfRow.fill(0);
    m_recordOfRow[0] = firstRecord;
    for (int n = 1; n <= std::min(m_lastRow - m_topDataRow, kMaxPageRows); ++n) {
        const int next = m_recordOfRow[size_t(n - 1)] + 1;
        if (m_recordOfRow[size_t(n - 1)] == 0 || next > count)
            break;
        m_recordOfRow[size_t(n)] = next;
    }
}

void TDList::fillPage(bool fillAll)
{
    db::Dataset* rows = Rows();
    m_filledRows = 0;
    for (int row = m_topDataRow; row <= m_lastRow && !rows->eof(); ++row) {
        fillRowFrom(row, *rows, true);
        ++m_filledRows;
        rows->next();
        if (!fillAll)
            break;
    }
    for (int row = m_topDataRow + m_filledRows; row <= m_lastRow; ++row)
        clearRow(row);
}

void TDList::Navigate(int code, bool fillAll)
{
    TDataPanel* group = Group();
    db::Dataset* rows = Rows();
    if (!group || !rows || !rows->isActive() || !m_grid || m_rowsPerPage <= 0)
        return;
    if (code == list_move::Reload && m_filledRows == 0)
        code = list_move::First;
    int current = std::clamp(m_grid->Row(), m_topDataRow, m_lastRow);

    const auto lineUp = [&] {
        const int before = rows->recNo();
        rows->prior();
        if (rows->recNo() == before)
            return;  // at the first record
        if (current > m_topDataRow) {
            --current;
            return;
        }
        for (int row = m_lastRow; row > m_topDataRow; --row)
            moveRowContent(row - 1, row);
        m_filledRows = std::min(m_filledRows + 1, m_rowsPerPage);
        FillRow(m_topDataRow);
    };
    const auto lineDown = [&] {
        const int before = rows->recNo();
        rows->next();
        if (rows->eof() || rows->recNo() == before) {
            if (before > 0)
                rows->setRecNo(before);  // at the last record: nothing moves
            return;
        }
        const int filledEnd = m_topDataRow + m_filledRows - 1;
        if (current < filledEnd) {
            ++current;
            return;
        }
        if (filledEnd < m_lastRow) {
            ++m_filledRows;
            current = filledEnd + 1;
            FillRow(current);
            return;
        }
        for (int row = m_topDataRow; row < m_lastRow; ++row)
            moveRowContent(row + 1, row);
        FillRow(m_lastRow);
    };

    switch (code) {
    case list_move::LineUp: lineUp(); break;
    case list_move::LineDown: lineDown(); break;
    case list_move::PageUp:
    case list_move::PageDown: {
        // As many line moves as the page has rows but one, done at once: the cursor goes
        // that far (less at either end of the rows), keeps its row while the page
        // scrolls, and the page is filled from its new first record.
        const int record = RecordOfRow(current);
        if (record <= 0)
            break;
        const int step = m_rowsPerPage - 1;
        const int target =
            code == list_move::PageDown ? std::min(record + step, rows->recordCount()) : std::max(record - step, 1);
        const int offset = current - m_topDataRow;
        const int newOffset = code == list_move::PageDown ? std::min(offset + (target - record), m_filledRows - 1)
                                                          : std::max(offset - (record - target), 0);
        const int top = target - newOffset;
        const int pageEnd = m_topDataRow + m_filledRows - 1;
        if (top == RecordOfRow(m_topDataRow) || (code == list_move::PageDown && target <= RecordOfRow(pageEnd))) {
            // The cursor stays within the page.
            current = m_topDataRow + (target - RecordOfRow(m_topDataRow));
        } else {
            rows->setRecNo(top);
            fillPage(true);
            current = m_topDataRow + newOffset;
        }
        if (const int shown = RecordOfRow(current); shown > 0)
            rows->setRecNo(shown);
        break;
    }
    case list_move::Reload:
    case list_move::First:
    case list_move::Last: {
        const int offset = current - m_topDataRow;
        try {
            if (code == list_move::First) {
                rows->first();
            } else if (code == list_move::Last) {
                // The last page: the last record stands on the page's last row.
                rows->last();
                rows->moveBy(-(m_rowsPerPage - 1));
            } else if (m_recordOfRow[0] > 0) {
                rows->setRecNo(std::min(m_recordOfRow[0], rows->recordCount()));
            } else {
                rows->first();
            }
        } catch (const std::exception& e) {
            LogError(e);
        }
        fillPage(fillAll);
        if (code == list_move::First)
            current = m_topDataRow;
        else if (code == list_move::Last)
            current = m_topDataRow + std::max(m_filledRows, 1) - 1;
        else
            current = m_topDataRow + std::clamp(offset, 0, std::max(m_filledRows - 1, 0));
        try {
            if (const int record = RecordOfRow(current); record > 0)
                rows->setRecNo(record);
        } catch (const std::exception& e) {
            LogError(e);
        }
        break;
    }
    default: break;
    }
    m_cursorRow = current;
    setBar();
    RefreshCounter();
}

void TDList::SelectRow(int row)
{
    TDataPanel* group = Group();
    db::Dataset* rows = Rows();
    if (!group || !rows || !rows->isActive() || row < m_topDataRow || row > m_lastRow)
        return;
    if (!RowHoldsRecord(row))
        return;
    // The record is found by the row's own record number, not by a move from where the
    // cursor is thought to be: a count or a read-ahead that moved the rows' cursor after the
    // page was painted must not make the row under the pointer open the one below it.
    if (const int record = RecordOfRow(row); record > 0) {
        rows->setRecNo(record);
        m_cursorRow = row;
    } else {
        m_cursorRow += rows->moveBy(row - m_cursorRow);
    }
    setBar();
    RefreshCounter();
}

namespace {

// The query's own result on the session's connection, when that holds the rows: the one
// kind whose count may cost a statement of its own.
const db::SqlDataset* ownResult(db::Dataset* rows)
{
    if (auto* query = dynamic_cast<TZQuery*>(rows))
        return query->InClientMode() || query->WrapsFlat() ? nullptr : &query->Data();
    return dynamic_cast<const db::SqlDataset*>(rows);
}

}  // namespace

int TDList::shownCount()
{
    db::Dataset* rows = Rows();
    if (!rows)
        return 0;
    const db::SqlDataset* result = ownResult(rows);
    if (!result || !rows->isActive() || !QCoreApplication::instance())
        return rows->recordCount();
    const int known = result->knownRecordCount();
    if (known < 0)
        countSoon();
    return known;
}

void TDList::countSoon()
{
    if (m_countQueued)
        return;
    m_countQueued = true;
    QTimer::singleShot(0, [list = TRef<TDList>(this)] {
        TDList* self = list.get();
        if (!self)
            return;
        self->m_countQueued = false;
        db::Dataset* rows = self->Rows();
        if (!rows || !rows->isActive())
            return;
        try {
            rows->recordCount();
        } catch (const std::exception& e) {
            LogError(e);
            return;
        }
        self->setBar();
        self->RefreshCounter();
    });
}

void TDList::setBar()
{
    db::Dataset* rows = Rows();
    if (!m_vertBar || !rows)
        return;
    // Until the rows are counted the bar spans those read so far.
    int count = shownCount();
    if (count < 0)
        count = ownResult(rows)->readRecordCount();
    m_settingBar = true;
    m_vertBar->SetParams(std::max(rows->recNo(), 1), 1, std::max(count, 1));
    m_vertBar->SetLargeChange(std::max(m_rowsPerPage, 1));
    m_settingBar = false;
}

void TDList::barChanged()
{
    db::Dataset* rows = Rows();
    if (m_settingBar || !m_vertBar || !rows || !rows->isActive())
        return;
    // The thumb dropped at a record: the page starts there.
    RenumberRows(std::clamp(m_vertBar->Position(), 1, std::max(rows->recordCount(), 1)));
    if (m_grid)
        m_grid->SetRow(m_topDataRow);
    Navigate(list_move::Reload, true);
}

void TDList::RefreshCounter()
{
    db::Dataset* rows = Rows();
    if (m_counter && rows) {
        const auto* query = dynamic_cast<const TZQuery*>(rows);
        if (query && query->PagesRows()) {
            const TClientPages& pages = *query->Pages();
            m_counter->SetCaption(
                QStringLiteral("%1:%2-%3").arg(pages.TotalRows()).arg(pages.FirstRow()).arg(pages.LastRow()));
        } else if (const int count = shownCount(); count >= 0)
            m_counter->SetCaption(QString::number(count));
        else
            m_counter->SetCaption(QString());  // counted in a moment
        // A filter in force names itself with the count of the rows that match it.
        if (m_filterOn) {
            TDataPanel* group = Group();
            const QString word = QStringLiteral("Filtered");
            m_counter->SetCaption((group ? group->Host().Translate(word) : word) + QStringLiteral(": ")
                                  + m_counter->Caption());
        }
        m_counter->Font()->SetColor(m_filterOn ? clMaroon : clWindowText);
        m_counter->Font()->SetStyle(m_filterOn ? FontStyle(fsBold) : TFontStyles(0));
    }
    if (m_grid) {
        if (m_cursorRow >= m_topDataRow && m_cursorRow < m_grid->RowCount() && m_grid->Row() != m_cursorRow)
            m_grid->SetRow(m_cursorRow);
        m_grid->Invalidate();
    }
}

}  // namespace zentra
