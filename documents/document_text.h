#pragma once
// Texts the document store builds from a record: the description of a document made while
// a form's data is saved, and the script line that opens a record's form again. The line
// is stored with every double quote written as "#"; it is read back as data only
// (document_open_command.h), and what goes into it is checked here all the same: keys are
// digits, names plain.

#include <QString>
#include <QStringList>

namespace zentra {

// `list` is comma-separated field names and the tokens "_SP" (a blank) and "_COM" (a
// comma); each name found in `names` (exactly, the first match) adds its value from
// `values`. A token opening the list or following another token adds nothing, and the
// list ends at its first empty item: "CODE,_SP,NAME,_COM,CITY" gives "A1 Shop,Rome".
QString BuildTextFromFieldList(const QString& list, const QStringList& names, const QStringList& values);

// The stored open command of a record's edit form:
// call OpenFormTop(#ptEdit#,#<form>#,#WORK.<table>#,1,#<key>=<key field>#).
// Raises when the key is not digits or a name could close the script's string early.
QString RecordOpenCommand(const QString& formResource, const QString& table, const QString& key,
                          const QString& keyField);

// Whether the text is a plain number key: digits only, at least one.
bool IsDigitKey(const QString& text);

}  // namespace zentra
