#pragma once
// What opening a document that is a form runs. A document made from a record or from the
// form on the screen carries an open command (OV_DOC.OPENCOMMAND, double quotes written as
// "#"), but that column is text a user may have written: it is read as data, never run.
// The command run is built at open time from the form, table, key field and record the
// document names, each checked, every value a string literal of the script language.

#include <QString>

#include <optional>

namespace zentra {

class TRdb;

// The form a document opens: a record's edit form, or a report form without a record.
struct DocumentOpenTarget {
    bool Report = false;
    QString Form, Table, Key, KeyField;
};

// The columns of an OV_DOC row that say what it opens.
struct DocumentOpenRow {
    QString Table;        // TBLNAME
    QString Form;         // FNAME
    QString Record;       // RID
    QString OpenCommand;  // OPENCOMMAND
};

// An open command read as data, in the two shapes the store writes:
//   call OpenFormTop(#ptEdit#,#<form>#,#WORK.<table>#,1,#<key>=<key field>#)
//   call OpenFormTop(#ptReport#,#<form>#)
// with "#" or double quotes. Anything else reads as nothing; nothing here is checked yet.
std::optional<DocumentOpenTarget> ReadOpenCommand(const QString& line);

// The target once checked: the form a plain resource name, the table one of the schema,
// the key field one of the table's (the table's own unique or key field when none is
// named), the key a number. Nothing when a part fails.
std::optional<DocumentOpenTarget> CheckedOpenTarget(DocumentOpenTarget target, const TRdb* schema);

// What the document opens: the record its row names (table, form and record columns, the
// key field as its stored command names it), else its stored command read as data;
// checked against the schema. Nothing for a document that is a file.
std::optional<DocumentOpenTarget> DocumentOpenTargetOf(const DocumentOpenRow& row, const TRdb* schema);

// The script line that opens the target: call OpenFormTop("ptEdit",...) or ("ptReport",...).
QString OpenTargetCommand(const DocumentOpenTarget& target);

// The open command to hand DocView for the row: the line built from what it opens, in the
// form documents carry it (double quotes written as "#", so that it travels inside one
// literal of a command text); empty for a document that is a file.
QString DocumentOpenCommand(const DocumentOpenRow& row, const TRdb* schema);

}  // namespace zentra
