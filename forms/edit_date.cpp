#include "forms/edit_date.h"

#include "platform/format/date_text.h"
#include "platform/ui/qt_peer.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QWidgetAction>

namespace zentra {

namespace {

// A line edit with a calendar behind a button; the text is the model's, so a blank
// value is an empty line. A date must be read whole: the calendar's button sits only where
// the longest date still fits before it (the calendar is then one click away on a wider
// field), there is no clear button (the text is deleted as in any field), and a value not
// being typed shows from its first character.
class BlankDatePeer : public QtPeer {
public:
    BlankDatePeer(TBlankDateEdit* edit, QWidget* parent)
        : QtPeer(edit, new QLineEdit(parent), true), m_edit(edit), m_line(static_cast<QLineEdit*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        QObject::connect(m_line, &QLineEdit::textEdited, m_context.get(), [this](const QString& text) {
            fromUser([&] { m_edit->TextFromPeer(text, m_line->cursorPosition()); });
        });
        if (edit->EditKind() == TBlankDateEdit::Date) {
            m_pick =
                m_line->addAction(m_line->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
            QObject::connect(m_pick, &QAction::triggered, m_context.get(), [this] { popCalendar(); });
        }
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text:
            if (m_line->text() != m_edit->Text()) {
                m_line->setText(m_edit->Text());
                if (!m_line->hasFocus())
                    m_line->setCursorPosition(0);
            }
            break;
        case TPeerChange::State:
            m_line->setReadOnly(m_edit->ReadOnly());
            m_line->setFrame(m_edit->BorderStyle() != bsNone);
            m_line->setPlaceholderText(QString());
            break;
        default: QtPeer::apply(what);
        }
        if (what == TPeerChange::Bounds || what == TPeerChange::Font)
            fitCalendarButton();
    }

private:
    // The room a whole date needs: the widest digit for each digit of the pattern's text.
    void fitCalendarButton()
    {
        if (!m_pick)
            return;
        const QFontMetrics metrics(m_line->font());
        const QString widest = FormatDateTime(m_edit->Pattern(), 2958465, AppFormatSettings())
                                   .replace(QRegularExpression(QStringLiteral("\\d")), QStringLiteral("0"));
        const int frame = m_line->hasFrame() ? 2 * m_line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        // The line edit's own margin each side of the text, and the button's square.
        const int needed = metrics.horizontalAdvance(widest) + frame + 2 * 2 + m_line->height() + 4;
        m_pick->setVisible(m_line->width() >= needed);
    }

    void popCalendar()
    {
        if (m_edit->ReadOnly())
            return;
        auto* menu = new QMenu(m_line);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto* calendar = new QCalendarWidget(menu);
        if (const std::optional<double> day = m_edit->Value())
            calendar->setSelectedDate(QDate(1899, 12, 30).addDays(qint64(*day)));
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(calendar);
        menu->addAction(action);
        QObject::connect(calendar, &QCalendarWidget::clicked, menu, [this, menu](QDate date) {
            const double day = double(QDate(1899, 12, 30).daysTo(date));
            fromUser([&] {
                m_edit->SetValue(day);
                m_edit->TextFromPeer(m_edit->Text(), int(m_edit->Text().size()));
            });
            menu->close();
        });
        menu->popup(m_line->mapToGlobal(QPoint(0, m_line->height())));
    }

    TBlankDateEdit* m_edit;
    QLineEdit* m_line;
    QAction* m_pick = nullptr;
};

std::unique_ptr<TControlPeer> blankDatePeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<BlankDatePeer>(static_cast<TBlankDateEdit*>(control), parent);
}

}  // namespace

const TClassInfo* TBlankDateEdit::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TBlankDateEdit, TEdit>(
        "TBlankDateEdit", [](PropBuilder<TBlankDateEdit>& b) { b.Peer(blankDatePeer); });
    return info;
}

TBlankDateEdit::TBlankDateEdit(TComponent* owner, Kind kind) : TEdit(owner), m_kind(kind) {}

void TBlankDateEdit::SetEditKind(Kind kind)
{
    const std::optional<double> value = Value();
    m_kind = kind;
    if (value)
        SetValue(*value);
}

QString TBlankDateEdit::Pattern() const
{
    const FormatSettings& fs = AppFormatSettings();
    return m_kind == Date ? fs.shortDateFormat : QStringLiteral("hh:nn");
}

std::optional<double> TBlankDateEdit::Value() const
{
    const QString text = Text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const FormatSettings& fs = AppFormatSettings();
    double value = 0;
    if (m_kind == Time ? TryStrToTime(text, value, fs) : TryStrToDateTime(text, value, fs))
        return value;
    return std::nullopt;
}

void TBlankDateEdit::SetValue(double dayNumber)
{
    SetText(FormatDateTime(Pattern(), dayNumber, AppFormatSettings()));
}

QString TBlankDateEdit::ValueText() const
{
    const std::optional<double> value = Value();
    return value ? FormatDateTime(Pattern(), *value, AppFormatSettings()) : QString();
}

void TBlankDateEdit::SetValueText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const FormatSettings& fs = AppFormatSettings();
    double value = 0;
    const bool read = TryStrToDateTime(trimmed, value, fs) || TryStrToTime(trimmed, value, fs);
    // Day 0 is how a picker without a date stored its blank.
    if (!read || (m_kind == Date && value == 0)) {
        SetBlank();
        return;
    }
    SetValue(value);
}

}  // namespace zentra
