#pragma once
// The editor's own find and replace: a bar under the editor (Ctrl+F opens it for finding,
// Ctrl+H for replacing, F3 finds the last text again, Esc closes it). Searching goes
// downwards and wraps to the top; a text that is not there is said on the bar.

#include <QWidget>

class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;

namespace zentra {

class CodeEditor;

class FindBar : public QWidget {
public:
    explicit FindBar(QWidget* parent = nullptr);

    // Opens the bar on an editor, with the word at its caret as the text to find.
    void openOn(CodeEditor* editor, bool replacing);
    // F3: the last text with the last options, on the editor of the last search.
    void findAgain();

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QLabel* messageLabel() const { return m_message; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void find();
    void replace();
    void replaceAll();

    CodeEditor* m_editor = nullptr;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_matchCase;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAllButton;
    QLabel* m_message;
};

}  // namespace zentra
