#pragma once
// The mode a run-time form and each of its data groups work in. The numbers are stored in
// form files and sent to the server with a form's data, so they never change.

#include <QString>

#include <optional>

namespace zentra {

enum class TTask : quint8 {
    ptBrowse = 0,
    ptEdit = 1,
    ptAppend = 2,
    ptDelete = 3,
    ptSelect = 4,
    ptBrowseEdit = 5,
    ptReport = 6,
    ptShow = 7,
    ptPrint = 8,
    ptGeneral = 9,
};

// The mode an open request's mode word names ("ptEdit" …); ptSelect and ptShow have no word,
// and an unknown word gives none.
std::optional<TTask> TaskFromModeWord(const QString& word);

// The name scripts read back for a mode ("ptAppend" …); empty for ptBrowseEdit, ptShow and ptPrint.
QString TaskName(TTask task);

// The modes that edit records in memory and save them on closing.
inline bool IsEditingTask(TTask task)
{
    return task == TTask::ptEdit || task == TTask::ptAppend || task == TTask::ptDelete || task == TTask::ptBrowseEdit;
}

}  // namespace zentra
