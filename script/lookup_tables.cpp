#include "script/lookup_tables.h"

#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

constexpr int kMaxRest = 1000;

QStringList listItems(const QString& list)
{
    QStringList items;
    QString rest = list;
    for (;;) {
        const qsizetype at = rest.indexOf(u';');
        if (at < 0)
            break;
        items.append(rest.left(at));
        rest = rest.mid(at + 1).left(kMaxRest);
    }
    return items;
}

}  // namespace

int ListItemIndex(const QString& item, const QString& list)
{
    return static_cast<int>(listItems(list).indexOf(item));
}

QString ListItemAt(int index, const QString& list)
{
    const QStringList items = listItems(list);
    return index >= 0 && index < items.size() ? items[index] : QString();
}

QString TableLookup(const TTbl& table, const QString& keyColumn, const QString& key, const QString& valueColumn,
                    const QString& defaultValue)
{
    const int keyIndex = ListItemIndex(keyColumn, table.fields);
    const int valueIndex = ListItemIndex(valueColumn, table.fields);
    if (table.interpol == 1) {
        for (const QString& line : table.lines)
            if (ListItemAt(keyIndex, line) == key)
                return ListItemAt(valueIndex, line);
        return defaultValue;
    }
    if (table.interpol != 2)
        return defaultValue;
    const FormatSettings& fs = AppFormatSettings();
    const double d = StrToFloatApp(key, 0, fs);
    bool haveLower = false, haveUpper = false;
    double lowerKey = 0, lowerValue = 0, upperKey = 0, upperValue = 0;
    for (const QString& line : table.lines) {
        const double l = StrToFloatApp(ListItemAt(keyIndex, line), 0, fs);
        const double v = StrToFloatApp(ListItemAt(valueIndex, line), 0, fs);
        if (l <= d) {
            haveLower = true;
            lowerKey = l;
            lowerValue = v;
        }
        if (l >= d) {
            haveUpper = true;
            upperKey = l;
            upperValue = v;
        }
        if (haveLower && haveUpper)
            break;
    }
    if (!haveLower || !haveUpper)
        return defaultValue;
    if (upperKey == lowerKey)
        return FloatToStr(lowerValue, fs);
    return FloatToStr(lowerValue + (upperValue - lowerValue) * (d - lowerKey) / (upperKey - lowerKey), fs);
}

void TTbls::Load(const QString& code, TZThread* session)
{
    TTbl row;
    if (!m_engine.host().ReadLookupTable(code, row.fields, row.interpol, row.lines, session))
        return;
    row.code = code;
    std::lock_guard lock(m_lock);
    for (auto& t : m_tables) {
        if (t->code == code) {
            *t = row;
            return;
        }
    }
    if (static_cast<int>(m_tables.size()) >= kMaxTables)
        throw ERangeError();
    m_tables.push_back(std::make_unique<TTbl>(row));
}

void TTbls::Remove(const QString& code)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
        if ((*it)->code == code) {
            m_tables.erase(it);
            return;
        }
    }
}

bool TTbls::Find(const QString& code, TTbl& copy) const
{
    std::lock_guard lock(m_lock);
    for (const auto& t : m_tables) {
        if (t->code == code) {
            copy = *t;
            return true;
        }
    }
    return false;
}

QString TTbls::Lookup(const QString& code, const QString& keyColumn, const QString& key, const QString& valueColumn,
                      const QString& defaultValue, TZThread* session)
{
    TTbl table;
    if (!Find(code, table)) {
        Load(code, session);
        if (!Find(code, table))
            return defaultValue;
    }
    return TableLookup(table, keyColumn, key, valueColumn, defaultValue);
}

int TTbls::Count() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_tables.size());
}

void TTbls::Clear()
{
    std::lock_guard lock(m_lock);
    m_tables.clear();
}

}  // namespace zentra
