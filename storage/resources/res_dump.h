#pragma once
// A readable listing of a resource file: the version byte, the kind word and the item
// tree (each record's tag, size and bytes, as hex and as code page 1253 text; each nested
// object's kind word and its items, indented). The records of a kind whose vocabulary
// the dumper knows (the application file, 30000) carry their setting's name. Used by
// "zentra-dev res-dump".

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentra {

struct ResDump {
    QStringList lines;  // the listing, as far as the file could be read
    QString error;      // why the file could not be read whole; empty when it could
};

// Why `bytes` are not a resource file (empty, ending before the version byte and the kind
// word, or a kind word below 10000); empty when the header holds.
QString ResourceHeaderError(const QByteArray& bytes);

// Reads only from `bytes`: nothing is ever written anywhere. A file whose header does not
// hold gives no lines, only the error.
ResDump DumpResource(const QByteArray& bytes);

}  // namespace zentra
