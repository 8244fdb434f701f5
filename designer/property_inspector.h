#pragma once
// The property inspector: a two-column grid ("Property", "Value") of the rows the inspected
// element's class gives (its record schema's rows), with a pick list for choice rows, and
// the element box listing the elements of the design. A typed value goes straight to every
// selected element of the inspected one's class; a value the element refuses (a name
// another element holds) is shown in a message and the row shows the element's value again.

#include "platform/ui/component.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace zentra {
class TControl;
}

namespace zentra::design {

class PropertyInspector : public QWidget {
    Q_OBJECT
public:
    explicit PropertyInspector(QWidget* parent = nullptr);

    // What the inspector works with: the selected controls a change goes to, what it calls
    // after a change, and the element box's entries with the choice of one.
    struct Context {
        std::function<std::vector<TControl*>()> selected;
        std::function<void()> changed;
        std::function<QStringList()> entries;
        std::function<void(int entry)> chosen;
        // The entry of the inspected element; -1 when it has none.
        std::function<int(TControl* inspected)> entryOf;
        // F1: the developers' help for the inspected element's class.
        std::function<void(TControl* inspected)> help;
        // "OrvoScript": the code of the form being designed in the code editor.
        std::function<void()> editCode;
    };
    void SetContext(Context context) { m_context = std::move(context); }

    // Shows the rows of a control; none empties the grid.
    void Inspect(TControl* control);
    TControl* Inspected() const { return m_control.get(); }
    QTableWidget* Grid() const { return m_grid; }
    QComboBox* ElementBox() const { return m_elements; }
    // "Accept": shown for the classes that want their rows applied together.
    QPushButton* AcceptButton() const { return m_accept; }
    QPushButton* CodeButton() const { return m_code; }
    // The grid row of a property caption, or -1.
    int RowOf(const QString& caption) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ValueDelegate;
    void fill();
    // A value of a row applied to the selection. While it is being typed a value the
    // element refuses is left unapplied silently; once entered it is shown in a message.
    void apply(int row, const QString& text, bool typing = false);
    void acceptAll();
    void editDialogRow(const QString& caption);
    // The dialogs of the rows a class keeps itself (a list's colours, a drawing's pen and
    // fill, a form's help texts); false for a row that is none of them.
    bool editOwnDialogRow(TControl& control, const std::vector<TControl*>& selected, const QString& caption);

    TRef<TControl> m_control;
    Context m_context;
    QComboBox* m_elements;
    QTableWidget* m_grid;
    QPushButton* m_accept;
    QPushButton* m_code;
    std::vector<int> m_property;  // grid row -> the class's row index
    bool m_filling = false;
};

}  // namespace zentra::design
