#pragma once
// The compressed frame of a "standard1" message: a 32-bit little-endian length N followed
// by the NRV2B stream (UCL, 8-bit bit buffer) that expands to N bytes, or N = 0 followed
// by the bytes unchanged when compression would not make them shorter, or when samples of
// a large message show that it hardly compresses. Any NRV2B stream opens, whatever
// compression level made it.

#include <QByteArray>

#include <limits>

namespace zentra {

// How this side compresses: every NRV2B stream opens with the same decompressor, whatever
// level and match offsets made it, so these are the sender's choice alone. Level 4 with
// matches at most 8 KiB back compresses the texts of replies and requests within a few
// percent of the strongest setting (level 10, 128 KiB) in a fifth of the time.
inline constexpr int kFrameCompressionLevel = 4;
inline constexpr unsigned kFrameMaxMatchOffset = 8 * 1024;

// From which size of its rest a frame is compressed; a shorter rest is stored. A sender
// stores what its receiver would get sooner unexpanded (reply_compression.h).
inline constexpr qsizetype kCompressEveryFrame = 0;
inline constexpr qsizetype kCompressNoFrame = std::numeric_limits<qsizetype>::max();

// Builds the frame of `rest`. Raises ECommandFormatError when the compressor fails.
QByteArray BuildCompressedFrame(const QByteArray& rest);
// The same frame of `size` bytes at `rest`, appended to `out`: a large message is
// compressed straight into the buffer it leaves in, with no copy of its rest. A rest
// shorter than `compressFrom` is stored.
void AppendCompressedFrame(QByteArray& out, const char* rest, qsizetype size,
                           qsizetype compressFrom = kCompressEveryFrame);

// Opens a frame. A frame of 3 bytes or fewer opens to nothing. Raises ECommandFormatError
// when the declared length exceeds `maxSize` or the stream does not expand to exactly N
// bytes, so the wire can never make the receiver allocate more than `maxSize`.
QByteArray OpenCompressedFrame(const char* frame, qsizetype size, qsizetype maxSize);
// The same, the opened bytes appended to `out`.
void AppendOpenedFrame(QByteArray& out, const char* frame, qsizetype size, qsizetype maxSize);

}  // namespace zentra
