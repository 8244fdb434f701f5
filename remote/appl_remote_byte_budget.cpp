#include "remote/appl_remote_byte_budget.h"

namespace zentra {

TRequestByteBudget::Charge::Charge(TRequestByteBudget& budget, const QString& user, qint64 bytes)
    : m_budget(budget), m_user(user.toCaseFolded()), m_bytes(bytes)
{
    std::lock_guard<std::mutex> guard(budget.m_lock);
    qint64& held = budget.m_held[m_user];
    // A request larger than the whole budget still runs alone: its size has its own limit.
    m_admitted = held == 0 || held + bytes <= budget.m_perUser;
    if (m_admitted)
        held += bytes;
}

TRequestByteBudget::Charge::~Charge()
{
    if (!m_admitted)
        return;
    std::lock_guard<std::mutex> guard(m_budget.m_lock);
    const auto it = m_budget.m_held.find(m_user);
    if (it == m_budget.m_held.end())
        return;
    *it -= m_bytes;
    if (*it <= 0)
        m_budget.m_held.erase(it);
}

qint64 TRequestByteBudget::HeldBy(const QString& user) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_held.value(user.toCaseFolded());
}

}  // namespace zentra
