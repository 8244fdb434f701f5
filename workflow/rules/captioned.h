#pragma once
// A control under its caption, as the rule tools' windows lay out their parts.

#include <QString>

class QWidget;

namespace zentra {

QWidget* Captioned(const QString& caption, QWidget* widget, QWidget* parent);

}  // namespace zentra
