// Property texts arrive from form files, scripts and the inspector: a colour, font, set,
// list or reference text of any shape is taken or refused with EPropertyError, and the
// control stays usable.
// Input: "<class>\n<property>\n<text>"; classes and properties are looked up by name.

#include "platform/base/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/object.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentra;
    static int argc = 1;
    static char arg0[] = "fuzz_property_text";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);

    const QString input = cp1253::decode(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList parts = input.split(QLatin1Char('\n'));
    if (parts.size() < 3)
        return 0;
    const TClassInfo* info = FindClass(parts[0]);
    if (!info)
        info = FindClass(u"TLabel");
    TForm form(nullptr);
    TComponent* component = info->Create(&form);
    if (!component)
        return 0;
    const QString text = parts.mid(2).join(QLatin1Char('\n'));
    try {
        SetPropTextByName(component, parts[1], text);
        (void)GetPropTextByName(component, parts[1]);
    } catch (const EPropertyError&) {
    }
    return 0;
}
