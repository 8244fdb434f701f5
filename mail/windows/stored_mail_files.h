#pragma once
// A stored mail brought to the client for its windows: the message's file and its
// description ("<file>.INI", section OPTIONS) fetched from the server into My Edits, the
// description's values and line lists read, and an attachment fetched under a plain name.

#include <QString>

namespace zentra {

class TZThread;

struct StoredMailFiles {
    QString Local;        // the message's file in My Edits
    QString Description;  // Local + ".INI"
};

// Fetches both files of the mail stored as `document`; a fetch that fails leaves its file
// missing (the windows then show empty fields).
StoredMailFiles FetchStoredMail(TZThread& session, const QString& document);

// One value of the description; empty when the file or the key is missing.
QString MailDescriptionValue(const QString& description, const QString& key);
// The lines <prefix>0 .. <prefix><n-1> of <prefix>LINES, joined by line breaks.
QString MailDescriptionLines(const QString& description, const QString& prefix);

// The attachment stored as `document` fetched into My Edits under `name` made a plain file
// name; answers the local path, or empty when the server sent nothing.
QString FetchMailAttachment(TZThread& session, const QString& name, const QString& document);

}  // namespace zentra
