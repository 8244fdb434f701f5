#pragma once
// The description and the published mark of a field and of its table, kept in the
// application's data dictionary (dictionary_tools.h chooses its tables): read on the
// session (through the server on a client), written by the server for developers and
// administrators only ("set_field_description"), and the built-in "SetFieldDescription"
// that edits them for the field the user is in.

#include <QString>

#include <functional>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TZThread;
struct CommandCall;

struct FieldDescription {
    QString tableDescription, tablePublic;  // PUB: "1" published
    QString fieldDescription, fieldPublic;
};

// What the dictionary holds now for the table and the field (empty texts when it has no
// row for them).
FieldDescription ReadFieldDescription(TZThread& session, const QString& table, const QString& field);

// Sends the new texts to the server: the table's row, its key field's row (the table's
// description followed by " ID") and the field's row are updated. The server's reason
// when it refused, else empty.
QString WriteFieldDescription(TZThread& session, const QString& table, const QString& field,
                              const FieldDescription& description);

// The server's side of "set_field_description".
void RegisterFieldDescriptionAction();

// "SetFieldDescription": the dialog "Field and Table Description" for the current form's
// current field; `allowed` checks the developer right where the command runs.
void RegisterFieldDescriptionCommand(ScriptEngine& engine, FormRuntime& forms,
                                     std::function<bool(const CommandCall&)> allowed);

}  // namespace zentra
