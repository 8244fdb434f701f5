#pragma once
// The rows fetching and sending both write: known addresses and the ties of mail documents.

#include <QString>

namespace zentra {

class TZThread;

// A key read from a row: neither empty nor "0".
bool IsMailKey(const QString& key);

// The OV_MAILADDRESS key of an address, inserted (with its display name) when unknown.
QString MailAddressKey(TZThread& session, const QString& address, const QString& name = {});

// Ties a document to a record (OV_DOC_REL, dated today); `dataCollect` writes
// IS_DATACOLLECTMAIL "0", as the tie of a mail to a contact has. Answers the tie's key.
QString RelateMailDocument(TZThread& session, const QString& document, const QString& table, const QString& record,
                           const QString& type, bool dataCollect = false);

}  // namespace zentra
