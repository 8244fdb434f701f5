#pragma once
// Rows that carry their author's name are written in the name of the user whose request
// writes them. While a request of a user who is no administrator runs, his key and name
// are the request's author (RequestAuthorScope), and on SQLite each connection carries
// temporary triggers, made once, that refuse:
//   OV_NOTE             a note whose OV_USER is another's; changing or removing another's
//   OV_CONTACT          a contact whose responsible user (RESP_USER) is another's; changing
//                       or removing a contact another is responsible for
//   OV_STEP_SCHED_PERF  a performance sheet, sent as a statement or saved by a form of his,
//                       for a position he does not hold, or changing or removing one of
//                       such a position (the table events a save runs are not judged)
//   OV_CHAT             a chat whose owner (COWNER) is not he; changing or removing
//                       another's chat
//   OV_CHAT_USER        a participant added to, changed in or removed from a chat he does
//                       not own
// A row a conflict removes (REPLACE, INSERT OR REPLACE, UPDATE OR REPLACE) is judged as
// removed: the request's rules turn recursive triggers on, under which SQLite fires the
// delete triggers for it. The triggers' names are the server's own (server_object_names.h).
// Outside such a request (the server's own work, an administrator's request) the triggers
// let everything through. The audit table of data updates is the server's alone (see
// query_services_rules.h).

#include <QString>

struct sqlite3;

namespace zentra {

struct TSessionIdentity;

// The author of the rows written on this thread while it lives, restoring the one before:
// `user`'s key and name, unless he is an administrator; `sent` when the statements are the
// ones he sent himself.
class RequestAuthorScope {
public:
    RequestAuthorScope(const TSessionIdentity& user, bool sent);
    ~RequestAuthorScope();
    RequestAuthorScope(const RequestAuthorScope&) = delete;
    RequestAuthorScope& operator=(const RequestAuthorScope&) = delete;

private:
    struct Author {
        QString key, name;
        bool active = false, sent = false;
    };
    Author m_before;

    friend struct RequestAuthorAccess;
};

// While it lives, the rows written on this thread are (`saved`) or are not the ones a form
// the user saves names, which are judged as the statements he sends; the table events a
// save runs are not. Restores the state before.
class SavedRowsScope {
public:
    explicit SavedRowsScope(bool saved);
    ~SavedRowsScope();
    SavedRowsScope(const SavedRowsScope&) = delete;
    SavedRowsScope& operator=(const SavedRowsScope&) = delete;

private:
    bool m_before;
};

// Makes the author function and the triggers on `db` where they are missing (a table the
// database does not have gets none). Called before any rule of a request is set on it.
void InstallRecordAuthorChecks(sqlite3* db);

}  // namespace zentra
