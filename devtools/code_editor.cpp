/*
 * A plain text editor for script code with a line-number gutter, optional folding of blocks,
 * search and replace, and copying with colours. The ScriptBlockData on each text block is the
 * state that painting and folding share: its styled line tells whether a block opens there, its
 * folded flag whether that block is closed. A click in the gutter goes through gutterClicked and
 * toggleFold to setFolded, which hides or shows the lines. Line numbers passed between the methods
 * count from 0; the painted ones count from 1.
 */
#include "devtools/code_editor.h"

#include "devtools/script_styler.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace zentra {

// The strip at the editor's left. It hands painting and clicks back to the editor, since the block
// geometry they need (firstVisibleBlock, contentOffset) is protected in QPlainTextEdit. It is a
// child of the editor and not of the viewport, so the viewport's left margin has to leave room for
// it.
class EditorGutter : public QWidget {
public:
    explicit EditorGutter(CodeEditor* editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return {m_editor->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintGutter(event); }
    void mousePressEvent(QMouseEvent* event) override { m_editor->gutterClicked(event->position().toPoint()); }

private:
    CodeEditor* m_editor;
};

namespace {

constexpr int kMarkerSize = 9;

// Null for a line without data and for an invalid block, so the callers test the result. The cast
// is unchecked: no other kind of user data may be set on this document's blocks.
const ScriptBlockData* dataOf(const QTextBlock& block)
{
    return static_cast<const ScriptBlockData*>(block.userData());
}

}  // namespace

CodeEditor::CodeEditor(QWidget* parent, bool folding) : QPlainTextEdit(parent), m_folding(folding)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured with the editor's font, so it has to come after setFont.
    setTabStopDistance(fontMetrics().horizontalAdvance(u' ') * 4);
    m_styler = new ScriptStyler(document());
    m_gutter = new EditorGutter(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    // A non-zero dy means the text scrolled, and the gutter's pixels are shifted by the same
    // amount; otherwise just the strip beside the changed rectangle is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightCaretLine);
    // The signals above report changes only, so the first margin and the first highlight are set
    // by hand.
    setViewportMargins(gutterWidth(), 0, 0, 0);
    highlightCaretLine();
}

int CodeEditor::gutterWidth() const
{
    // One more digit for each division by 10: 120 goes to 12 and then 1, which gives 3 digits.
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 6 + fontMetrics().horizontalAdvance(u'9') * digits + (m_folding ? kMarkerSize + 6 : 0);
}

// Both the drawing of the box and the click test take their position from here, so they stay in
// step.
int CodeEditor::foldMarkerX() const
{
    return gutterWidth() - kMarkerSize - 3;
}

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_gutter->setGeometry(QRect(r.left(), r.top(), gutterWidth(), r.height()));
}

void CodeEditor::paintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), QColor(0xF0, 0xF0, 0xF0));
    QTextBlock block = firstVisibleBlock();
    // contentOffset turns document coordinates into the viewport's, whose vertical positions the
    // gutter shares.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int numberWidth = foldMarkerX() - 6;
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            painter.setPen(Qt::gray);
            painter.drawText(0, top, numberWidth, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
            const ScriptBlockData* data = dataOf(block);
            if (m_folding && data && data->styled.opens >= 0) {
                const QRect box(foldMarkerX(), top + (fontMetrics().height() - kMarkerSize) / 2, kMarkerSize,
                                kMarkerSize);
                painter.setPen(Qt::darkGray);
                painter.drawRect(box);
                // The horizontal stroke alone makes a minus for an open block; the vertical one
                // added below makes a plus for a folded one.
                painter.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
                if (data->folded)
                    painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
            }
        }
        block = block.next();
        top += height;
    }
}

void CodeEditor::gutterClicked(const QPoint& at)
{
    // Clicks on the numbers do nothing. The active area begins 2 pixels left of the box and runs
    // to the gutter's edge.
    if (!m_folding || at.x() < foldMarkerX() - 2)
        return;
    const QTextBlock block = cursorForPosition(QPoint(0, at.y())).block();
    toggleFold(block.blockNumber());
}

bool CodeEditor::isFolded(int line) const
{
    const ScriptBlockData* data = dataOf(document()->findBlockByNumber(line));
    return data && data->folded;
}

// Returns false and changes nothing when the line has no data, opens no block, or its block ends
// on the line itself.
bool CodeEditor::toggleFold(int line)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    auto* data = static_cast<ScriptBlockData*>(block.userData());
    if (!data || data->styled.opens < 0)
        return false;
    // The block's end is sought in the document's own styled lines, as the styler left
    // them; a line the styler has not reached yet counts as plain.
    static const StyledLine plain;
    const QTextDocument* doc = document();
    // The callback returns a reference, so its fallback has to be a lasting object and not a
    // temporary.
    const int last = FoldEnd(line, doc->blockCount(), [doc](int i) -> const StyledLine& {
        const ScriptBlockData* d = dataOf(doc->findBlockByNumber(i));
        return d ? d->styled : plain;
    });
    if (last <= line)
        return false;
    // The flag sits on the text block, so it moves with the line when lines are inserted above it.
    // setFolded leaves the flag alone and changes visibility only.
    data->folded = !data->folded;
    setFolded(line, last, data->folded);
    return true;
}

// The line first stays visible, as it carries the marker that opens the block again; first + 1 to
// last are changed.
void CodeEditor::setFolded(int first, int last, bool folded)
{
    QTextBlock block = document()->findBlockByNumber(first + 1);
    for (int i = first + 1; i <= last && block.isValid(); ++i, block = block.next()) {
        block.setVisible(!folded);
        // Unfolding shows the lines again, and keeps folded what was folded inside.
        if (!folded) {
            const ScriptBlockData* data = dataOf(block);
            if (data && data->folded) {
                block.setVisible(true);
                const int inner = FoldEnd(i, document()->blockCount(), [this](int k) -> const StyledLine& {
                    static const StyledLine none;
                    const ScriptBlockData* d = dataOf(document()->findBlockByNumber(k));
                    return d ? d->styled : none;
                });
                // i and block must advance together. Unfolding 10 to 30 with a folded block at 15
                // to 20 shows 11 to 15, moves on to 20 here, and the outer loop continues at 21,
                // so 16 to 20 stay hidden.
                for (; i < inner && block.isValid(); ++i)
                    block = block.next();
            }
        }
    }
    // The caret may not stay inside folded lines.
    if (folded && caretLine() > first && caretLine() <= last) {
        QTextCursor c(document()->findBlockByNumber(first));
        setTextCursor(c);
    }
    const QTextBlock firstBlock = document()->findBlockByNumber(first);
    // setVisible only marks the blocks; without this the layout would keep the old line heights
    // and scroll range.
    document()->markContentsDirty(firstBlock.position(),
                                  document()->findBlockByNumber(last).position() - firstBlock.position() + 1);
    viewport()->update();
    m_gutter->update();
}

// In viewport coordinates, so a line scrolled out of view lies outside the viewport's rectangle; a
// line that does not exist gives a null one.
QRect CodeEditor::lineRect(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? blockBoundingGeometry(block).translated(contentOffset()).toRect() : QRect();
}

int CodeEditor::caretLine() const
{
    return textCursor().blockNumber();
}

// Puts the caret at the line's start, drops the selection and centres the line. A number outside
// the document changes nothing.
void CodeEditor::setCaretLine(int line)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    // Unfold the blocks that hide the line.
    for (QTextBlock b = block.previous(); !block.isVisible() && b.isValid(); b = b.previous())
        if (isFolded(b.blockNumber()))
            toggleFold(b.blockNumber());
    setTextCursor(QTextCursor(block));
    centerCursor();
}

// A caret at either edge of a word counts as in it: in "rec_id = 1", positions 0 to 6 all give
// "rec_id". Between two other characters the result is empty.
QString CodeEditor::wordAtCaret() const
{
    const QTextBlock block = textCursor().block();
    const QString text = block.text();
    const int at = textCursor().positionInBlock();
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    int start = at;
    while (start > 0 && wordChar(text[start - 1]))
        --start;
    int end = at;
    while (end < text.size() && wordChar(text[end]))
        ++end;
    return text.mid(start, end - start);
}

bool CodeEditor::findNext(const QString& text, QTextDocument::FindFlags flags)
{
    if (text.isEmpty())
        return false;
    QTextCursor found = document()->find(text, textCursor(), flags);
    // When nothing is found from the caret on, a second search from the document's start makes a
    // forward search wrap round.
    if (found.isNull())
        found = document()->find(text, QTextCursor(document()), flags);
    if (found.isNull())
        return false;
    // The order matters: setCaretLine replaces the cursor with a bare one, so the match is
    // selected after it.
    setCaretLine(found.blockNumber());
    setTextCursor(found);
    return true;
}

bool CodeEditor::replaceNext(const QString& text, const QString& replacement, QTextDocument::FindFlags flags)
{
    QTextCursor c = textCursor();
    const Qt::CaseSensitivity cs =
        flags.testFlag(QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only a selection that already equals the text; otherwise the call just selects the
    // next match, and a further call replaces it. True after a replacement, even when no other
    // match follows.
    if (c.hasSelection() && c.selectedText().compare(text, cs) == 0) {
        c.insertText(replacement);
        setTextCursor(c);
        findNext(text, flags);
        return true;
    }
    return findNext(text, flags);
}

int CodeEditor::replaceAll(const QString& text, const QString& replacement, QTextDocument::FindFlags flags)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    QTextCursor edit(document());
    // Groups the replacements into one undo step, though they are made through another cursor.
    edit.beginEditBlock();
    QTextCursor at(document());
    for (;;) {
        at = document()->find(text, at, flags);
        if (at.isNull())
            break;
        // The cursor ends up behind the inserted text, so a replacement that contains the search
        // text is not searched again: "a" to "aa" turns "a b a" into "aa b aa" and counts 2.
        at.insertText(replacement);
        ++count;
    }
    edit.endEditBlock();
    return count;
}

QString CodeEditor::selectionAsHtml() const
{
    const QTextCursor selection = textCursor();
    const int from = selection.selectionStart(), to = selection.selectionEnd();
    QString html = QStringLiteral("<pre style=\"font-family:'Courier New',monospace\">");
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const QString text = block.text();
        // Cuts the selection to this line. For a selection from 5 to 25, a 10-character line at 0
        // gives 5 to 10, and a 20-character line at 11 gives 0 to 14.
        const int start = qMax(0, from - block.position());
        const int end = qMin(static_cast<int>(text.size()), to - block.position());
        // The styler's formats by character, plain where it set none.
        std::vector<const QTextCharFormat*> formatOf(static_cast<std::size_t>(text.size()), nullptr);
        // formatOf points into this list, so the list has to live until the line is written.
        const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
        for (const QTextLayout::FormatRange& r : ranges)
            for (int i = r.start; i < r.start + r.length && i < text.size(); ++i)
                formatOf[static_cast<std::size_t>(i)] = &r.format;
        for (int i = start; i < end;) {
            const QTextCharFormat* f = formatOf[static_cast<std::size_t>(i)];
            // Takes the longest run that shares one format, so that a span covers a run and not a
            // single character.
            int j = i;
            while (j < end && formatOf[static_cast<std::size_t>(j)] == f)
                ++j;
            // Escaped so that a "<" in the code shows as text. The four-argument arg() below fills
            // its places in one pass and leaves a "%1" within the code alone.
            const QString part = text.mid(i, j - i).toHtmlEscaped();
            if (f)
                html += QStringLiteral("<span style=\"color:%1;%2%3\">%4</span>")
                            .arg(f->foreground().color().name(),
                                 f->fontWeight() >= QFont::Bold ? QStringLiteral("font-weight:bold;") : QString(),
                                 f->fontItalic() ? QStringLiteral("font-style:italic;") : QString(), part);
            else
                html += part;
            i = j;
        }
        // Adds the line break only when the selection goes on past this line's end.
        if (block.position() + text.size() < to)
            html += u'\n';
    }
    return html + QStringLiteral("</pre>");
}

// Qt calls this for copying and dragging, and the caller takes ownership of the object. The plain
// text is set in both cases, so a target that takes no HTML can still paste.
QMimeData* CodeEditor::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    if (m_richCopy)
        data->setHtml(selectionAsHtml());
    return data;
}

// Full-width colouring needs a cursor without a selection, so the copy's selection is cleared; the
// editor's own stays. setExtraSelections replaces the whole list, so extra selections set
// elsewhere are lost at the next caret move.
void CodeEditor::highlightCaretLine()
{
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QColor(0xFF, 0xFF, 0xC8));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    setExtraSelections({line});
}

}  // namespace zentra
