#pragma once
// The translation mode of a client: while it is on, a press on a label or on a field's
// editor of any running form opens the editor of that text's translation instead of
// doing anything else. The editor belongs to the developers' tools, which register it.

#include <QObject>

#include <functional>

namespace zentra {
class TControl;
}

namespace zentra::design {

// The pressed label, or the field whose editor was pressed.
using LanguageExpressionEditor = std::function<void(TControl& element)>;
void SetLanguageExpressionEditor(LanguageExpressionEditor editor);

// The label, or the field whose editor or prompt this control is; null for anything else.
TControl* TranslatableAt(TControl* control);

class TranslateMode : public QObject {
public:
    ~TranslateMode() override;
    bool On() const { return m_on; }
    void Toggle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_on = false;
};

}  // namespace zentra::design
