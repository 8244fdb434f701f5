#pragma once
// Who may do what with a document. Granted rows (OV_DOC_PERM) name a user or a position
// with the owner, editor and viewer flags; a position's row reaches every holder of it
// (OV_ORGAN). OV_DOC_PERM_USER is the flattened copy, one row per document and user,
// that lists and queries join; it is rebuilt whenever the granted rows of a document
// change. The checks themselves read the granted rows, so a grant given or dropped counts
// at the very next request, whatever state the copy is in.
//
// Whoever enters a document (uploads a file, inserts one, makes one from a record) owns it
// and may grant it to others. A document without granted rows is reached by administrators
// alone, who reach every document and give such a document its first permissions. Only the
// owner of a document or an administrator sets or drops its permissions.

#include "agents/agent_execute.h"

#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;

enum class DocumentAccess { Read, Edit, Own };

// Why `user` may not reach the document with `access`; empty when he may. Read is any of
// the three flags, Edit owner or editor, Own owner alone.
QString DocumentAccessRefusal(TZThread& session, const QString& documentKey, const TSessionIdentity& user,
                              DocumentAccess access);

// The same for the caller of an action: a request from the network with its own rights,
// the hosting instance's own calls (the application's scripts) without a check. Raises
// with the refusal.
void RequireDocumentAccess(const TActionCall& call, const QString& documentKey, DocumentAccess access);

// Makes the user (an OV_USER key) owner of the document he entered, in the caller's
// transaction, with the flattened rows rebuilt. No key: nobody is made owner.
void GrantDocumentOwner(TZThread& session, const QString& documentKey, const QString& userKey);

// Rebuilds the flattened rows of one document in its own transaction: one row per user any
// granted row reaches, each flag "1" when any of those rows has it.
void RecreateDocumentPermissions(const QString& documentKey, TZThread& session);
// The same seen from one user: his rows of every document.
void RecreateUserDocumentPermissions(const QString& userKey, TZThread& session);

// The checks a save runs before a record with documents changes or goes. `userText` is
// the saving caller's "login;host"; every document of the record is checked, and the
// first that fails names itself in `documentKey` and says why in `message`. A record key
// that is not a number (a record being appended) passes the edit check unread.
bool CheckDocumentEditPerm(const QString& userText, const QString& table, const QString& recordKey, TZThread& session,
                           QString& documentKey, QString& message);
bool CheckDocumentDeletePerm(const QString& userText, const QString& table, const QString& recordKey, TZThread& session,
                             QString& documentKey, QString& message);

// The actions "set_document_perm", "drop_document_perm", "catalog_permissions" and
// "recreate_document_permissions_for_user".
void RegisterDocumentPermissionActions();
void UnregisterDocumentPermissionActions();

}  // namespace zentra
