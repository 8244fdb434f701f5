/*
 * Builds the class info of the three base classes once, on first request, naming the framework
 * class each derives from and registering no properties.
 */
#include "forms/zcontrols.h"

namespace zentra {

const TClassInfo* TZForm::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TZForm, TForm>("TZForm", [](PropBuilder<TZForm>&) {});
    return info;
}

const TClassInfo* TZPanel::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TZPanel, TPanel>("TZPanel", [](PropBuilder<TZPanel>&) {});
    return info;
}

const TClassInfo* TZScrollBar::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TZScrollBar, TScrollBar>("TZScrollBar", [](PropBuilder<TZScrollBar>&) {});
    return info;
}

}  // namespace zentra
