#pragma once
// The script built-ins that describe a data collection by mail:
//   dcol_start(subject) -> collection      dcol_additem(collection) -> item
//   dcol_set(collection, column, value pieces...)   "CONTACT_MAIL" sets OV_MAILADDRESS to
//       that address's key; OPN_COMMAND keeps its single quotes as double quotes.
//   dcol_setitem(item, column, value pieces...)     the same rule for OPN_COMMAND; an empty
//       FLD_VALUE is "*"; FLD_PROMPT and MN_DESCR are translated into the collection's language.
//   dcol_end(collection)                            the collection's contact, address and
//       command copied to its items (the command only where an item has none).
//   mail_checkdatacollector(collection, unused) -> DONE_FLAG ("1" once its reply was read).
// The value pieces (up to nine) are joined without separator. A column is a plain name of
// the table; every value is bound.

namespace zentra {

class ScriptEngine;

void RegisterDataCollectionCommands(ScriptEngine& engine);

}  // namespace zentra
