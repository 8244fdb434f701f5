#pragma once
// What the resource openers keep for one session context: the record of the files
// fetched (or found locally by a developer, or created) in this session, and the
// session's developer right. The record starts empty with every session and is never
// saved; it is kept on the session (core/context/state_slots.h) and used only by the thread that
// holds it.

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
// Drops the context's state: the next use starts empty.
void EndProjectSession(const TZThread& context);

}  // namespace zentra
