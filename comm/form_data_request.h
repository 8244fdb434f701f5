#pragma once
// The request and reply of "SaveFormData": the whole content of one form (the master
// record of its first data group and the rows of its editable child lists) as the 1001
// parameter texts of the server agent's action, and the answer.
//
// Parameters: 0 caller identity, 1 "SaveFormData", 2 "synch", 3 the form's mode (1 edit,
// 2 append, 3 delete, 5 browse-edit), 4 the master record's key (empty for a new one),
// 5 the form's file name, 6 the process of the form's agent, 7 the position name for edit
// grants, 8 fiscal year, 9 company, 10 days the form was open (marked number), 11-13 the
// keystroke counters, 14 the user's key, 15 the workflow flag "1"/"0"; with "1", 16-26
// agent name, agent id, OV_JOB, OV_STEP, JOB_NO, JOB_DESCR, master table, its unique
// field, form file, "1" for a new record, process. Then the table count and per table:
// name, link field (children), field count F, F field names, row count R, R row texts
// of F values each followed by "&@$". Dates travel as marked day numbers, times as marked
// fractions, floating-point numbers as marked number texts, everything else as is.
//
// Reply: parameter 2 "ok", 3 the master key, 4 the job; or 2 "error", 3 the reason.

#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

class TCommand;

inline const QString kRowValueSeparator = QStringLiteral("&@$");

struct FormSaveTable {
    QString name;
    QString linkField;  // the field of a child table that holds the master key
    QStringList fields;
    QList<QStringList> rows;  // values in field order
};

struct FormSaveWorkflow {
    QString agentName, agentId, job, step, jobNo, jobDescription;
    QString masterTable, uniqueField, formFile, newRecord, process;
};

struct FormSaveRequest {
    QString caller;
    int mode = 0;
    QString masterKey;
    QString formFile;
    QString process;
    QString positionName;
    QString fiscalYear;
    QString company;
    QString openDays = QStringLiteral("0");  // marked number
    int keysTyped = 0, backspaces = 0, controlKeys = 0;
    QString userKey;
    bool workflow = false;
    FormSaveWorkflow agent;
    QList<FormSaveTable> tables;  // the master table first
};

// Why the form cannot travel as it is: a value holding the separator "&@$" would be read
// back as two values, so the whole save is refused rather than stored split. Empty when it
// can.
QString FormSaveValueRefusal(const FormSaveRequest& request);
// The action's parameters (as many as the form needs, up to 1001); raises when the form
// does not fit in the 1001 positions or a value holds the separator.
QStringList EncodeFormSaveRequest(const FormSaveRequest& request);
// Reads the parameters back; an item beyond position 1000 or a count that is no number
// raises.
FormSaveRequest DecodeFormSaveRequest(const QStringList& parameters);

// A row text and its values.
QString JoinRowValues(const QStringList& values);
QStringList SplitRowValues(const QString& rowText, int count);

struct FormSaveReply {
    bool ok = false;
    QString key;
    QString job;
    QString error;  // the reason of an "error" reply, or why there was no reply
};
// The reply as a command (none when nothing came back) or as its parameters from 1 on,
// the form in which a client's sender hands them over.
FormSaveReply ReadFormSaveReply(const TCommand* reply);
FormSaveReply ReadFormSaveReply(const QStringList& reply);

}  // namespace zentra
