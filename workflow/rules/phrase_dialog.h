#pragma once
// "Fill in variable elements": the dialog a double click on a phrase opens, one row per
// phrase (the phrase's words as labels, an editable box per placeholder whose list offers
// the rule's variables), with the single button "Accept the expression".

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace zentra {

class ScriptEngine;

class PhraseDialog : public QDialog {
public:
    // One row per phrase; row r at top `firstTop` + r × `step`, laid out from `x`. Each box
    // starts with its placeholder's name and offers `variables` below it.
    PhraseDialog(ScriptEngine& engine, const QStringList& phrases, int firstTop, int step, int x,
                 const QStringList& variables = {}, QWidget* parent = nullptr);

    // The boxes of row r in order, and the texts typed into them.
    const QList<QComboBox*>& Boxes(int row) const { return m_boxes.at(row); }
    QStringList Values(int row) const;
    QPushButton* AcceptButton() const { return m_accept; }

private:
    QList<QList<QComboBox*>> m_boxes;
    QPushButton* m_accept = nullptr;
};

}  // namespace zentra
