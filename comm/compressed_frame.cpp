#include "comm/compressed_frame.h"

#include "comm/command_codec.h"

#include <ucl/ucl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace zentra {

namespace {

// Bytes that hardly compress (a photo, an archive, a PDF inside a file transfer) are
// stored as they are. Whether a large rest compresses is judged from samples spread over
// it, so that tens of megabytes of such bytes are never run through the compressor.
constexpr qsizetype kSampledFrom = 256 * 1024;
constexpr qsizetype kSampleSize = 16 * 1024;
constexpr int kSamples = 8;

// The compressor allocates its work memory at every call (six blocks, 860 KB) and frees it
// at the end; given back to the system and faulted in again each time, that memory cost
// seven times the compression of a page of rows. Each thread keeps the blocks for its next
// call.
constexpr std::size_t kKeptBlocks = 8;

struct KeptWorkMemory {
    struct Block {
        void* memory;
        ucl_uint size;
        bool inUse;
    };
    std::vector<Block> blocks;
    ~KeptWorkMemory()
    {
        for (const Block& block : blocks)
            std::free(block.memory);
    }
};

thread_local KeptWorkMemory t_workMemory;

ucl_voidp keptMalloc(ucl_uint size)
{
    for (KeptWorkMemory::Block& block : t_workMemory.blocks)
        if (!block.inUse && block.size >= size) {
            block.inUse = true;
            return block.memory;
        }
    void* memory = std::malloc(size ? size : 1);
    if (memory && t_workMemory.blocks.size() < kKeptBlocks)
        t_workMemory.blocks.push_back({memory, size, true});
    return memory;
}

void keptFree(ucl_voidp memory)
{
    for (KeptWorkMemory::Block& block : t_workMemory.blocks)
        if (block.memory == memory) {
            block.inUse = false;
            return;
        }
    std::free(memory);
}

void ensureUclInitialised()
{
    static std::once_flag once;
    static int status = UCL_E_OK;
    std::call_once(once, [] {
        status = ucl_init();
        ucl_set_malloc_hooks(keptMalloc, keptFree);
    });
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

namespace {

// Compresses `size` bytes into `out` (room for size + size / 4 + 256 bytes); returns the
// compressed size.
ucl_uint compress(const char* data, qsizetype size, char* out)
{
    // The library's documented worst case (n + n/8 + 256) does not hold for long
    // incompressible inputs with unlimited match offsets, so the buffer has a wider margin
    // and offsets are capped, which also keeps compression time linear in the size.
    ucl_compress_config_t config;
    std::memset(&config, 0xff, sizeof config);  // every field -1: the library's default
    config.max_offset = kFrameMaxMatchOffset;
    ucl_uint compressedSize = ucl_uint(size + size / 4 + 256);
    const int status =
        ucl_nrv2b_99_compress(reinterpret_cast<const ucl_bytep>(data), ucl_uint(size), reinterpret_cast<ucl_bytep>(out),
                              &compressedSize, nullptr, kFrameCompressionLevel, &config, nullptr);
    if (status != UCL_E_OK)
        throw ECommandFormatError::unencodable(QStringLiteral("compression failed (%1)").arg(status));
    return compressedSize;
}

// Whether samples of a large rest shrink by at least a sixteenth when compressed.
bool worthCompressing(const char* rest, qsizetype size)
{
    if (size < kSampledFrom)
        return true;
    QByteArray out(kSampleSize + kSampleSize / 4 + 256, Qt::Uninitialized);
    const qsizetype step = (size - kSampleSize) / (kSamples - 1);
    qint64 compressed = 0;
    for (int i = 0; i < kSamples; ++i)
        compressed += compress(rest + i * step, kSampleSize, out.data());
    return compressed < qint64(kSamples) * kSampleSize * 15 / 16;
}

void appendStoredFrame(QByteArray& out, qsizetype at, const char* rest, qsizetype size)
{
    out.resize(at + 4 + size);
    putLittleEndian32(out.data() + at, 0);
    std::memcpy(out.data() + at + 4, rest, size_t(size));
}

}  // namespace

void AppendCompressedFrame(QByteArray& out, const char* rest, qsizetype size, qsizetype compressFrom)
{
    const qsizetype at = out.size();
    if (size < compressFrom)
        return appendStoredFrame(out, at, rest, size);
    ensureUclInitialised();
    if (size > qsizetype(UCL_UINT_MAX) / 2)
        throw ECommandFormatError::unencodable(QStringLiteral("message too large to compress"));
    if (!worthCompressing(rest, size))
        return appendStoredFrame(out, at, rest, size);
    out.resize(at + 4 + size + size / 4 + 256);
    const ucl_uint compressedSize = compress(rest, size, out.data() + at + 4);
    if (qsizetype(compressedSize) >= size)
        return appendStoredFrame(out, at, rest, size);
    putLittleEndian32(out.data() + at, quint32(size));
    out.resize(at + 4 + qsizetype(compressedSize));
}

QByteArray BuildCompressedFrame(const QByteArray& rest)
{
    QByteArray frame;
    AppendCompressedFrame(frame, rest.constData(), rest.size());
    return frame;
}

void AppendOpenedFrame(QByteArray& out, const char* frame, qsizetype size, qsizetype maxSize)
{
    if (size <= 3)
        return;
    const quint32 expanded = getLittleEndian32(frame);
    if (expanded == 0) {
        out.append(frame + 4, size - 4);
        return;
    }
    if (qsizetype(expanded) > maxSize)
        throw ECommandFormatError::malformed(
            QStringLiteral("compressed frame declares %1 bytes, more than the limit of %2").arg(expanded).arg(maxSize));
    ensureUclInitialised();
    const qsizetype at = out.size();
    out.resize(at + qsizetype(expanded));
    ucl_uint outSize = expanded;
    const int status = ucl_nrv2b_decompress_safe_8(reinterpret_cast<const ucl_bytep>(frame + 4), ucl_uint(size - 4),
                                                   reinterpret_cast<ucl_bytep>(out.data() + at), &outSize, nullptr);
    if (status != UCL_E_OK || outSize != expanded) {
        out.truncate(at);
        if (status != UCL_E_OK)
            throw ECommandFormatError::malformed(QStringLiteral("compressed frame is corrupt (%1)").arg(status));
        throw ECommandFormatError::malformed(
            QStringLiteral("compressed frame expands to %1 bytes instead of %2").arg(outSize).arg(expanded));
    }
}

QByteArray OpenCompressedFrame(const char* frame, qsizetype size, qsizetype maxSize)
{
    QByteArray result;
    AppendOpenedFrame(result, frame, size, maxSize);
    return result;
}

}  // namespace zentra
