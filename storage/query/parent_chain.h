#pragma once
// Walks up parent links that users write (a task's parent task, a step's parent step): a
// loop, never a recursion, that takes each key once and at most a bounded number of keys,
// so a circle or an endless chain in the rows ends the walk instead of the server.

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

// The most keys a walk up a tree takes: deeper than any tree a user draws.
inline constexpr int kMaxParentChain = 1000;

struct ParentChain {
    enum class End { Root, Circle, TooLong };
    QStringList keys;  // from the start up, nearest first
    End end = End::Root;
};

// The keys from `start` up to the root: a key that is its own parent, or whose parent is
// empty or "0". A key met again (or one of `seen`) ends the walk as a circle; the keys
// past `cap` are not taken. `parentOf` reads one key's parent.
ParentChain WalkParentChain(const QString& start, const std::function<QString(const QString& key)>& parentOf,
                            QSet<QString> seen = {}, int cap = kMaxParentChain);

}  // namespace zentra
