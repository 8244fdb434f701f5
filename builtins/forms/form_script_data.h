#pragma once
// What scripts read of the run-time forms, over the form runtime: the fields of the top
// form's first data group, or of the group of the field being computed ("TABLE!FIELD"), the current record of the data group that has
// the keyboard, column sums of a data group (DSum), sums of numbered fields (VSum), a
// field's caption and value, a browse form's SQL, the rows of a named component or data
// group ("COMPONENT.FIELD") and of a table of a panel's group (TByName), a panel's
// selection cleared (TSelClear), record-line rows (CurrentPnlRow, AdjustPanelRow) and the
// next event number. Rows reach scripts as borrowed handles (table_object_handles.h): a
// handle of a form that has closed names no data set. The adapter keeps one handle per
// group or table and lets go of those whose form has gone.

#include "builtins/forms/script_form_data.h"
#include "platform/ui/component.h"

#include <QHash>
#include <functional>
#include <mutex>

namespace zentra {

class FormRuntime;
class TDataPanel;

class TFormScriptData final : public ScriptFormData {
public:
    explicit TFormScriptData(FormRuntime& forms) : m_forms(forms) {}
    ~TFormScriptData() override;
    TFormScriptData(const TFormScriptData&) = delete;
    TFormScriptData& operator=(const TFormScriptData&) = delete;

    bool TableFieldValue(const QString& table, const QString& field, QString& value, int& typeCode) override;
    bool CurrentRecord(QString& table, QString& key) override;

    QString ComponentDataSet(const QString& name) override;
    QString PanelTable(const QString& panelHandle, const QString& table) override;
    bool ClearSelection(const QString& panelHandle) override;
    bool SumColumn(const QString& group, const QString& table, const QString& field, const QString& format,
                   const QString& defaultFormat, double& sum) override;
    QString FormSql(const QString& formHandle) override;
    bool FieldsSum(void* control, const QString& name, int from, int to, double& sum) override;
    bool FieldPanelRow(void* owner, int& row) override;
    bool AdjustPanelRow(const QString& panelHandle, const QString& queryHandle, int& row) override;
    QString EventAutoNum() override;
    bool DataField(const QString& field, QString& caption, QString& value) override;

private:
    struct Lent {
        TRef<TComponent> owner;
        QString handle;
    };
    TDataPanel* topFirstGroup() const;
    // The group a "TABLE!FIELD" reference reads: the computed field's own group when its
    // tables include that one, else the top form's first group.
    TDataPanel* tableRefGroup(const QString& table) const;
    // The handle lent under `key` while `owner` lives, made by `lend` the first time.
    QString lentHandle(const QString& key, TComponent* owner, const std::function<QString()>& lend);

    FormRuntime& m_forms;
    std::mutex m_lentLock;
    QHash<QString, Lent> m_lent;
};

}  // namespace zentra
