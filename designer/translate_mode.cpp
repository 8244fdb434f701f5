/*
 * Turns left presses in the application into requests to translate the text under the pointer.
 * Toggle installs the object as an event filter on the application; the filter climbs from the
 * pressed widget to a control, lets TranslatableAt find the label or field it belongs to, and
 * passes that to the one registered editor. With no editor registered or nothing translatable
 * found, the press goes on as usual.
 */
#include "designer/translate_mode.h"

#include "controls/element_label.h"
#include "core/users/user_interaction.h"
#include "forms/edit_field.h"
#include "platform/base/exception.h"
#include "platform/ui/peer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zentra::design {

namespace {

LanguageExpressionEditor& registeredEditor()
{
    // Built at the first call, so the editor may be registered even while other statics are still
    // being initialised.
    static LanguageExpressionEditor editor;
    return editor;
}

}  // namespace

void SetLanguageExpressionEditor(LanguageExpressionEditor editor)
{
    registeredEditor() = std::move(editor);
}

TControl* TranslatableAt(TControl* control)
{
    for (TControl* c = control; c; c = c->Parent()) {
        if (dynamic_cast<TLabel1*>(c) || dynamic_cast<TEdit1*>(c))
            return c;
        // A field's editor stands on the field's panel beside it, not inside it.
        if (auto* panel = dynamic_cast<TWinControl*>(c->Parent()))
            for (int i = 0; i < panel->ControlCount(); ++i)
                if (auto* field = dynamic_cast<TEdit1*>(panel->Controls(i));
                    field && (field->Editor() == c || field->EditorControl() == c))
                    return field;
    }
    return nullptr;
}

TranslateMode::~TranslateMode()
{
    if (m_on)
        qApp->removeEventFilter(this);
}

void TranslateMode::Toggle()
{
    m_on = !m_on;
    if (m_on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TranslateMode::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !registeredEditor())
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    TControl* control = nullptr;
    for (auto* w = qobject_cast<QWidget*>(watched); w && !control; w = w->parentWidget())
        control = ControlOfWidget(w);
    TControl* element = TranslatableAt(control);
    if (!element)
        return false;
    // Exceptions must not travel through Qt's event dispatch, so a failing editor ends in a
    // message and the press is still consumed.
    try {
        registeredEditor()(*element);
    } catch (const Exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), e.message());
    }
    return true;  // nothing else happens on such a press
}

}  // namespace zentra::design
