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

#include <QString>

namespace zentra {

struct TSessionIdentity;

// The statement that makes the temporary view of `table` for `user`; empty for a table
// without own rows, or a user without a key (whose rows are none, and the table stays
// refused).
QString OwnRowsViewStatement(const QString& table, const TSessionIdentity& user);

}  // namespace zentra
