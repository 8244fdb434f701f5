#pragma once
// The update and history lists of the record the top form shows: `ViewProcessUpdates`
// opens the process of the record's document ("OV_PROOD.FM"), or the record's updates
// ("OV_PROCESS_UPDATES.FM") when no process owns it; `ViewHistory` opens its history
// ("OV_HISTORY.FM"). The table and key go into the command text: a plain name and a number
// only, else nothing opens.

#include <QString>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TZThread;

// The command texts, empty when the table or key is not plain.
QString ProcessUpdatesCommand(const QString& table, const QString& key, const QString& process);
QString HistoryCommand(const QString& table, const QString& key);

void RegisterRecordViews(ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
