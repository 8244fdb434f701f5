/*
 * Edits script source in a Qt text widget with syntax colours, a line-number gutter and a marked
 * caret line. A scanner splits one line into spans, and the highlighter turns those spans into
 * text formats. The peer joins the widget to its memo control: typing goes to the memo through
 * TextFromPeer, and changes to the memo come back through apply. Registering the control class
 * with the peer factory is what ties the two sides together.
 */
#include "forms/edit_code.h"

#include "platform/ui/qt_peer.h"
#include "script/tokens.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace zentra {

// Scans left to right, so spans come out in order and never overlap; operators, blanks and plain
// identifiers get none. No state passes between lines, so each call judges its line alone.
std::vector<CodeSpan> ScriptLineSpans(const QString& line)
{
    std::vector<CodeSpan> spans;
    const int n = int(line.size());
    int i = 0;
    while (i < n) {
        const QChar c = line[i];
        // Strings are skipped whole further down, so slashes inside quotes never reach this test.
        // In "x // y" the span starts at 2 and has length 6 - 2 = 4.
        if (c == u'/' && i + 1 < n && line[i + 1] == u'/') {
            spans.push_back({i, n - i, CodeSpan::Comment});
            break;
        }
        if (c == u'"' || c == u'\'') {
            int j = i + 1;
            while (j < n && line[j] != c)
                ++j;
            // Takes in the closing quote, or stops at the line's end when there is none: for "ab
            // without its closing quote, n is 3, j stops at 3 and end is min(4, 3) = 3.
            const int end = std::min(j + 1, n);
            spans.push_back({i, end - i, CodeSpan::String});
            i = end;
            continue;
        }
        if (c.isDigit()) {
            int j = i;
            while (j < n && (line[j].isDigit() || line[j] == u'.'))
                ++j;
            spans.push_back({i, j - i, CodeSpan::Number});
            i = j;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && (line[j].isLetterOrNumber() || line[j] == u'_'))
                ++j;
            // The whole word is looked up and then skipped, so a keyword or digit inside a longer
            // name is not coloured.
            if (LookupKeyword(line.mid(i, j - i)) != tkIdent)
                spans.push_back({i, j - i, CodeSpan::Keyword});
            i = j;
            continue;
        }
        ++i;
    }
    return spans;
}

namespace {

class ScriptHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Qt calls this for one text block at a time, and setFormat counts from the block's start,
    // just as the spans do.
    void highlightBlock(const QString& text) override
    {
        for (const CodeSpan& span : ScriptLineSpans(text))
            setFormat(span.start, span.length, formatOf(span.kind));
    }

private:
    static QTextCharFormat formatOf(CodeSpan::Kind kind)
    {
        QTextCharFormat f;
        switch (kind) {
        case CodeSpan::Keyword:
            f.setForeground(QColor(0, 0, 128));
            f.setFontWeight(QFont::Bold);
            break;
        case CodeSpan::String: f.setForeground(QColor(160, 0, 0)); break;
        case CodeSpan::Number: f.setForeground(QColor(0, 110, 0)); break;
        case CodeSpan::Comment:
            f.setForeground(Qt::gray);
            f.setFontItalic(true);
            break;
        }
        return f;
    }
};

// A plain text edit with a line-number gutter of four digits and the caret's line marked.
class NumberedEdit : public QPlainTextEdit {
public:
    explicit NumberedEdit(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new Gutter(this))
    {
        QFont font(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(13);
        setFont(font);
        setLineWrapMode(NoWrap);
        // Measured from the font, so it must follow setFont; the same holds for the gutter width
        // below.
        setTabStopDistance(fontMetrics().horizontalAdvance(u' ') * 4);
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
        // A nonzero dy means the text scrolled, so the gutter's pixels move with it; otherwise
        // just the rows that changed are repainted.
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy)
                m_gutter->scroll(0, dy);
            else
                m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
        });
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { markCaretLine(); });
        setViewportMargins(gutterWidth(), 0, 0, 0);
        markCaretLine();
    }

    int gutterWidth() const { return 8 + fontMetrics().horizontalAdvance(u'9') * 4; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        const QRect r = contentsRect();
        // No layout manages the gutter, so it is placed by hand over the left margin that
        // setViewportMargins keeps free of text.
        m_gutter->setGeometry(QRect(r.left(), r.top(), gutterWidth(), r.height()));
    }

private:
    class Gutter : public QWidget {
    public:
        explicit Gutter(NumberedEdit* edit) : QWidget(edit), m_edit(edit) {}

    protected:
        // Painting is handed to the editor because the block geometry calls it needs are protected
        // members of QPlainTextEdit.
        void paintEvent(QPaintEvent* event) override { m_edit->paintGutter(event->rect()); }

    private:
        NumberedEdit* m_edit;
    };

    void paintGutter(const QRect& area)
    {
        QPainter painter(m_gutter);
        painter.fillRect(area, QColor(240, 240, 240));
        painter.setPen(Qt::darkGray);
        painter.setFont(font());
        QTextBlock block = firstVisibleBlock();
        // The content offset turns document coordinates into viewport ones; from here each block's
        // bottom becomes the next one's top, until the area to repaint is passed.
        int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
        while (block.isValid() && top <= area.bottom()) {
            const int bottom = top + qRound(blockBoundingRect(block).height());
            if (block.isVisible() && bottom >= area.top())
                painter.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight,
                                 QString::number(block.blockNumber() + 1));
            block = block.next();
            top = bottom;
        }
    }

    void markCaretLine()
    {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(QColor(0xB3, 0xD9, 0xFF));  // light blue, as the script editor marks it
        line.format.setForeground(QColor(0, 0, 128));
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        // Works on a copy of the cursor, so the user's selection stays. With nothing selected, the
        // full-width property marks the caret's whole line.
        line.cursor.clearSelection();
        setExtraSelections({line});
    }

    Gutter* m_gutter;
};

class CodePeer : public QtPeer {
public:
    CodePeer(TCodeEditor* memo, QWidget* parent)
        : QtPeer(memo, new NumberedEdit(parent), true), m_memo(memo),
          m_text(static_cast<QPlainTextEdit*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        // The document is the highlighter's parent and deletes it.
        new ScriptHighlighter(m_text->document());
        QObject::connect(m_text, &QPlainTextEdit::textChanged, m_context.get(), [this] {
            if (m_syncing)
                return;
            QString t = m_text->toPlainText();
            // Qt separates lines with \n, while the memo is handed \r\n.
            t.replace(u'\n', QLatin1String("\r\n"));
            fromUser([&] { m_memo->TextFromPeer(t, m_text->textCursor().position()); });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text: {
            const QString t = m_memo->Lines()->List().join(u'\n');
            // setPlainText resets the caret and the undo history, so text that already matches is
            // left alone.
            if (m_text->toPlainText() != t)
                m_text->setPlainText(t);
            break;
        }
        case TPeerChange::State:
            m_text->setReadOnly(m_memo->ReadOnly());
            m_text->setTabChangesFocus(!m_memo->WantTabs());
            break;
        case TPeerChange::Font: break;  // the code keeps its fixed-width font
        default: QtPeer::apply(what);
        }
    }

private:
    TCodeEditor* m_memo;
    QPlainTextEdit* m_text;
};

std::unique_ptr<TControlPeer> codePeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<CodePeer>(static_cast<TCodeEditor*>(control), parent);
}

}  // namespace

const TClassInfo* TCodeEditor::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCodeEditor, TMemo>("TCodeEditor", [](PropBuilder<TCodeEditor>& b) { b.Peer(codePeer); });
    return info;
}

TCodeEditor::TCodeEditor(TComponent* owner) : TMemo(owner)
{
    // Long lines scroll sideways, in keeping with the widget's NoWrap mode. With WantTabs set, the
    // peer turns off tabChangesFocus, so Tab indents the code instead of leaving the editor.
    SetWordWrap(false);
    SetScrollBars(ssBoth);
    SetWantTabs(true);
}

}  // namespace zentra
