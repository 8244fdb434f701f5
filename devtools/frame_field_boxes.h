#pragma once
// The field boxes and caption edits both data-frame wizards show, one pair per column of
// the frame: named "field1".. and "caption1.." for the keys and tests that find them.

#include <QStringList>

#include <span>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace zentra {

// Makes the pairs in `grid` from `firstRow` down; choosing a field fills its caption with
// the field's text unless the developer typed one.
void AddFrameFieldBoxes(QWidget& owner, QGridLayout& grid, int firstRow, std::span<QComboBox*> boxes,
                        std::span<QLineEdit*> captions);

// Offers `items` in every box after an empty first entry, none chosen.
void FillFrameFieldBoxes(std::span<QComboBox* const> boxes, const QStringList& items);

}  // namespace zentra
