#pragma once
// The OrvoScript editor control: a plain-text editor with the styler, a gutter of line
// numbers and fold markers (a click folds or unfolds the block), the caret's line
// highlighted, and the search the find bar drives. The debugger moves its caret to the
// active line.

#include <QPlainTextEdit>
#include <QTextDocument>

namespace zentra {

class ScriptStyler;

class CodeEditor : public QPlainTextEdit {
public:
    explicit CodeEditor(QWidget* parent = nullptr, bool folding = true);

    // The line (from 0) the caret is on, and moving it there (column 0), unfolding what
    // hides it.
    int caretLine() const;
    void setCaretLine(int line);
    // The word at the caret (letters, digits and "_").
    QString wordAtCaret() const;

    // Folds or unfolds the block the line opens; false when it opens none.
    bool toggleFold(int line);
    bool isFolded(int line) const;

    // Selects the next occurrence of text after the caret (from the top when wrap is set
    // and none follows); false when there is none.
    bool findNext(const QString& text, QTextDocument::FindFlags flags = {});
    // Replaces the selection when it is the text, then finds the next; false when no
    // occurrence was replaced or found.
    bool replaceNext(const QString& text, const QString& replacement, QTextDocument::FindFlags flags = {});
    int replaceAll(const QString& text, const QString& replacement, QTextDocument::FindFlags flags = {});

    // Where a line stands in the viewport (empty when it is not laid out).
    QRect lineRect(int line) const;

    // Copying as rich text: the selection goes to the clipboard with its colours as HTML
    // too (other programs paste it coloured); off, as plain text alone.
    void setRichCopy(bool on) { m_richCopy = on; }
    bool richCopy() const { return m_richCopy; }
    // The selection as HTML with the styler's colours.
    QString selectionAsHtml() const;

    int gutterWidth() const;
    // The gutter's x where the fold markers stand.
    int foldMarkerX() const;
    QWidget* gutter() const { return m_gutter; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    friend class EditorGutter;
    void paintGutter(QPaintEvent* event);
    void gutterClicked(const QPoint& at);
    void highlightCaretLine();
    void setFolded(int first, int last, bool folded);

    QWidget* m_gutter = nullptr;
    ScriptStyler* m_styler = nullptr;
    bool m_folding = true;
    bool m_richCopy = false;
};

}  // namespace zentra
