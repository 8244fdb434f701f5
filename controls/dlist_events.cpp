/*
 * Passes a list's click or double click to the scripts of its form as named events, with the
 * cell's position turned into text.
 */
#include "controls/dlist_events.h"

#include "controls/dlist.h"
#include "forms/dform.h"
#include "script/lexer.h"

namespace zentra {

void FireListEvents(TDList& list, ListEvent event, int col, int row, const QString& text)
{
    TDForm* form = list.Form();
    if (!form)
        return;
    const QString suffix = event == ListEvent::Click ? QStringLiteral("_Click") : QStringLiteral("_DblClick");
    Arguments arguments;
    arguments[0] = QString::number(col);
    arguments[1] = QString::number(row);
    arguments[2] = text;
    // Stays empty for an unnamed list, so that no bare "_Click" is fired after "Lst_Click".
    const QString own = list.Name().isEmpty() ? QString() : list.Name() + suffix;
    form->FireFormEvent(QStringLiteral("Lst") + suffix, 3, arguments);
    if (!own.isEmpty())
        form->FireFormEvent(own, 3, arguments);
}

}  // namespace zentra
