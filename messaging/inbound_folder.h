#pragma once
// A folder that outsiders may write (the drop folder of answers and what the server keeps
// in it), handled without ever following a link. The folder is opened once by the path
// the installation gave it; every folder and file the server uses inside it is then
// reached through that handle, and a link in the place of one is refused (O_NOFOLLOW), so
// whoever can write there cannot make the server read, write or move a file elsewhere:
// not plant a copy among the pages, not have a secret read into the log.

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentra {

class TInboundFolder {
public:
    TInboundFolder() = default;
    // The folder at `path`; not open when there is none.
    static TInboundFolder Open(const QString& path);
    ~TInboundFolder();
    TInboundFolder(TInboundFolder&& other) noexcept;
    TInboundFolder& operator=(TInboundFolder&& other) noexcept;
    TInboundFolder(const TInboundFolder&) = delete;
    TInboundFolder& operator=(const TInboundFolder&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The folder `name` inside, made first when `create`; not open when it is missing, is
    // a link or is no folder.
    TInboundFolder Sub(const QString& name, bool create) const;
    // Whether `name` is here at all (a link too) / is a file of its own (not a link).
    bool Holds(const QString& name) const;
    bool HoldsFile(const QString& name) const;
    // At most `maxBytes` + 1 bytes of the file, so that a longer one shows; none when it
    // cannot be opened or is no file of its own.
    std::optional<QByteArray> Read(const QString& name, qint64 maxBytes) const;
    // The file written whole: a new file (owner-only) renamed over the name, whatever was
    // there, a link included, replaced rather than followed. False on failure.
    bool Write(const QString& name, const QByteArray& bytes) const;
    // Moves the entry into `to` (the same folder may be given) under `newName`, which
    // must be free; false when it cannot.
    bool MoveTo(const QString& name, const TInboundFolder& to, const QString& newName) const;
    // The same under the first free name of "base", "base-1", "base-2", ... with `suffix`.
    bool MoveToFreeName(const QString& name, const TInboundFolder& to, const QString& base,
                        const QString& suffix) const;
    // Removes the entry itself (a link, never what it points to).
    bool Remove(const QString& name) const;

private:
    explicit TInboundFolder(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace zentra
