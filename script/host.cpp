#include "script/host.h"

namespace zentra {

bool InMemoryAgent::GetVar(const QString& name, QString& value, int element) {
    std::lock_guard lock(m_lock);
    const auto it = m_vars.constFind(name.toLower());
    if (it == m_vars.cend() || element < 0 || element >= it->size()) return false;
    value = it->at(element);
    return true;
}

void InMemoryAgent::SetVar(const QString& name, const QString& value, int element) {
    if (element < 0) return;
    std::lock_guard lock(m_lock);
    QStringList& values = m_vars[name.toLower()];
    while (values.size() <= element) values.append(QString());
    values[element] = value;
}

int ScriptHost::Setting(const QString& name) const {
    return m_settings.value(name.toLower(), 0);
}

void ScriptHost::setSetting(const QString& name, int value) {
    m_settings.insert(name.toLower(), value);
}

QStringList ScriptHost::LoadScriptFile(const QString& name, TZThread* session) {
    Q_UNUSED(name);
    Q_UNUSED(session);
    return {};
}

ScriptQuery* ScriptHost::CreateQuery(const QString& name, ControlRef form, TZThread* session) {
    Q_UNUSED(form);
    Q_UNUSED(session);
    auto q = std::make_unique<ScriptQuery>();
    q->name = name;
    std::lock_guard lock(m_queriesLock);
    m_queries.push_back(std::move(q));
    return m_queries.back().get();
}

}  // namespace zentra
