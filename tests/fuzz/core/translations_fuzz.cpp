// Translation files (<language>.LNG, "key=text" lines in code page 1253) and the format
// texts they carry: any bytes read as lines, and each line's text, and the whole input,
// formatted as a template with text arguments. A template that does not fit raises
// EConvertError; one that fits writes no more than its format and arguments bring plus
// one placeholder's widest padding.

#include "core/config/translations.h"
#include "core/config/translations_format.h"
#include "platform/format/convert_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

void format(const QString& text)
{
    static const QStringList args{QStringLiteral("one"), QString(), QStringLiteral("τρία"), QString(300, u'x')};
    qsizetype bound = text.size() + (1 << 20);
    for (const QString& arg : args)
        bound += arg.size();
    try {
        if (FormatTextArgs(text, args).size() > bound)
            __builtin_trap();
    } catch (const EConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/GREEK.LNG");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const QList<QPair<QString, QString>> lines = ReadLngFile(path);
    for (const auto& [key, text] : lines)
        format(text);
    format(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
