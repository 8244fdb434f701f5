#pragma once
// Flat-table files end with a CRC-32 of everything before it, so almost every mutation
// is refused at the checksum. Targets that read such files also try each input with its
// checksum made right, so that mutations reach the rows.

#include <QByteArray>

#include <zlib.h>

namespace zentra::fuzz {

inline QByteArray Sealed(QByteArray bytes)
{
    if (bytes.size() <= 4)
        return bytes;
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size() - 4));
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = char(crc >> (8 * i));
    return bytes;
}

}  // namespace zentra::fuzz
