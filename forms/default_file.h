#pragma once
// The default content of a form (".DF"): the values of a form's fields saved by the user
// ("Set as default form content") and put back into the fields when the form next opens
// to append a record, so that a new record starts with them. The file belongs to a data
// group, whose "Default Values" names it; it lies in the application's resource folder.
//
// Layout: a version byte (4; versions 1 to 3 are still read, later ones are not
// interpreted), the kind word 50000, then one run of tags per field, then the end tag 0.
// Version 4 runs: 1 the group index (int), 2 the schema field's name and 3 the group
// field name (only for a field with a schema field), 4 the table name, 5 the value text,
// 6 the shown text, 7 the variable name (strings at most 255 characters). Versions 1 to
// 3: 1 the group index (an int in version 3, else a string that is ignored), 2 and 3
// ignored, 4 the value text, 5 the shown text, 6 the variable name.

#include <QByteArray>
#include <QString>

#include <vector>

namespace zentra {

class TDForm;

inline constexpr quint8 kDefaultsFileVersion = 4;
inline constexpr quint16 kDefaultsFileKind = 50000;
// Default files are small; anything larger is not one.
inline constexpr qint64 kMaxDefaultsFileBytes = 1 << 20;

// One value of a default file as it is to be put back: into the fields of group
// `Group` that match by binding (field, group field and table names) or, when
// `ByVariable`, into the fields bound to the variable `Variable`.
struct FormDefaultValue {
    int Group = 0;
    bool ByVariable = false;
    QString FieldName, GroupFieldName, TableName, Variable;
    QString Value, Shown;
};

// Reads a default file's bytes. A file of a later version gives no values. Raises
// EReadError naming the fault for a file that is truncated or is no default file.
std::vector<FormDefaultValue> ParseFormDefaults(const QByteArray& bytes);
// The file of the form's field values, as WriteFormDefaultsFile writes it.
QByteArray FormDefaultsBytes(TDForm& form);

// Writes the file at `path` (through a temporary file and a rename); the field being
// typed into first takes its text.
void WriteFormDefaultsFile(TDForm& form, const QString& path);
// Puts the values of the file at `path` into the form's fields; a missing file does
// nothing. Raises for a file that cannot be read.
void ReadFormDefaultsFile(TDForm& form, const QString& path);
// At the opening of a form in ptAppend: the file its first group names, when there is
// one. A file that cannot be read is ignored with its reason in the log.
void ApplyFormDefaults(TDForm& form);

// "Set as default form content": the group is the first one, or the active page's; a
// group without a file name proposes the form file's name up to its first "." with the
// page number and ".DF" (ORDERS.FM on its third page: ORDERS2.DF). The user confirms the
// name; a new name is stored in the group's "Default Values" and the form file saved.
// False when nothing was written (no group, the name cancelled or not a plain name).
bool SaveFormDefaults(TDForm& form);
// The path of a default file name in the form's resource folder; empty for a name that
// is not a plain file name (folders, "..").
QString DefaultsFilePath(TDForm& form, const QString& name);

}  // namespace zentra
