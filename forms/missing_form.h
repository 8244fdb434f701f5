#pragma once
// The offer an open makes when the form file it asks for is missing: the developers' tools
// register it (they generate forms from tables and queries); without one the open says the
// file is missing.

#include <QString>

#include <functional>

namespace zentra {

class FormRuntime;
class TZThread;

// The runtime that opens, the open's mode word, the file's name and, for a record form, its
// table (the open's "WORK.<table>"); true when the file is there now.
using MissingFormOffer = std::function<bool(FormRuntime& runtime, const QString& modeWord, const QString& resourceName,
                                            const QString& table, TZThread* session)>;

// One per program: a new registration replaces the last; an empty one removes it.
void SetMissingFormOffer(MissingFormOffer offer);
bool OfferMissingForm(FormRuntime& runtime, const QString& modeWord, const QString& resourceName, const QString& table,
                      TZThread* session);

}  // namespace zentra
