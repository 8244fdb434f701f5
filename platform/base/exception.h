#pragma once
// The system's exceptions. Routines raise them; the boundary of a user action, a script
// line, a command or a server event catches them, logs them with their call stack and
// turns them into a message or an "error" reply.

#include <QByteArray>
#include <QString>

#include <array>
#include <exception>

namespace zentra {

class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // Return addresses captured where the exception was made, innermost first.
    // Symbolised only when the exception is logged (see stack_trace.h).
    const void* const* stackFrames() const { return m_frames.data(); }
    int stackDepth() const { return m_depth; }

private:
    QString m_message;
    QByteArray m_utf8;
    std::array<void*, 48> m_frames{};
    int m_depth = 0;
};

// Reading past the end of a stream or a malformed stream.
class EReadError : public Exception {
public:
    EReadError() : Exception(QStringLiteral("Stream read error")) {}
    explicit EReadError(QString message) : Exception(std::move(message)) {}
};

// A file could not be created for writing: "Cannot create file "%s". %s".
class EFCreateError : public Exception {
public:
    EFCreateError(const QString& path, const QString& reason)
        : Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason))
    {}
};

// An input/output error on a file the caller asked to read or write.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// An operating-system call failed; the message carries the system's text.
class EOSError : public Exception {
public:
    using Exception::Exception;
    // From errno: "System Error.  Code: N.\n<text>".
    static EOSError fromErrno(int code);
};

// The registry store refused a read or a write.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace zentra
