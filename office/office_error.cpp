#include "office/office_error.h"

namespace zentra::office {

void Fail(const QString& document, const QString& what)
{
    throw EOfficeError(QStringLiteral("%1: %2").arg(document, what));
}

}  // namespace zentra::office
