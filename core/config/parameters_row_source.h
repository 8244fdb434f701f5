#pragma once
// What the parameter and translation loaders need of the query layer: run a statement
// given as SQL lines on a session's connection and hand back its rows as named texts.
// The session layer implements it over the dialect-aware query (on the context's own
// connection, or through the server when the application is reached in client mode);
// tests implement it with canned rows.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

// One row of a result: field names and their values as text (a null value is empty).
class TextRow {
public:
    TextRow() = default;
    TextRow(QStringList names, QStringList values);

    // The value of the named field; names compare without regard to letter case, as the
    // database's field lookup does. A field the row does not have raises.
    QString Value(const QString& field) const;

private:
    QStringList m_names;
    QStringList m_values;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    // Runs the statement made of `sqlLines` (one line each, in order) and calls `onRow` for
    // every row in the order the database returns them. A failing statement raises the
    // database error; rows handed over before the failure stay handed over.
    virtual void Run(const QStringList& sqlLines, const std::function<void(const TextRow&)>& onRow) = 0;
};

// A text value placed between single quotes of a statement: each inner quote doubled, so
// the value stands for itself and cannot end the literal.
QString SqlQuotedBody(const QString& value);

}  // namespace zentra
