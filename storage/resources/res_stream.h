#pragma once
// TRes: the resource record stream in which every resource file (forms, menus, run
// states, image libraries, the application file, the schema) is kept. The whole file
// lives in memory; loaders move through it with the typed reading primitives, savers
// append records with the record writers, and the stream writes its image back to its
// file when it is closed or destroyed (see Close()).
//
// Layout: a version byte, then one object: its kind word (uint16, 10000 or more) and
// its items. Each item opens with a uint16 tag: 0 ends the object; 1 to 9999 is a record
// (uint32 size, then the value); 10000 or more is a nested object (its items follow at
// once, no size). Integers are little-endian, texts are code page 1253 bytes.

#include "platform/base/real48.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class TRes {
public:
    // An empty stream that belongs to no file (Handle -1): never written back.
    TRes();
    // A stream over bytes already in memory (Handle -1): for tools that only read.
    explicit TRes(QByteArray bytes);
    // Writes the stream back when the rules of Close() say so; never throws. A failed
    // write is logged as an exception entry of the application's daily log (and becomes
    // its last error); the stored file stays as it was.
    ~TRes();
    TRes(const TRes&) = delete;
    TRes& operator=(const TRes&) = delete;

    // Reads the file at `path` whole (Handle 1, Version 2). Raises EInOutError when the
    // file cannot be read.
    static std::unique_ptr<TRes> OpenFile(const QString& path);
    // An empty stream that will replace the file at `path` when written back (Version 2).
    // The file is created when missing, but an existing file is not truncated: it keeps
    // its bytes until the stream is really written, so a stream that is never written
    // back (no save permission) loses nothing. Handle is the creation's file handle
    // (already closed), or -1 when the file cannot be created or written.
    static std::unique_ptr<TRes> CreateFile(const QString& path);

    // --- Memory stream ---
    qint64 Position() const { return m_position; }
    void SetPosition(qint64 position);  // may point past the end; reads there fail
    qint64 Size() const { return m_data.size(); }
    void SetSize(qint64 size);  // zero-fills when growing
    const QByteArray& Memory() const { return m_data; }
    // Copies up to `count` bytes from the position on; returns how many were copied.
    qint64 Read(void* buffer, qint64 count);
    // Reads exactly `count` bytes or raises EReadError (and then consumes nothing).
    void ReadBuffer(void* buffer, qint64 count);
    // Writes at the position (zero-filling a gap), growing the stream as needed.
    void Write(const void* buffer, qint64 count);
    // Replaces the memory image with the file's bytes, position 0. Raises EInOutError.
    void LoadFromFile(const QString& path);
    // Writes the whole image to `path` through a temporary file and a rename, so a
    // failure leaves the old file as it was. Raises EFCreateError.
    void SaveToFile(const QString& path) const;

    // --- Reading primitives: each reads at the position and advances it ---
    // While the application's debug log is at 5, each of them but ReadInt writes a trace
    // line "<name> <bytes>=<value>" ("ReadWord 2=10003").
    qint32 ReadInt();      // 4 bytes; 2 bytes (signed) when Version is 1
    qint32 ReadLongint();  // 4 bytes; also every record's size
    quint8 ReadByte();
    quint16 ReadWord();  // every tag
    double ReadReal();   // a 6-byte real
    // A short-string record of `size` bytes: a length byte n, then n characters. It
    // always consumes exactly `size` bytes (none when size <= 0); a malformed record
    // (size over 256, or n over size - 1) yields at most the size - 1 characters it
    // holds and drops whatever follows them inside the record.
    QString ReadString(qint32 size);
    // A long-string record: size - 1 characters (none when size <= 1).
    QString ReadAnsiString(qint32 size);
    // Raw reads of a file's header: no trace.
    quint8 ReadVersionByte();
    quint16 ReadKindWord();

    // --- Record writers: each appends a header (tag, size) and the value ---
    void WriteHeader(quint16 tag, quint32 size);
    void WriteInt(quint16 tag, qint32 value);  // always 4 bytes
    void WriteLongint(quint16 tag, qint32 value);
    void WriteByte(quint16 tag, quint8 value);
    void WriteReal(quint16 tag, const real48::Bytes& value);
    void WriteString(quint16 tag, const QString& text);  // cut to 255 characters
    void WriteAnsiString(quint16 tag, const QString& text);
    // Raw writers: the version byte, a kind word (the top object's, or a nested object's
    // tag), any tag, and the end tag (0).
    void WriteVersionByte(quint8 version);
    void WriteKindWord(quint16 kind) { WriteTag(kind); }
    void WriteTag(quint16 tag);
    void WriteEndTag() { WriteTag(0); }

    // Whether the reading primitives write their trace lines (the debug log at 5).
    bool Tracing() const;

    // Ends the stream's life. When Handle is not -1 and FileName lies under an "AGENTS"
    // folder ("\AGENTS\" or "/AGENTS/") or the application's resource save permission is
    // set, writes the memory image to FileName (raising EFCreateError on failure, the
    // file untouched); in either case sets the application's open resource handle back
    // to -1. It runs once: called again, or by the destructor afterwards, it does nothing.
    void Close();

    // --- Fields ---
    qint32 Handle = -1;  // 1: read or created empty; creation handle; -1: never written
    qint32 Version = 2;  // 1 makes ReadInt read 2-byte integers
    QString FileName;    // the file the stream was read from and is written back to
    // Columns of the flat property index of form and schema files.
    qint32 Count = 0;
    QStringList Names;
    QStringList Values;
    QStringList Types;
    QList<qint32> Elements;
    QList<qint32> Tags;

private:
    bool writesBack() const;
    // The next `count` bytes, consumed; raises EReadError (consuming nothing) when the
    // stream holds fewer.
    const uchar* take(qint64 count);
    void trace(const QString& line) const;
    void writeRecord(quint16 tag, const QByteArray& value, quint32 size);

    QByteArray m_data;
    qint64 m_position = 0;
    bool m_closed = false;
};

}  // namespace zentra
