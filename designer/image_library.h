#pragma once
// A user image library (.UI): a resource record stream listing images, each an identifier
// and a picture file name. Version byte 1, kind word 10000, per image a key record (tag 1)
// and a file record (tag 2), both short strings cut to 255 characters, then the end tag.

#include <QString>

#include <vector>

namespace zentra {
class TRes;
}

namespace zentra::design {

inline constexpr quint16 kImageLibraryKind = 10000;

struct UserImage {
    QString Key;       // "Image#"
    QString FileName;  // "File"
    bool operator==(const UserImage&) const = default;
};

struct UserImages {
    QString Name;  // the library's file name
    std::vector<UserImage> Items;
};

// Appends the whole library to an empty stream.
void WriteUserImages(TRes& res, const UserImages& library);
// Reads the stream from its start: the version byte and kind word (neither tested), then
// the records up to the end tag. Other records are skipped by their size and nested
// objects record by record. A file record before any key record fails with "Range check
// error"; a stream that ends early with the stream's read error.
std::vector<UserImage> ReadUserImages(TRes& res);

}  // namespace zentra::design
