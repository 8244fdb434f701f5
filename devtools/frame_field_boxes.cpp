/*
 * Builds pairs of a field box and a caption edit in a grid, storing their pointers in the caller's
 * spans, and refills the same boxes later, so the pairs have to be made before they are filled.
 */
#include "devtools/frame_field_boxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace zentra {

void AddFrameFieldBoxes(QWidget& owner, QGridLayout& grid, int firstRow, std::span<QComboBox*> boxes,
                        std::span<QLineEdit*> captions)
{
    // Stops at the shorter span; from row 2, the third pair is field3 and caption3 in row 4.
    for (size_t n = 0; n < boxes.size() && n < captions.size(); ++n) {
        QComboBox* box = boxes[n] = new QComboBox(&owner);
        box->setObjectName(QStringLiteral("field%1").arg(n + 1));
        QLineEdit* caption = captions[n] = new QLineEdit(&owner);
        caption->setObjectName(QStringLiteral("caption%1").arg(n + 1));
        grid.addWidget(box, firstRow + int(n), 0);
        grid.addWidget(caption, firstRow + int(n), 1);
        // A caption typed before is the developer's and stays.
        QObject::connect(box, &QComboBox::activated, caption, [box, caption] {
            if (caption->text().isEmpty())
                caption->setText(box->currentText());
        });
    }
}

void FillFrameFieldBoxes(std::span<QComboBox* const> boxes, const QStringList& items)
{
    for (QComboBox* box : boxes) {
        box->clear();
        box->addItem(QString());
        box->addItems(items);
        // A choice set by code does not emit activated, so refilling leaves the captions alone.
        box->setCurrentIndex(0);
    }
}

}  // namespace zentra
