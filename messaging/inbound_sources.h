#pragma once
// Where answers from outside arrive before the server reads them. The SMS gateway leaves
// received messages as lines of a text file; the response files ("*.zen") wait in a
// drop folder that outside parties fill (in place of a remote FTP folder). Both are
// interfaces, so that tests hand the server messages of their own and another transport
// can take the local folder's place.
//
// Whatever comes from outside is untrusted: names are plain "*.zen" names confined to the
// drop folder, sizes are bounded, and a file the server cannot use is set aside into the
// folder's "rejected" subfolder, never read again and never lost. Whoever fills the
// folders may put links in the place of what the server keeps there; none is followed
// (messaging/inbound_folder.h).

#include "messaging/inbound_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zentra {

// The most bytes one SMS drop file or one response file may hold; a longer one is set
// aside unread.
inline constexpr qint64 kMaxInboundFileBytes = 256 * 1024;
// The most response files one poll reads; the rest wait, in name order, for the next.
inline constexpr int kMaxResponseFilesPerPoll = 100;

// Received SMS messages, one text line each (tab-separated fields).
class InboundSmsSource {
public:
    virtual ~InboundSmsSource() = default;
    // The lines received and not yet acknowledged, in the order they arrived. Raises when
    // the messages are there but cannot be read.
    virtual QStringList Receive() = 0;
    // The lines last received are done with: they are not received again.
    virtual void Acknowledge() = 0;
};

// The gateway's file "_inbound_smses.txt" in a folder. Receiving takes the file over
// (renamed to "INBOUND/_inbound_smses.taken", so the gateway starts a new one for what
// arrives meanwhile); acknowledging archives it under "INBOUND" with the time of day.
// A taken file that was never acknowledged (the server stopped half-way) is received
// again first. No file: no messages.
class SmsDropFile final : public InboundSmsSource {
public:
    explicit SmsDropFile(QString folder) : m_folder(std::move(folder)) {}
    QStringList Receive() override;
    void Acknowledge() override;

private:
    TInboundFolder inboundFolder(bool create) const;
    QString m_folder;
};

// A folder of response files as a remote FTP folder would offer them.
class ResponseFileStore {
public:
    virtual ~ResponseFileStore() = default;
    // At most `limit` names matching "*.zen", in name order. Raises when the folder
    // cannot be listed.
    virtual QStringList List(int limit) = 0;
    // The file's bytes; none when it cannot be opened. `tooLarge` is set for a file
    // longer than `maxBytes`, which is not read.
    virtual std::optional<QByteArray> Read(const QString& name, qint64 maxBytes, bool& tooLarge) = 0;
    // False when the file could not be removed.
    virtual bool Remove(const QString& name) = 0;
    // Moves the file out of the listing, kept for a person to look at; false when it
    // could not be moved.
    virtual bool SetAside(const QString& name) = 0;
};

// A local drop folder. Names that are not plain "*.zen" names of a file of its own inside
// the folder (a link included) are never listed.
class LocalResponseFolder final : public ResponseFileStore {
public:
    explicit LocalResponseFolder(QString folder) : m_folder(std::move(folder)) {}
    QStringList List(int limit) override;
    std::optional<QByteArray> Read(const QString& name, qint64 maxBytes, bool& tooLarge) override;
    bool Remove(const QString& name) override;
    bool SetAside(const QString& name) override;

private:
    TInboundFolder folder() const;
    QString m_folder;
};

// A plain response-file name: no folder part, ends in ".zen" (any letter case), at most
// 200 characters, printable.
bool IsResponseFileName(const QString& name);

}  // namespace zentra
