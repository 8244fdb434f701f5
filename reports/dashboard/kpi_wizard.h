#pragma once
// The data element wizard: names where a data element comes from — an agent, an activity
// step of its processes, a table the step's jobs work on and a field of that table — each
// list narrowed by the choice before it, and "Create Data Element" writes the four choices
// into the current record of the form on top ("OV_AGENT", "OV_STEP", "TABLENAME" and "FIELDNAME", each
// followed by the suffix, so one form holds several such sets). "CreateKPI" opens it.
//
// The choices reach the database as bound values, never spliced into the statements.

#include "platform/ui/forms.h"

namespace zentra {

class TButton;
class TComboBox;
class TDForm;
class TZThread;

class TWizKPIForm : public TForm {
    ZENTRA_CLASS
public:
    TWizKPIForm(TComponent* owner, TZThread& session, QString suffix);

    TComboBox* Procedure() const { return m_proc; }
    TComboBox* Step() const { return m_step; }
    TComboBox* Table() const { return m_tbl; }
    TComboBox* Field() const { return m_fld; }
    TButton* CreateButton() const { return m_create; }

    // Refill the next list from the choice made (the combo boxes' changes call them).
    void ProcedureChanged();
    void StepChanged();
    void TableChanged();
    // Writes the four choices into the current record of `form`'s first data group and
    // shows it again; raises when the form has no such group or the record lacks a field.
    void WriteChoices(TDForm& form);

private:
    void fill(TComboBox& list, const QString& sql, const QStringList& values, const QStringList& first = {});

    TZThread& m_session;
    QString m_suffix;
    TComboBox* m_proc;
    TComboBox* m_step;
    TComboBox* m_tbl;
    TComboBox* m_fld;
    TButton* m_create;
};

}  // namespace zentra
