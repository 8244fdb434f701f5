#pragma once
// Parameters of a statement, addressed by name: ":NAME" in the SQL text (each
// occurrence bound with the same value) or "?" by position ("Param1", "Param2", ...).
// Values always reach the database bound, never written into the text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zentra::db {

struct Parameter {
    QString name;
    QVariant value;  // null QVariant: NULL
};

class Parameters {
public:
    int count() const { return int(m_items.size()); }
    Parameter& operator[](int index) { return m_items[index]; }
    const Parameter& operator[](int index) const { return m_items[index]; }
    // Names compare without regard to case; nullptr when absent.
    Parameter* find(const QString& name);
    const Parameter* find(const QString& name) const;
    // Raises EDatabaseError when absent.
    Parameter& byName(const QString& name);
    void setValue(const QString& name, const QVariant& value) { byName(name).value = value; }
    // Makes the list the given names, keeping the values of names that stay.
    void refresh(const QStringList& names);
    void clear() { m_items.clear(); }

private:
    QList<Parameter> m_items;
};

struct ParsedSql {
    QString sql;        // the text with "?" in place of every ":NAME"
    QStringList names;  // the parameter bound at each "?", in order
};

ParsedSql parseParameters(const QString& sql);

}  // namespace zentra::db
