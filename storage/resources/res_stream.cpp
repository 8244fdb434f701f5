/*
 * Holds a resource file as one byte array with a position, and turns its bytes into typed values
 * and back. Typed reads take their bytes through take(), which checks the bound and moves the
 * position; the record writers end in Write(), which overwrites at the position and grows the
 * array when needed. OpenFile and CreateFile set FileName and Handle, and Close() consults both to
 * decide whether the array replaces the stored file. Version has to be set before ReadInt is
 * called, since it decides how many bytes that call consumes.
 */
#include "storage/resources/res_stream.h"

#include "core/config/resource_flags.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/folder_index.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/format/number_text.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtEndian>

#include <cstring>

namespace zentra {

namespace {

// Stored paths may use either separator.
bool underAgentsFolder(const QString& path)
{
    // With the separators unified one test serves both styles. It is case-sensitive and needs a
    // separator on each side: "C:\App\AGENTS\x" matches, "C:\App\AGENTS2\x" does not.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.contains(QLatin1String("/AGENTS/"));
}

}  // namespace

TRes::TRes() = default;

TRes::TRes(QByteArray bytes) : m_data(std::move(bytes)) {}

TRes::~TRes()
{
    try {
        Close();
    } catch (const std::exception& e) {
        // A destructor cannot raise: the failed write-back is logged instead, and the
        // stored file is still the one it was (the write was atomic).
        qWarning("%s", e.what());
        try {
            LogError(e);
        } catch (...) {  // the log itself cannot be written: the warning must do
        }
    } catch (...) {
        qWarning("Writing \"%s\" back failed", qUtf8Printable(FileName));
    }
}

std::unique_ptr<TRes> TRes::OpenFile(const QString& path)
{
    auto res = std::make_unique<TRes>();
    // Handle is still -1 while the file loads, so if this raises, the half-made stream is
    // destroyed without writing anything back.
    res->LoadFromFile(path);
    res->FileName = path;
    res->Handle = 1;
    res->Version = 2;
    return res;
}

std::unique_ptr<TRes> TRes::CreateFile(const QString& path)
{
    auto res = std::make_unique<TRes>();
    res->FileName = path;
    res->Version = 2;
    // Append keeps an existing file's bytes: only a real write-back replaces them.
    QFile file(ResolvePath(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The file is closed on the next line; from here on the number matters only for being
        // different from -1.
        res->Handle = file.handle();
        file.close();
        NoteEntryCreated(file.fileName());
    } else {
        res->Handle = -1;
    }
    return res;
}

// --- Memory stream ---

void TRes::SetPosition(qint64 position)
{
    m_position = qMax<qint64>(0, position);
}

void TRes::SetSize(qint64 size)
{
    size = qMax<qint64>(0, size);
    const qint64 old = m_data.size();
    m_data.resize(size);
    // QByteArray::resize leaves added bytes uninitialised, so growing from 3 to 5 must clear
    // offsets 3 and 4.
    if (size > old)
        std::memset(m_data.data() + old, 0, size_t(size - old));
    if (m_position > size)
        m_position = size;
}

qint64 TRes::Read(void* buffer, qint64 count)
{
    // The position may lie past the end; the difference is then negative and counts as nothing
    // available.
    const qint64 available = qMax<qint64>(0, m_data.size() - m_position);
    const qint64 n = qBound<qint64>(0, count, available);
    if (n > 0)
        std::memcpy(buffer, m_data.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

void TRes::ReadBuffer(void* buffer, qint64 count)
{
    if (count < 0)
        throw EReadError();
    if (count > 0)
        std::memcpy(buffer, take(count), size_t(count));
}

void TRes::Write(const void* buffer, qint64 count)
{
    if (count <= 0)
        return;
    // With size 4, position 6 and 3 bytes to write, the array grows to 9 and offsets 4 and 5
    // become zero.
    if (m_position + count > m_data.size())
        SetSize(m_position + count);
    std::memcpy(m_data.data() + m_position, buffer, size_t(count));
    m_position += count;
}

void TRes::LoadFromFile(const QString& path)
{
    QFile file(ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // Read into a local first, so a failed read leaves the current image and position as they
    // were.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    m_data = std::move(bytes);
    m_position = 0;
}

void TRes::SaveToFile(const QString& path) const
{
    QSaveFile file(ResolvePath(path));
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, file.errorString());
    // After a short write commit() is not reached, and QSaveFile discards its temporary file.
    if (file.write(m_data) != m_data.size() || !file.commit())
        throw EFCreateError(path, file.errorString());
    NoteEntryCreated(file.fileName());
}

// --- Trace ---

bool TRes::Tracing() const
{
    return LogLevel() == 5;
}

void TRes::trace(const QString& line) const
{
    LogTrace(line);
}

// --- Reading primitives ---

const uchar* TRes::take(qint64 count)
{
    // Checked before the position moves, so a refused read consumes nothing. The returned pointer
    // is good only until m_data next changes.
    if (count > m_data.size() - m_position)
        throw EReadError();
    const uchar* p = reinterpret_cast<const uchar*>(m_data.constData()) + m_position;
    m_position += count;
    return p;
}

qint32 TRes::ReadInt()
{
    // The 2-byte value is sign-extended: bytes FF FF give -1, not 65535.
    if (Version == 1)
        return qFromLittleEndian<qint16>(take(2));
    return qFromLittleEndian<qint32>(take(4));
}

qint32 TRes::ReadLongint()
{
    const qint32 value = qFromLittleEndian<qint32>(take(4));
    if (Tracing())
        trace(QStringLiteral("ReadLongint 4=%1").arg(value));
    return value;
}

quint8 TRes::ReadByte()
{
    const quint8 value = *take(1);
    if (Tracing())
        trace(QStringLiteral("ReadByte 1=%1").arg(value));
    return value;
}

quint16 TRes::ReadWord()
{
    const quint16 value = qFromLittleEndian<quint16>(take(2));
    if (Tracing())
        trace(QStringLiteral("ReadWord 2=%1").arg(value));
    return value;
}

double TRes::ReadReal()
{
    real48::Bytes b;
    std::memcpy(b.data(), take(qint64(b.size())), b.size());
    const double value = real48::decode(b);
    if (Tracing())
        trace(QStringLiteral("ReadReal 6=") + FloatToStr(value, AppFormatSettings()));
    return value;
}

QString TRes::ReadString(qint32 size)
{
    QString text;
    if (size > 0) {
        const uchar* record = take(size);
        // The length byte cannot reach beyond the record: size 4 with a length byte of 9 yields 3
        // characters.
        const int length = qMin<int>(record[0], size - 1);
        text = cp1253::decode(reinterpret_cast<const char*>(record) + 1, length);
    }
    if (Tracing())
        trace(QStringLiteral("ReadString %1=%2").arg(QString::number(size), text));
    return text;
}

QString TRes::ReadAnsiString(qint32 size)
{
    QString text;
    if (size > 1) {
        // Mirrors WriteAnsiString: "hello" is stored with size 6 but only 5 bytes follow, and
        // taking 6 would eat into the next tag.
        const qint64 length = qint64(size) - 1;
        text = cp1253::decode(reinterpret_cast<const char*>(take(length)), length);
    }
    if (Tracing())
        trace(QStringLiteral("ReadAnsiString %1=%2").arg(QString::number(size), text));
    return text;
}

quint8 TRes::ReadVersionByte()
{
    return *take(1);
}

quint16 TRes::ReadKindWord()
{
    return qFromLittleEndian<quint16>(take(2));
}

// --- Writers ---

void TRes::WriteTag(quint16 tag)
{
    uchar b[2];
    qToLittleEndian(tag, b);
    Write(b, 2);
}

void TRes::WriteVersionByte(quint8 version)
{
    Write(&version, 1);
}

void TRes::WriteHeader(quint16 tag, quint32 size)
{
    // Tag 3 with size 4 becomes the bytes 03 00 04 00 00 00.
    uchar b[6];
    qToLittleEndian(tag, b);
    qToLittleEndian(size, b + 2);
    Write(b, 6);
}

// The size is passed apart from the value because WriteAnsiString announces one byte more than it
// stores.
void TRes::writeRecord(quint16 tag, const QByteArray& value, quint32 size)
{
    WriteHeader(tag, size);
    Write(value.constData(), value.size());
}

void TRes::WriteInt(quint16 tag, qint32 value)
{
    WriteLongint(tag, value);
}

void TRes::WriteLongint(quint16 tag, qint32 value)
{
    uchar b[4];
    qToLittleEndian(value, b);
    WriteHeader(tag, 4);
    Write(b, 4);
}

void TRes::WriteByte(quint16 tag, quint8 value)
{
    WriteHeader(tag, 1);
    Write(&value, 1);
}

void TRes::WriteReal(quint16 tag, const real48::Bytes& value)
{
    WriteHeader(tag, 6);
    Write(value.data(), qint64(value.size()));
}

void TRes::WriteString(quint16 tag, const QString& text)
{
    QByteArray bytes = cp1253::encode(text);
    // Cut after encoding, because the length byte counts bytes. "abc" becomes 03 61 62 63 with a
    // record size of 4, and the largest record is 256 bytes.
    if (bytes.size() > 255)
        bytes.truncate(255);
    bytes.prepend(char(bytes.size()));
    writeRecord(tag, bytes, quint32(bytes.size()));
}

void TRes::WriteAnsiString(quint16 tag, const QString& text)
{
    // The size counts one byte more than follows; stored files depend on it.
    const QByteArray bytes = cp1253::encode(text);
    writeRecord(tag, bytes, quint32(bytes.size()) + 1);
}

// --- Write-back ---

bool TRes::writesBack() const
{
    // The order matters: a stream without a file is refused first, then the AGENTS folder allows
    // the write whatever the save permission says.
    if (m_closed || Handle == -1)
        return false;
    if (underAgentsFolder(FileName))
        return true;
    return ResourceSavePermitted();
}

void TRes::Close()
{
    if (m_closed)
        return;
    // Asked before m_closed is set, since writesBack() answers false for a closed stream. Setting
    // m_closed ahead of the save keeps the destructor from trying a failed write again, and the
    // guard resets the open handle even when SaveToFile raises.
    const bool write = writesBack();
    m_closed = true;
    const auto releaseHandle = qScopeGuard([] { NoteOpenResourceHandle(-1); });
    if (write)
        SaveToFile(FileName);
}

}  // namespace zentra
