#pragma once
// What a user who is no administrator reads of the private platform tables
// (ReadRule::OwnRows) by the statements he sends: his own rows. On SQLite each such table
// a statement names is shadowed, for that statement's request alone, by a temporary view
// of the same name that shows only his rows (temporary names come before the database's
// own), and the authorizer refuses any read of the table itself that does not come
// through that view.
//
//   OV_MAIL, OV_MAIL_ADDR   a mail he wrote or fetched for an account of his or of one of
//                           his positions, and its addresses
//   OV_CHAT, OV_CHAT_USER,  a chat he owns or takes part in (himself or one of his
//   OV_CHAT_ENTRY           positions), its participants and its lines
//   OV_CAL, OV_CAL_USER     a meeting he or one of his positions takes part in, and its
//                           participants
//   OV_POPUPINFO            a pop-up sent to him or to one of his positions

#include <QString>
#include <QStringList>

namespace zentra {

struct TSessionIdentity;

// The statements that make the temporary views for `user` of `table`: `rowsView`, the
// view of his rows, and the view named as the table that shows it; none for a table
// without own rows, or a user without a key (whose rows are none, and the table stays
// refused). The authorizer lets through what `rowsView` reads, and only that: its name is
// the server's own, with a random part (server_object_names.h), where a name like the
// table's could be any statement's common table expression.
QStringList OwnRowsViewStatements(const QString& table, const TSessionIdentity& user, const QString& rowsView);

}  // namespace zentra
