#pragma once
// What the data built-ins and field references read of the run-time forms: the top
// form's data groups, its components by name, a data group's sums and selection. The
// form runtime sits below this folder, so the adapter over it (form_script_data.h) is
// handed to the application's script host at start-up (TApplScriptHost::SetFormData);
// a host without one finds nothing, so a field reference reads empty and a form sum
// gives an empty result.

#include <QString>

namespace zentra {

class ScriptFormData {
public:
    virtual ~ScriptFormData() = default;
    // "TABLE!FIELD": the field of that table of the top form's first data group.
    virtual bool TableFieldValue(const QString& table, const QString& field, QString& value, int& typeCode) = 0;
    // The handle of the data set a component of the top form (or of its data groups)
    // holds under that name; empty when there is none.
    virtual QString ComponentDataSet(const QString& name) = 0;
    // The handle of the data set of a table of a form panel's data group (TByName).
    virtual QString PanelTable(const QString& panelHandle, const QString& table) = 0;
    // Clears the selection of a form panel's data group; false for no such panel.
    virtual bool ClearSelection(const QString& panelHandle) = 0;
    // The sum of a column of a data group of the top form (DSum), in ten-thousandths.
    virtual bool SumColumn(const QString& group, const QString& table, const QString& field, const QString& format,
                           const QString& defaultFormat, double& sum) = 0;
    // The SQL of the first table of a form's first data group in browse mode.
    virtual QString FormSql(const QString& formHandle) = 0;
    // The table and key value of the current record of the top form's current data group.
    virtual bool CurrentRecord(QString& table, QString& key) = 0;
    // The sum of the data-entry fields named name[from] .. name[to] beside the field that
    // `control` (the calling form or field) computes (VSum).
    virtual bool FieldsSum(void* control, const QString& name, int from, int to, double& sum) = 0;
    // The row number of the record line a data-entry field stands on (CurrentPnlRow).
    virtual bool FieldPanelRow(void* owner, int& row) = 0;
    // Moves the query to the row of the panel's first table; that table's row number.
    virtual bool AdjustPanelRow(const QString& panelHandle, const QString& queryHandle, int& row) = 0;
    // The next document number of the top form's OV_EVENT data group (GetEventAutoNum).
    virtual QString EventAutoNum() = 0;
    // The caption and value of a field of the top form's current record.
    virtual bool DataField(const QString& field, QString& caption, QString& value) = 0;
};

}  // namespace zentra
