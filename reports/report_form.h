#pragma once
// A report in a form: the form file's report page becomes an element of the form that holds
// the report's definition (read without running anything), and a report document opens
// over the form's data and code. The form runtime learns the element through
// `AddReportElements`, called where the application wires its runtime.

#include "platform/ui/control.h"
#include "reports/report_definition.h"
#include "reports/report_document.h"

namespace zentra {
struct ApplSettings;
class FormElementKinds;
class TDForm;
class TRes;
namespace db {
class Dataset;
}
}  // namespace zentra

namespace zentra::reports {

// The report page element of a form: invisible, it only carries the definition.
class TReportPage : public TControl {
    ZENTRA_CLASS
public:
    explicit TReportPage(TComponent* owner);

    // Reads the page record (after its kind word) and, from an older file, appends the
    // report's event code to the owning form's code.
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;

    ReportDefinition Definition;
};

// The text output as the application's settings ask: the line end, and whether groups close
// only at the data's end.
TextOutputOptions ApplicationTextOptions(const ApplSettings& settings);

// Lets forms read and write report pages.
void AddReportElements(FormElementKinds& kinds);

// The form's report page; none when the form holds no report.
TReportPage* FindReportPage(const TDForm& form);

// The rows of a data set the caller keeps open for the report's life.
class DatasetReportData : public ReportData {
public:
    explicit DatasetReportData(db::Dataset& dataset, QString keyField = {});
    void First() override;
    void Next() override;
    int MoveBy(int distance) override;
    bool Eof() const override;
    QStringList FieldNames() const override;
    QString FieldText(const QString& name) const override;
    int FieldType(const QString& name) const override;
    int RecordCount() const override;
    QString RecordKey() const override;

private:
    db::Dataset& m_dataset;
    QString m_keyField;
};

// The form's code for the report: events, variables and expressions; an expression that
// only names a field of the data reads it straight from the data.
class FormReportScript : public ReportScript {
public:
    FormReportScript(TDForm& form, const ReportData* data);
    QString Evaluate(const QString& expression, int& dataType) override;
    void Fire(const QString& procedure, const QStringList& arguments) override;
    QString Variable(const QString& name) const override;
    bool Has(const QString& procedure) const override;
    void PageStarted(int page) override { m_page = page; }
    int Page() const { return m_page; }

private:
    TDForm& m_form;
    const ReportData* m_data;
    QStringList m_fields;
    int m_page = 0;
};

}  // namespace zentra::reports
