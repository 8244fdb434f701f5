#pragma once
// The reading pattern every loader of a resource file follows, so that a loader only
// names the tags it knows: after the object's kind word, items are read up to and
// including the object's end tag; records and nested objects the loader knows go to its
// handlers, the others are skipped (records by their size, objects whole).

#include <QtGlobal>

#include <functional>

namespace zentra {

class TRes;

// Objects read through ReadResObject nest at most this deep on one thread; deeper input
// raises EReadError, so a hostile file cannot exhaust the stack. (Skipping an unknown
// object does not recurse and has no limit.)
inline constexpr int kMaxResNesting = 128;

struct ResItemHandlers {
    // A record (tag 1 to 9999) and the size read for it. Read its value with the
    // primitive of its kind and return true; return false to have it skipped by size.
    std::function<bool(quint16 tag, qint32 size)> record;
    // A nested object (tag 10000 or more: its kind word). Read its items up to and
    // including its end tag (usually with ReadResObject) and return true; return false
    // to have it skipped whole.
    std::function<bool(quint16 kind)> object;
};

// Reads the items of the current object, from just after its kind word up to and
// including its end tag. Raises EReadError when the stream ends first.
void ReadResObject(TRes& res, const ResItemHandlers& handlers);

// Skips a record's value of `size` bytes (read as a short string when it has at most 256
// bytes and the level-5 trace is on, so the trace shows it as loaders always did; else
// passed over without decoding). A long-string record
// holds one byte less than its size says: only a loader that knows its tag reads it right.
void SkipResRecord(TRes& res, qint32 size);

// Skips a nested object whose kind word has just been read: its records by their sizes,
// the objects inside it likewise, up to and including its own end tag.
void SkipResObject(TRes& res);

}  // namespace zentra
