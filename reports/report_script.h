#pragma once
// The simplest sources a report can run over: rows held in memory, and code that only reads
// fields. Reports built without a form (tools, tests, the benchmark) use them; a report of a
// form reads its form's data and runs its code (report_form.h).

#include "reports/report_document.h"

#include <QHash>

#include <vector>

namespace zentra::reports {

// Rows of texts under field names.
class RowsReportData : public ReportData {
public:
    RowsReportData(QStringList fields, std::vector<QStringList> rows, int keyField = -1);

    void First() override
    {
        m_row = 0;
        m_eof = m_rows.empty();
    }
    void Next() override;
    int MoveBy(int distance) override;
    bool Eof() const override { return m_eof; }
    QStringList FieldNames() const override { return m_fields; }
    QString FieldText(const QString& name) const override;
    int RecordCount() const override { return int(m_rows.size()); }
    QString RecordKey() const override;

private:
    QStringList m_fields;
    std::vector<QStringList> m_rows;
    int m_keyField;
    int m_row = 0;
    bool m_eof = false;
};

// "=NAME" reads the field NAME of the current row, "=PageNumber()" the page being rendered
// (from 1); "=Text" in double quotes is that text. Anything else fails, naming itself.
class PlainReportScript : public ReportScript {
public:
    explicit PlainReportScript(const ReportData* data) : m_data(data) {}

    QString Evaluate(const QString& expression, int& dataType) override;
    void Fire(const QString&, const QStringList&) override {}
    QString Variable(const QString& name) const override { return m_variables.value(name); }
    void PageStarted(int page) override { m_page = page; }

    QHash<QString, QString>& Variables() { return m_variables; }

private:
    const ReportData* m_data;
    QHash<QString, QString> m_variables;
    int m_page = 0;
};

}  // namespace zentra::reports
