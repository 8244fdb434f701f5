/*
 * Presents a query's client-side pages as a dataset: opening, closing and row counts go to the
 * query, moves to the client_mode functions, and state, format settings and fields to its
 * PageCache. The moves share m_ahead.
 */
#include "storage/zquery_pages.h"

#include "platform/db/db_error.h"
#include "storage/flat_table.h"
#include "storage/zquery.h"

namespace zentra {

void TClientPages::readOnly()
{
    // Raised unconditionally, so control never returns to the caller.
    throw db::EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TClientPages::open()
{
    m_query.Activate(true);
}
void TClientPages::close()
{
    m_query.Activate(false);
}
db::Dataset::State TClientPages::state() const
{
    // PageCache is dereferenced without a check, so it must exist before the state is asked for.
    return m_query.PageCache->state();
}
const FormatSettings& TClientPages::formatSettings() const
{
    return m_query.PageCache->formatSettings();
}

void TClientPages::first()
{
    client_mode::First(m_query, &m_ahead);
}
void TClientPages::last()
{
    client_mode::Last(m_query, &m_ahead);
}
void TClientPages::next()
{
    client_mode::Next(m_query, &m_ahead);
}
void TClientPages::prior()
{
    client_mode::Prior(m_query, &m_ahead);
}

int TClientPages::moveBy(int distance)
{
    // The relative move becomes an absolute one: from record 5, a distance of -2 requests record
    // 3. Without rows nothing moves.
    if (m_query.TotalRows > 0)
        client_mode::SetRecNo(m_query, client_mode::RecNo(m_query) + distance, &m_ahead);
    // Always 0, however far the move went; recNo() gives the position.
    return 0;
}

bool TClientPages::eof() const
{
    return client_mode::Eof(m_query);
}
bool TClientPages::bof() const
{
    return client_mode::Bof(m_query);
}
bool TClientPages::isEmpty() const
{
    return m_query.TotalRows <= 0;
}
int TClientPages::recordCount() const
{
    return m_query.TotalRows;
}
int TClientPages::recNo() const
{
    return client_mode::RecNo(m_query);
}
void TClientPages::setRecNo(int recNo)
{
    client_mode::SetRecNo(m_query, recNo, &m_ahead);
}
int TClientPages::fieldCount() const
{
    return m_query.PageCache->fieldCount();
}
db::Field& TClientPages::field(int index)
{
    return m_query.PageCache->field(index);
}

}  // namespace zentra
