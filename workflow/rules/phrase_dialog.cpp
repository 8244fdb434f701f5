/*
 * Builds a dialog that shows each phrase as a row of labels and editable boxes, and reads the
 * entered words back per row. LayoutPhraseRow decides where each item goes; the constructor
 * creates the controls at those places by hand and tracks the right and bottom edges to size the
 * window.
 */
#include "workflow/rules/phrase_dialog.h"

#include "workflow/rules/phrase_insertion.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentra {

PhraseDialog::PhraseDialog(ScriptEngine& engine, const QStringList& phrases, int firstTop, int step, int x,
                           const QStringList& variables, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Fill in variable elements"));
    QFont labelFont = font();
    labelFont.setPointSize(9);
    const QFontMetrics metrics(labelFont);
    // Measured in the font the labels are given, so that the widths fit their text; 4 pixels are
    // added as slack.
    const auto measure = [&metrics](const QString& words) { return metrics.horizontalAdvance(words) + 4; };
    int right = 0;
    int bottom = 0;
    QWidget* previous = nullptr;
    for (int r = 0; r < phrases.size() && r < kMaxPhraseRows; ++r) {
        const int top = firstTop + r * step;
        QList<QComboBox*> boxes;
        for (const PhraseRowItem& item : LayoutPhraseRow(engine, phrases[r], top, x, measure)) {
            if (!item.box) {
                auto* label = new QLabel(item.text, this);
                label->setFont(labelFont);
                label->setGeometry(item.geometry.left(), item.geometry.top(), item.geometry.width(), 20);
                right = std::max(right, item.geometry.left() + item.geometry.width());
                continue;
            }
            auto* box = new QComboBox(this);
            box->setEditable(true);
            box->setObjectName(QStringLiteral("box%1_%2").arg(r).arg(item.number));
            // The item's own text goes in first and so is the initial value; the variables follow
            // as choices.
            box->addItem(item.text);
            box->addItems(variables);
            box->setGeometry(item.geometry.left(), item.geometry.top(), kPhraseBoxWidth, 24);
            // Chains the boxes across rows in reading order, with the button last.
            if (previous)
                setTabOrder(previous, box);
            previous = box;
            boxes.append(box);
            right = std::max(right, item.geometry.left() + kPhraseBoxWidth);
        }
        bottom = top + 30;
        // A row without boxes is appended too, so that row r of m_boxes stays phrase r.
        m_boxes.append(boxes);
    }
    m_accept = new QPushButton(QStringLiteral("Accept the expression"), this);
    m_accept->setDefault(true);
    // With a last row at top 60, bottom is 90, the button spans 100 to 128 and the window is 140
    // high.
    m_accept->setGeometry(x, bottom + 10, 200, 28);
    if (previous)
        setTabOrder(previous, m_accept);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    resize(std::max(right + 20, 420), bottom + 50);
}

QStringList PhraseDialog::Values(int row) const
{
    QStringList values;
    // A row out of range gives an empty list, as value() then returns a default one.
    for (const QComboBox* box : m_boxes.value(row))
        values << box->currentText();
    return values;
}

}  // namespace zentra
