#pragma once
// What the resource openers keep for one session context: the record of the files
// fetched (or found locally by a developer, or created) in this session, and the
// session's developer right. The record starts empty with every session and is never
// saved; it is used only by the thread that holds the context.
//
// The state is kept beside the session context, found by its address, until the context
// carries it itself; the session's end must call EndProjectSession so that a later
// context at the same address starts empty.

#include <QStringList>

namespace zentra {

class TZThread;

struct ProjectSession {
    // Pairs of a bare file name and a server address, in the order recorded.
    QStringList FetchedFiles;
    QStringList FetchedServers;
    int FetchedCount() const { return int(FetchedFiles.size()); }
    // The developer flag of the login: a developer's local copies are never replaced.
    bool Developer = false;
};

// The context's state, made empty on first use.
ProjectSession& ProjectSessionOf(const TZThread& context);
// Drops the context's state (the session ended).
void EndProjectSession(const TZThread& context);

}  // namespace zentra
