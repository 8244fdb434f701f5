/*
 * Turns an image library into tagged records on a resource stream and reads such records back into
 * a list. Both directions rely on record order: a key record opens an image and a file record
 * fills the latest one, so writer and reader must change together.
 */
#include "designer/image_library.h"

#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"

namespace zentra::design {

namespace {

// A nested object's items up to its own end tag, each with its size and value.
void skipObject(TRes& res)
{
    for (quint16 tag = res.ReadWord(); tag != 0; tag = res.ReadWord()) {
        if (tag >= 10000) {
            // Tags from 10000 up have no size after them, so a nested object can only be passed by
            // walking to its zero tag, one recursion per level.
            skipObject(res);
            continue;
        }
        const qint32 size = res.ReadLongint();
        if (size > 0)
            res.SetPosition(res.Position() + size);
        if (res.Position() > res.Size())
            throw EReadError(QStringLiteral("Stream read error"));
    }
}

}  // namespace

void WriteUserImages(TRes& res, const UserImages& library)
{
    res.WriteVersionByte(1);
    res.WriteKindWord(kImageLibraryKind);
    for (const UserImage& image : library.Items) {
        res.WriteString(1, image.Key);
        res.WriteString(2, image.FileName);
    }
    res.WriteEndTag();
}

std::vector<UserImage> ReadUserImages(TRes& res)
{
    std::vector<UserImage> images;
    res.SetPosition(0);
    res.ReadVersionByte();
    res.ReadKindWord();
    for (quint16 tag = res.ReadWord(); tag != 0; tag = res.ReadWord()) {
        if (tag >= 10000) {
            skipObject(res);
            continue;
        }
        const qint32 size = res.ReadLongint();
        if (tag == 1) {
            images.push_back({res.ReadString(size), {}});
        } else if (tag == 2) {
            if (images.empty())
                throw Exception(QStringLiteral("Range check error"));
            images.back().FileName = res.ReadString(size);
        } else {
            // A negative size counts as zero, so the position never moves back onto records
            // already read.
            res.SetPosition(res.Position() + qMax(size, 0));
            if (res.Position() > res.Size())
                throw EReadError(QStringLiteral("Stream read error"));
        }
    }
    return images;
}

}  // namespace zentra::design
