#pragma once
// The case-insensitive lookup of a name in a folder without listing the folder each time.
// Stored paths name files in any letter case, and a name about to be created must still
// find a file that exists in another case; listing a folder of thousands of run states
// for every save made each save cost more the longer the server ran. Each folder is
// listed once and its entries kept by case-folded name while the folder's change stamp
// (modification time and inode) stays the one seen at the listing. Creating or removing
// a file changes that stamp, so the writers of this process report their own changes
// (NoteEntryCreated, NoteEntryRemoved) and the folder is not listed again for them.
// Another process's change, found by the stamp, makes the next lookup list again; one
// made in the instant between our own change and its note goes unseen until the folder
// changes again, the same window a listing followed by a creation always had. A listing
// taken in the same tick of the kernel's coarse clock (which stamps changes) as the
// folder's last change is not trusted, as a later change in that tick leaves the stamp
// unchanged: the next lookup lists again. One taken after that tick holds while the stamp
// does, however often this process itself then writes the folder.

#include <QString>
#include <QStringList>

#include <optional>

namespace zentra {

// The real name of the entry of `folder` that equals `name` ignoring case; empty when the
// folder has none (or cannot be read). The first of the listing wins when several do.
QString FindEntryIgnoringCase(const QString& folder, const QString& name);
// The same for several names under one look at the folder's stamp, in their order (empty
// for each the folder lacks); none when the folder cannot be read.
std::optional<QStringList> FindEntriesIgnoringCase(const QString& folder, const QStringList& names);

// This process created (or replaced) the file at the real path `path`, or removed it.
void NoteEntryCreated(const QString& path);
void NoteEntryRemoved(const QString& path);

}  // namespace zentra
