/*
 * Draws a label that may hold a small HTML text. Paint asks IsRichText whether the caption has a
 * known tag; if so, HtmlLabelMarkup rewrites its large FONT sizes and a QTextDocument lays it out
 * in the label's width. Any other caption goes to TLabel::Paint. The document is built anew at
 * each paint, so no layout is kept that could go stale.
 */
#include "platform/ui/html_label.h"

#include "platform/ui/canvas.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

namespace zentra {

const TClassInfo* THtmlLabel::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<THtmlLabel, TLabel>("THtmlLabel", [](PropBuilder<THtmlLabel>&) {});
    return info;
}

THtmlLabel::THtmlLabel(TComponent* owner) : TLabel(owner) {}

bool THtmlLabel::IsRichText() const
{
    // A tag of the markup the label knows; "a < b" or "<name>" in a message stays text.
    static const QRegularExpression tag(
        QStringLiteral(
            R"re(</?(p|font|b|i|u|s|br|hr|div|span|center|sub|sup|a|img|ul|ol|li|table|tr|td|th|h[1-6]|pre|html|body)\b[^<>]*>)re"),
        QRegularExpression::CaseInsensitiveOption);
    return tag.match(Caption()).hasMatch();
}

QString HtmlLabelMarkup(const QString& caption)
{
    // Group 1 is the tag up to its size attribute, group 2 the digits.
    static const QRegularExpression pointSize(QStringLiteral(R"re((<font\b[^>]*?)\bsize\s*=\s*"?(\d+)"?)re"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString markup;
    qsizetype from = 0;
    for (auto it = pointSize.globalMatch(caption); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int size = m.captured(2).toInt();
        markup += caption.mid(from, m.capturedStart() - from) + m.captured(1);
        // Size 12 becomes a font-size of 12pt, while size 5 keeps its own text. A number too large
        // for int reads as 0 and also stays as written.
        markup +=
            size > 7 ? QStringLiteral("style=\"font-size:%1pt\"").arg(size) : m.captured(0).mid(m.captured(1).size());
        from = m.capturedEnd();
    }
    return markup + caption.mid(from);
}

void THtmlLabel::Paint(TCanvas& canvas)
{
    QPainter* painter = canvas.Painter();
    if (!painter || !IsRichText()) {
        TLabel::Paint(canvas);
        return;
    }
    const TRect r = Bounds(0, 0, Width(), Height());
    if (!Transparent()) {
        canvas.Brush()->SetColor(Color());
        canvas.FillRect(r);
    }
    QTextDocument document;
    document.setDefaultFont(Font()->ToQFont());
    QTextOption option = document.defaultTextOption();
    option.setAlignment(Alignment() == taCenter         ? Qt::AlignHCenter
                        : Alignment() == taRightJustify ? Qt::AlignRight
                                                        : Qt::AlignLeft);
    option.setWrapMode(WordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setHtml(HtmlLabelMarkup(Caption()));
    // The width has to be set before the height is read, because wrapping decides the height.
    document.setTextWidth(r.Width());
    const int height = int(document.size().height());
    // With a label 100 high and a text 40 high, centring gives 30 and bottom gives 60. A text
    // taller than the label gives a negative value, which qMax turns into 0 so that its first
    // lines show.
    const int top = Layout() == tlCenter ? (r.Height() - height) / 2 : Layout() == tlBottom ? r.Height() - height : 0;
    painter->save();
    painter->translate(r.Left, r.Top + qMax(0, top));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, ToQColor(Enabled() ? Font()->Color() : clGrayText));
    context.clip = QRectF(0, 0, r.Width(), r.Height());
    painter->setClipRect(context.clip);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

}  // namespace zentra
