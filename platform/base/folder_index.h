#pragma once
// The case-insensitive lookup of a name in a folder without listing the folder each time.
// Stored paths name files in any letter case, and a name about to be created must still
// find a file that exists in another case; listing a folder of thousands of run states
// for every save made each save cost more the longer the server ran. Each folder is
// listed once and its entries kept by case-folded name. The kernel's watch of the folder
// (inotify) reports every entry made or removed since, by this process or any other, and
// the next lookup applies them: a folder being written all the time is never listed again.
// A change of the folder's stamp that no event came with (another computer's, on a shared
// folder) has it listed again. Without a watch (the user's limit of watches reached, or
// none in the kernel) the entries hold while the
// folder's change stamp (modification time and inode) stays the one seen at the listing;
// the writers of this process report their own changes (NoteEntryCreated,
// NoteEntryRemoved) so the folder is not listed again for them, and a listing taken in the
// same tick of the kernel's coarse clock (which stamps changes) as the folder's last change
// is taken again at the next lookup, as a later change in that tick leaves the stamp as it was.

#include <QString>
#include <QStringList>

#include <optional>

namespace zentra {

// The real name of the entry of `folder` that equals `name` ignoring case; empty when the
// folder has none (or cannot be read). The least by code point wins when several do.
QString FindEntryIgnoringCase(const QString& folder, const QString& name);
// The same for several names under one look at the folder's stamp, in their order (empty
// for each the folder lacks); none when the folder cannot be read.
std::optional<QStringList> FindEntriesIgnoringCase(const QString& folder, const QStringList& names);

// This process created (or replaced) the file at the real path `path`, or removed it.
void NoteEntryCreated(const QString& path);
void NoteEntryRemoved(const QString& path);

}  // namespace zentra
