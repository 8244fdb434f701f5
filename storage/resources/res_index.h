#pragma once
// The flat property index of a form or schema file: read without building the form or
// the schema model, the file becomes a list of entries in file order, each with a dotted
// property name ("form.dpanel.dlist.captions", "database.table.name"), its value as
// text, its type, an element number and the tag it was read from. The entries are the
// columns Count, Names, Values, Types, Elements and Tags of the TRes itself. The index
// only reads: it never changes the file.
//
// Every item of an indexed object gets exactly one entry: each record, each nested
// object (named by the class that reads it, type "object"), each end tag (tag 0,
// unnamed). Records the vocabulary does not name get an unnamed entry and are skipped
// by their size; nested objects not recognised where they stand get one unnamed entry
// and are skipped whole.

#include <QString>

namespace zentra {

class TRes;

// A schema file is indexed into at most this many entries; the next one raises
// "Range check error" (Count then stands one above it).
inline constexpr int kSchemaIndexCapacity = 100000;

// Empties the index, reads the version byte and the kind word at the stream's position
// and indexes the rest: kind 10000 as a form, kind 10010 as a schema file; any other kind
// leaves the index empty. The version byte is not taken into Version, so integers are
// read as the opener left them (4 bytes). A file that ends early raises EReadError; the
// entries read so far stay.
void BuildPropertyIndex(TRes& res);

// The value of the n-th entry (0-based, in file order) whose name equals `name` exactly,
// letter case included; empty when there are fewer than n + 1 such entries.
QString GetIndexValue(const TRes& res, const QString& name, int n);

// The same entry's value as an integer; -1 when the entry is missing or its value is no
// integer. An integer outside the signed 32-bit range raises "Range check error".
qint32 GetIndexInt(const TRes& res, const QString& name, int n);

// Replaces the value of the first entry named `name`, in memory only; nothing when none.
void SetIndexValue(TRes& res, const QString& name, const QString& value);

}  // namespace zentra
