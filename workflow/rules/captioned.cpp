/*
 * Stacks a new label above the given widget in a box without margins; the layout makes the widget
 * a child of that box, which belongs to the parent.
 */
#include "workflow/rules/captioned.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace zentra {

QWidget* Captioned(const QString& caption, QWidget* widget, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, box));
    layout->addWidget(widget);
    return box;
}

}  // namespace zentra
