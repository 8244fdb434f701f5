#pragma once
// What scripts read of the run-time forms, over the form runtime: the fields of the top
// form's first data group ("TABLE!FIELD"), the current record of the data group that has
// the keyboard, column sums of a data group (DSum), sums of numbered fields (VSum), a
// field's caption and value, and a browse form's SQL. The readings that need the data
// list control (components' data sets, panel tables and selections, panel rows) or the
// workflow's numbering find nothing yet.

#include "builtins/script_form_data.h"

namespace zentra {

class FormRuntime;
class TDataPanel;

class TFormScriptData final : public ScriptFormData {
public:
    explicit TFormScriptData(FormRuntime& forms) : m_forms(forms) {}

    bool TableFieldValue(const QString& table, const QString& field, QString& value, int& typeCode) override;
    bool CurrentRecord(QString& table, QString& key) override;

    QString ComponentDataSet(const QString&) override { return {}; }
    QString PanelTable(const QString&, const QString&) override { return {}; }
    bool ClearSelection(const QString&) override { return false; }
    bool SumColumn(const QString& group, const QString& table, const QString& field, const QString& format,
                   const QString& defaultFormat, double& sum) override;
    QString FormSql(const QString& formHandle) override;
    bool FieldsSum(void* control, const QString& name, int from, int to, double& sum) override;
    bool FieldPanelRow(void*, int&) override { return false; }
    bool AdjustPanelRow(const QString&, const QString&, int&) override { return false; }
    QString EventAutoNum() override { return {}; }
    bool DataField(const QString& field, QString& caption, QString& value) override;

private:
    TDataPanel* topFirstGroup() const;

    FormRuntime& m_forms;
};

}  // namespace zentra
