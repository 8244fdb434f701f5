/*
 * Presents a client-mode query's server-side result as a read-only dataset. Moves go through
 * client_mode, which works on the shared window and the pages held ahead and fetches when a row
 * lies outside the cache. Field access reads the cached page only, while positions and counts
 * refer to the whole result.
 */
#include "storage/query/zquery_pages.h"

#include "platform/db/db_error.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"

namespace zentra {

std::unique_ptr<TClientRows> MakeClientRows(TZQuery& query)
{
    return std::make_unique<TClientPages>(query);
}

void TClientPages::readOnly()
{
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
void TClientPages::OpenPage()
{
    if (m_query.IsOpen() && m_window.cacheReady)
        return;
    // Starts at the window before the last one loaded: after pages from rows 1, 11 and 21,
    // prevFirst is 11.
    FetchPage(m_query, m_window, m_window.prevFirst);
}

void TClientPages::ClosePage()
{
    m_ahead.Drop();
    m_window.cache.close();
    // Makes the next OpenPage fetch again; the total stays until Restart.
    m_window.cacheReady = false;
}

void TClientPages::Restart()
{
    // A reply's total is taken only while this is 0, so a new statement needs the reset.
    m_window.total = 0;
    m_ahead.Drop();
    if (m_window.cache.fieldCount() > 0) {
        SetDataSetActive(m_window.cache, true);
        EmptyFlatTable(m_window.cache);
    }
}

bool TClientPages::ReachesServer() const
{
    return m_query.Session && ReachesServerAgent(*m_query.Session);
}

void TClientPages::ExecuteOnServer(const QStringList& lines)
{
    ExecOnServer(m_query, lines);
}

db::Dataset::State TClientPages::state() const
{
    return m_window.cache.state();
}
const FormatSettings& TClientPages::formatSettings() const
{
    return m_window.cache.formatSettings();
}

void TClientPages::first()
{
    client_mode::First(m_query, m_window, &m_ahead);
}
void TClientPages::last()
{
    client_mode::Last(m_query, m_window, &m_ahead);
}
void TClientPages::next()
{
    client_mode::Next(m_query, m_window, &m_ahead);
}
void TClientPages::prior()
{
    client_mode::Prior(m_query, m_window, &m_ahead);
}

int TClientPages::moveBy(int distance)
{
    // With rows 11 to 20 cached and the cache on record 3, RecNo is 13; moving by 10 fetches from
    // row 23. SetRecNo clamps to 1..total.
    if (m_window.total > 0)
        client_mode::SetRecNo(m_query, m_window, client_mode::RecNo(m_window) + distance, &m_ahead);
    return 0;
}

bool TClientPages::eof() const
{
    return client_mode::Eof(m_window);
}
bool TClientPages::bof() const
{
    return client_mode::Bof(m_window);
}
bool TClientPages::isEmpty() const
{
    return m_window.total <= 0;
}
int TClientPages::recordCount() const
{
    return m_window.total;
}
int TClientPages::recNo() const
{
    return client_mode::RecNo(m_window);
}
void TClientPages::setRecNo(int recNo)
{
    client_mode::SetRecNo(m_query, m_window, recNo, &m_ahead);
}
int TClientPages::fieldCount() const
{
    return m_window.cache.fieldCount();
}
db::Field& TClientPages::field(int index)
{
    return m_window.cache.field(index);
}

}  // namespace zentra
