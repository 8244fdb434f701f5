#pragma once
// Small resource files written with TRes's own writers, shared by the storage tests and
// the fuzz corpus generator.

#include "storage/resources/res_stream.h"

#include <QByteArray>

namespace zentra::test {

// A form-like file: version 4, kind 10000, a few records of most kinds (no long string:
// only a loader that knows its tag can read one, so the dumper could not), a data-entry
// field (10003) holding a label (10017), and the end tag.
inline QByteArray sampleFormFile()
{
    TRes res;
    res.WriteVersionByte(4);
    res.WriteKindWord(10000);
    res.WriteString(1, QStringLiteral("CUSTOMERS"));
    res.WriteInt(2, 640);
    res.WriteLongint(3, 0x00FFEEDD);
    res.WriteByte(4, 1);
    res.WriteReal(5, {0x81, 0, 0, 0, 0, 0x40});  // 1.5
    res.WriteKindWord(10003);
    res.WriteString(1, QStringLiteral("Όνομα"));
    res.WriteInt(2, -12);
    res.WriteKindWord(10017);
    res.WriteString(1, QStringLiteral("label"));
    res.WriteEndTag();
    res.WriteEndTag();
    res.WriteByte(7, 0);
    res.WriteEndTag();
    return res.Memory();
}

}  // namespace zentra::test
