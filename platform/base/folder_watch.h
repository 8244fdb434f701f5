#pragma once
// The entries created in and removed from watched folders, by this process or any other,
// in the order they happened (the kernel's inotify queue). The folder index applies them
// to the entries it keeps instead of listing a changed folder again.

#include <QString>

#include <vector>

namespace zentra {

struct FolderEvent {
    enum Kind {
        Added,       // created, linked or moved in
        Removed,     // removed or moved out
        FolderGone,  // the folder itself was removed, moved or unmounted: its watch has ended
        Overflow,    // the queue overflowed: events were lost for every watch
    };
    Kind kind;
    int watch = -1;
    QString name;
};

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The watch of `folder`, or -1 when the kernel gives none (no inotify, or the user's
    // limit of watches reached). One folder reached by two paths has one watch.
    int Watch(const QString& folder);
    void Unwatch(int watch);
    // The events queued since the last call; never waits.
    std::vector<FolderEvent> Take();

private:
    int m_fd = -1;
};

}  // namespace zentra
