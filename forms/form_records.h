#pragma once
// In-memory editing of a form's records. A form that edits, appends or deletes a record,
// or edits rows in a grid, writes nothing while the user works: at open its editable
// groups' rows are fetched into the offline copies of their main tables; at a saving
// close those copies, with the marker columns "xxEdited" (a row made or changed here),
// "_order" (row order) and "_delkey" (a row that stands for a deletion), go to the server
// in one "SaveFormData" request, which writes them in one transaction.
//
// The editable groups: group 0, then, for each group in order, each of its children
// whose own mode is ptBrowseEdit (an editable grid).

#include "comm/form_data_request.h"
#include "forms/data_group_host.h"
#include "forms/form_task.h"
#include "storage/resources/offline_copy.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentra {

class TDataGroupHost;
class TDataPanel;
class TZFlatTable;
class TZTable;
class TZThread;

struct TEditableTable {
    TDataPanel* group = nullptr;
    TZTable* table = nullptr;      // the group's main table, offline
    TZFlatTable* rows = nullptr;   // its offline copy
    TTask mode = TTask::ptBrowse;  // the group's own mode
    QString tableName;
    QString linkField;  // the group's own link field
};
std::vector<TEditableTable> EditableTables(TDataGroupHost& host);

// The form's document as the copy and paste of offline tables see it (CopyTrans,
// PasteTrans): group 0's main table, the editable grids, the form's mode and the edited
// key. A column shown in a disabled field of its group is protected from a paste. The
// backups of a save and the CopyTrans and PasteTrans built-ins (form_trans) read this one.
TTransDocument FormTransDocument(TDataGroupHost& host);

// The most rows a query of a form loads through the server.
inline constexpr int kFormFetchPageRows = 10000;

// Fills the offline copies: a new marked row for ptAppend, else the groups' SELECTs run
// (through the server in one "ExecuteArrayOfQueries" exchange when the application is
// served remotely). A failing fetch is logged; the form opens with what was fetched.
void FetchRecords(TDataGroupHost& host);
// Turns a form editing a stored record into one deleting it: its record and lines become
// the rows its next save deletes.
void MarkRecordForDeletion(TDataGroupHost& host);
// A new empty record after the last of an offline copy, marked as edited (the save sends
// it as new); the copy stands on it.
void AppendEditedRecord(TZFlatTable& rows);

// What the server answered a save.
struct TSaveResult {
    bool saved = false;
    QString key;   // the key of the saved record
    QString text;  // the server's message, or the job id on success
};

// The request and reply of "SaveFormData", so the transport can be a test's.
struct TSaveFormDataRequest {
    TTask mode = TTask::ptEdit;
    QString key;                    // the master record's key, empty for a new one
    QString formFile;               // the form's resource name
    QString process, positionName;  // the agent's "OV_PROCESS" and "RNAME"
    TFormMeasures measures;
    // Set when the form serves a work step of its agent: the job the save starts or
    // continues (comm/form_data_request.h's workflow block).
    bool workflow = false;
    FormSaveWorkflow step;
    std::vector<TEditableTable> tables;
};
// The argument block (1001 texts, laid out by comm/form_data_request.h) the server's
// "SaveFormData" reads. Raises a range error when the form's rows need a position above
// 1000.
QStringList BuildSaveFormDataRequest(const TSaveFormDataRequest& request, TZThread& session);
// Reads the reply parameters (from parameter 1 on): "ok" with the key and job id, or
// "error" with the message.
TSaveResult ReadSaveFormDataReply(const QStringList& reply);

// Hands the offline copies to the server (first copying them to their backup files when
// the application parameter "OV_KEEPRECBACKONSAVE" is "TRUE"). `key` is group 0's link value going in and
// the saved record's key coming out. False in modes that do not edit, when the server
// refuses (its message in `resultText`) or when sending fails.
bool SaveRecords(TDataGroupHost& host, QString& key, QString& resultText);

}  // namespace zentra
