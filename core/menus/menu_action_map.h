#pragma once
// The action map: the rows of OV_ACTMAP marked as system rows give each action code of
// the system menu its caption (ADESCR) and its command (ACOMMAND, or ACOMMAND1 when set),
// so an application re-words and re-targets the standard entries without code.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class ActionMap {
public:
    struct Row {
        QString Code, Command, AltCommand, Description;
    };
    // The statement whose rows Load takes (columns ACOMMAND1, ACOMMAND, ACODE, ADESCR).
    static QStringList Sql();

    void Clear() { m_rows.clear(); }
    void Add(Row row) { m_rows.push_back(std::move(row)); }
    int Count() const { return int(m_rows.size()); }

    // Codes compare exactly; the first row of a code wins; an unknown code gives empty texts.
    QString Command(const QString& code) const;
    QString Description(const QString& code) const;

private:
    const Row* find(const QString& code) const;
    std::vector<Row> m_rows;
};

}  // namespace zentra
