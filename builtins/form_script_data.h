#pragma once
// What scripts read of the run-time forms, over the form runtime: the fields of the top
// form's first data group ("TABLE!FIELD") and the current record of the data group that
// has the keyboard. The other readings of `ScriptFormData` (a form's components, panel
// tables and selections, sums of groups and fields, record lines, the form's SQL) wait
// for the list and field controls that hold what they read; until then they find nothing.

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
    bool SumColumn(const QString&, const QString&, const QString&, const QString&, const QString&, double&) override
    {
        return false;
    }
    QString FormSql(const QString&) override { return {}; }
    bool FieldsSum(const QString&, int, int, double&) override { return false; }
    bool FieldPanelRow(void*, int&) override { return false; }
    bool AdjustPanelRow(const QString&, const QString&, int&) override { return false; }
    QString EventAutoNum() override { return {}; }
    bool DataField(const QString&, QString&, QString&) override { return false; }

private:
    TDataPanel* topFirstGroup() const;

    FormRuntime& m_forms;
};

}  // namespace zentra
