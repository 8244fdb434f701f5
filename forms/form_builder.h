#pragma once
// Builds a run-time form from a short description (its data groups, their panels and
// fields, its code) and writes its form file through the form's own writer. The demo's
// forms, the tests' fixtures and the benchmarks are made this way, so every form file the
// project ships was written by the writer the runtime reads back.

#include "forms/form_task.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class FormRuntime;
class TDForm;

struct FormFieldSpec {
    QString Field;  // the field of the group's main table (or of `Table` through `Via`)
    QString Via;    // the main table's link field a lookup field is shown through
    QString Table;  // the lookup table; empty for the main table
    QString Prompt;
    int Line = -1;  // the record line, -1 for a field that is not on a line
    int Left = 0, Top = 0, Width = 160, Height = 21;
    int PromptWidth = 90;
    int TabNumber = 0;
    QString Kind;           // the editor kind's caption ("Date", "Memo", ...); empty: a one-line edit
    QString Function;       // a computed field's expression, evaluated again as fields are left; its Field, when
                            // given, is the column the value is stored in
    QString EditingForm;    // the form "..." opens for a looked-up field (its related table's)
    bool Required = false;  // the save is refused while the field shows nothing
};

struct FormButtonSpec {
    QString Caption;
    QString Command;  // the command text a click runs
    QString Name;
    int Left = 0, Top = 0, Width = 100, Height = 25;
    int TabNumber = 0;
    QString Shortcut;  // a key text such as "Ctrl+G": the form's pop-up menu runs the command on it
};

struct FormGroupSpec {
    QString Table;
    QString Key;  // the main table's key field, through which its own fields are bound
    TTask Mode = TTask::ptEdit;
    QString Link;  // a child group's link to its parent; a top-level group takes the form's
    QString Title;
    int Left = 0, Top = 0, Width = 600, Height = 300;
    int Align = 0;  // 0 none, 1 top, 2 bottom, 3 left, 4 right, 5 client
    bool DetailZone = false;
    std::vector<FormFieldSpec> Fields;
    std::vector<FormButtonSpec> Buttons;  // command buttons on the group's panel
    // Groups that follow this one (their link names its fields), shown on nested panels.
    std::vector<FormGroupSpec> Children;
    int DisplayType = 0;  // 1: the group shows as a grid list
    int TabNumber = 0;    // a nested panel's place in its parent's Tab order, among the fields' numbers
};

struct FormSpec {
    QString Title;
    int Width = 800, Height = 600;
    QStringList Code;  // "lib", then procedures
    std::vector<FormGroupSpec> Groups;
    std::vector<FormButtonSpec> Buttons;  // command buttons on the form itself, outside any group
};

// The form, made with `runtime` and owned by the caller.
TDForm* BuildForm(FormRuntime& runtime, const FormSpec& spec);
// Builds the form and writes it as the form file at `path`.
void WriteFormFile(FormRuntime& runtime, const FormSpec& spec, const QString& path);

}  // namespace zentra
