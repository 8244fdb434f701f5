#pragma once
// Cabinet files (.CAB, MSZIP) written and read in this process with libgcab; every call's
// result is checked and a failure raises ECabinetError naming the cabinet. Names inside a
// cabinet are plain file names: a cabinet that holds any other name (a folder, "..", an
// empty name) is refused whole before a single file of it is written.

#include "platform/base/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class ECabinetError : public Exception {
public:
    using Exception::Exception;
};

// One file to pack: its name inside the cabinet and the file it is read from.
struct CabinetSource {
    QString name;
    QString path;
};

// Writes the cabinet (replaced as a whole: a failure leaves the old file).
void WriteCabinet(const QString& cabinetPath, const std::vector<CabinetSource>& files);

// The names held by the cabinet, in its order.
QStringList CabinetFileNames(const QByteArray& cabinet);

// Unpacks every file into `folder` (which must exist) and returns their names. The names
// are all checked before anything is written.
QStringList ExtractCabinet(const QByteArray& cabinet, const QString& folder);

}  // namespace zentra
