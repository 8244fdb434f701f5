#pragma once
// What the web pages show, read for one request's session: the main menu (from the
// action map until a menu reader registers the user's menu), the form a menu item's
// command opens, and that form's rows, all of them or those whose searched field holds a
// text. The form is built without a screen on the request's thread and session, and its
// "Panels_Start" and "Form_Start" run before the page reads it.

#include "web/web_page_builders.h"

#include <QString>

#include <functional>
#include <vector>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TZThread;

// The items of the main menu for a session.
using TWebMenuSource = std::function<std::vector<TWebMenuItem>(TZThread& session)>;

// The action map's actions as a flat menu, by description; an action's key is its number.
std::vector<TWebMenuItem> ReadActionMapMenu(TZThread& session);

// The commands of the actions a user's positions hold (both commands of each action).
// Raises when they cannot be read.
QStringList ReadUserActionCommands(TZThread& session, const QString& userKey);

// The item of that number, searched through the whole tree; null when there is none.
const TWebMenuItem* FindWebMenuItem(const std::vector<TWebMenuItem>& menu, int number);

// What a command opens on top ("call OpenFormTop(mode, "NAME.FM;...", "SOURCE", ...)"):
// the form file without the options after ";" (empty for any other command) and the data
// source its first group opens ("WORK.CUSTOMER", "QRY.CUSTLOCAL"; empty when not given).
struct TWebFormOpen {
    QString form;
    QString source;
};
TWebFormOpen FormOfMenuCommand(ScriptEngine& engine, const QString& command);

// Which rows of a form page: those whose `field`, one of the columns, holds `text` (all
// when either is empty), from the `from`-th on (0 the first), at most kWebPageRows.
struct TWebRowWindow {
    QString field;
    QString text;
    int from = 0;
};

// The title, the columns of the first data group and the window's rows of it, read from
// its table or, for a group opened over a query ("QRY.<name>": a query of the form or a
// saved query), from that query's rows. Raises when the form or its rows cannot be read.
TWebFormPage ReadWebFormPage(FormRuntime& forms, TZThread& session, const TWebFormOpen& open,
                             const TWebRowWindow& window = {});

}  // namespace zentra
