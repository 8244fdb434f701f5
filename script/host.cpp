/*
 * Holds named values in memory: an agent's variables as lists of elements, and a host's settings
 * and per-session texts. The agent's variables and the session texts are each reached under their
 * own mutex. The rest are the host's plain answers: a script file loads as no lines, and a query
 * is a new object carrying just its name.
 */
#include "script/host.h"

namespace zentra {

bool InMemoryAgent::GetVar(const QString& name, QString& value, int element)
{
    std::lock_guard lock(m_lock);
    const auto it = m_vars.constFind(name.toLower());
    // An unknown name and an element past the list both give false, with value left as it was.
    if (it == m_vars.cend() || element < 0 || element >= it->size())
        return false;
    value = it->at(element);
    return true;
}

void InMemoryAgent::SetVar(const QString& name, const QString& value, int element)
{
    if (element < 0)
        return;
    std::lock_guard lock(m_lock);
    QStringList& values = m_vars[name.toLower()];
    // Setting element 3 of a new name makes four elements, the first three empty.
    while (values.size() <= element)
        values.append(QString());
    values[element] = value;
}

int ScriptHost::Setting(const QString& name) const
{
    for (const auto& [key, value] : m_settings)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return 0;
}

void ScriptHost::setSetting(const QString& name, int value)
{
    for (auto& [key, v] : m_settings)
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    m_settings.emplace_back(name, value);
}

QStringList ScriptHost::LoadScriptFile(const QString& name, TZThread* session)
{
    Q_UNUSED(name);
    Q_UNUSED(session);
    return {};
}

QString ScriptHost::GetThrVal(TZThread* session, const QString& name) const
{
    std::lock_guard lock(m_sessionLock);
    // Reading an unknown session adds no entry for it.
    return m_sessionValues.value(session).value(name);
}

void ScriptHost::SetThrVal(TZThread* session, const QString& name, const QString& value)
{
    std::lock_guard lock(m_sessionLock);
    m_sessionValues[session].insert(name, value);
}

std::shared_ptr<ScriptQuery> ScriptHost::CreateQuery(const QString& name, ControlRef form, TZThread* session)
{
    Q_UNUSED(form);
    Q_UNUSED(session);
    auto q = std::make_shared<ScriptQuery>();
    q->name = name;
    return q;
}

}  // namespace zentra
