/*
 * Feeds the changes of all watched folders through one non-blocking inotify queue. Watch and
 * Unwatch add and remove folders, and Take drains the queue into FolderEvents that carry the watch
 * number they belong to. When the queue cannot be opened, m_fd stays negative, Watch returns -1
 * and Take returns nothing.
 */
#include "platform/base/folder_watch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentra {

FolderWatch::FolderWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWatch::Watch(const QString& folder)
{
    if (m_fd < 0)
        return -1;
    constexpr quint32 kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    return ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kChanges | IN_ONLYDIR);
}

void FolderWatch::Unwatch(int watch)
{
    // The kernel answers a removal with IN_IGNORED, so a later Take reports FolderGone for this
    // number too.
    if (m_fd >= 0 && watch >= 0)
        ::inotify_rm_watch(m_fd, watch);
}

std::vector<FolderEvent> FolderWatch::Take()
{
    std::vector<FolderEvent> events;
    if (m_fd < 0)
        return events;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return events;  // EAGAIN: the queue is empty
        // Records vary in length, as event.len counts the name with its null padding: a 16-byte
        // header with len 16 puts the next record 32 bytes on.
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += ssize_t(sizeof event) + event.len;
            if (event.mask & IN_Q_OVERFLOW)
                events.push_back({FolderEvent::Overflow, -1, {}});
            else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))
                events.push_back({FolderEvent::FolderGone, event.wd, {}});
            else if (event.len > 0 && (event.mask & (IN_CREATE | IN_MOVED_TO)))
                events.push_back({FolderEvent::Added, event.wd, QFile::decodeName(name)});
            else if (event.len > 0 && (event.mask & (IN_DELETE | IN_MOVED_FROM)))
                events.push_back({FolderEvent::Removed, event.wd, QFile::decodeName(name)});
        }
    }
}

}  // namespace zentra
