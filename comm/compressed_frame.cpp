#include "comm/compressed_frame.h"

#include "comm/command_codec.h"

#include <ucl/ucl.h>

#include <cstring>
#include <mutex>

namespace zentra {

namespace {

constexpr int kCompressionLevel = 10;  // UCL's highest

void ensureUclInitialised()
{
    static std::once_flag once;
    static int status = UCL_E_OK;
    std::call_once(once, [] { status = ucl_init(); });
    if (status != UCL_E_OK)
        throw Exception(QStringLiteral("The compression library failed to start (%1)").arg(status));
}

void putLittleEndian32(char* out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
}

quint32 getLittleEndian32(const char* in)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(in[i]);
    return value;
}

}  // namespace

QByteArray BuildCompressedFrame(const QByteArray& rest)
{
    ensureUclInitialised();
    const qsizetype restSize = rest.size();
    if (restSize > qsizetype(UCL_UINT_MAX) / 2)
        throw ECommandFormatError::unencodable(QStringLiteral("message too large to compress"));
    // The library's documented worst case (n + n/8 + 256) does not hold for long
    // incompressible inputs with unlimited match offsets, so the buffer has a wider margin
    // and offsets are capped: the output is the same for messages up to 128 KiB, stays
    // within the margin beyond, and compression time grows linearly with the size.
    const qsizetype capacity = restSize + restSize / 4 + 256;
    ucl_compress_config_t config;
    std::memset(&config, 0xff, sizeof config);  // every field -1: the library's default
    config.max_offset = 128 * 1024;
    QByteArray frame(4 + capacity, Qt::Uninitialized);
    ucl_uint compressedSize = ucl_uint(capacity);
    const int status = ucl_nrv2b_99_compress(reinterpret_cast<const ucl_bytep>(rest.constData()), ucl_uint(restSize),
                                             reinterpret_cast<ucl_bytep>(frame.data() + 4), &compressedSize, nullptr,
                                             kCompressionLevel, &config, nullptr);
    if (status != UCL_E_OK)
        throw ECommandFormatError::unencodable(QStringLiteral("compression failed (%1)").arg(status));
    if (qsizetype(compressedSize) < restSize) {
        putLittleEndian32(frame.data(), quint32(restSize));
        frame.resize(4 + qsizetype(compressedSize));
    } else {
        putLittleEndian32(frame.data(), 0);
        std::memcpy(frame.data() + 4, rest.constData(), size_t(restSize));
        frame.resize(4 + restSize);
    }
    return frame;
}

QByteArray OpenCompressedFrame(const char* frame, qsizetype size, qsizetype maxSize)
{
    if (size <= 3)
        return {};
    const quint32 expanded = getLittleEndian32(frame);
    if (expanded == 0)
        return QByteArray(frame + 4, size - 4);
    if (qsizetype(expanded) > maxSize)
        throw ECommandFormatError::malformed(
            QStringLiteral("compressed frame declares %1 bytes, more than the limit of %2").arg(expanded).arg(maxSize));
    ensureUclInitialised();
    QByteArray result(qsizetype(expanded), Qt::Uninitialized);
    ucl_uint outSize = expanded;
    const int status = ucl_nrv2b_decompress_safe_8(reinterpret_cast<const ucl_bytep>(frame + 4), ucl_uint(size - 4),
                                                   reinterpret_cast<ucl_bytep>(result.data()), &outSize, nullptr);
    if (status != UCL_E_OK)
        throw ECommandFormatError::malformed(QStringLiteral("compressed frame is corrupt (%1)").arg(status));
    if (outSize != expanded)
        throw ECommandFormatError::malformed(
            QStringLiteral("compressed frame expands to %1 bytes instead of %2").arg(outSize).arg(expanded));
    return result;
}

}  // namespace zentra
