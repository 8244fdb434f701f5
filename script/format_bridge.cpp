#include "script/format_bridge.h"

#include "script/script_error.h"

namespace zentra {

bool TryStrToFloatApp(const QString& text, double& value, const FormatSettings& fs) {
    return TryStrToFloat(text, value, fs);
}

double StrToFloatApp(const QString& text, double def, const FormatSettings& fs) {
    double v = def;
    return TryStrToFloat(text, v, fs) ? v : def;
}

qint64 StrToInt64Strict(const QString& text) {
    qint64 v = 0;
    if (!TryStrToInt64(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

double StrToDateApp(const QString& text, double def, const FormatSettings& fs) {
    double v = def;
    return TryStrToDate(text, v, fs) ? v : def;
}

double StrToTimeApp(const QString& text, double def, const FormatSettings& fs) {
    double v = def;
    return TryStrToTime(text, v, fs) ? v : def;
}

}  // namespace zentra
