#pragma once
// The HTML Help project of an installed application, generated from the application
// itself into its Documentor folder: the project (.hhp), contents (.hhc) and index (.hhk)
// files, a start page, and a page per action of the catalogue, per form reached from it
// (four passes: forms found on a pass's pages are the next pass's), per procedure and
// function with a script file, and per table of the schema. Pages are named only by plain
// names taken from the database; an item whose name is not one gets no page (the log says
// so). Every text is written in code page 1253 and declared as ISO-8859-7.

#include "admin/docs/help_text.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zentra {

// One row of the action catalogue.
struct HelpAction {
    QString key, description, command;
};

struct HelpField {
    QString name;
    int type = 0;
    int size = 0;
};
struct HelpIndex {
    QString name, fields;
};
struct HelpTable {
    QString name;
    std::vector<HelpField> fields;
    std::vector<HelpIndex> indexes;
};

// What a form page shows of an opened form.
struct HelpForm {
    QString title;
    QStringList helpLines;
    QStringList script;
    struct NavigatorButton {
        bool shown = false;
        QString command;
    };
    struct Navigator {
        QString hint;
        std::vector<NavigatorButton> buttons;  // the 19 slots
    };
    struct Button {
        QString caption, command;
    };
    struct Field {
        QString prompt, field, table, parameter;
        int line = 0;
    };
    std::vector<Navigator> navigators;
    std::vector<Button> buttons;
    std::vector<Field> fields;
    QImage picture;  // as it opened; null when none could be taken
};

struct HelpSources {
    QString outputFolder;     // "<resources>/Documentor"
    QString projectName;      // the application's registry key name
    QString resourcesFolder;  // real path
    QString resourcesShown;   // as the start page names it
    std::function<std::vector<HelpAction>()> actions;
    std::function<std::vector<HelpTable>()> tables;
    // Opens the form with the mode and data source of the page (texts 1 to 4 of the
    // opening), reads it and closes it; none when it cannot be opened.
    std::function<std::optional<HelpForm>(const QString& form, const QStringList& openTexts)> openForm;
    TokenSplitter split;
    std::function<void(const QString& line)> log;
    std::function<void(const QString& text)> trace;
};

// One run; raises when the folder or the project files cannot be made or the catalogue
// cannot be read (the caller reports it). Errors of one form, procedure, function or table
// are logged and the run goes on.
void GenerateHelpProject(const HelpSources& sources);

// The open texts of a form page: mode, form, data source, fourth text. `source` as the
// command named it ("WORK.ORDERS", "QRY.ORDER_R"); a bare name is a query of a browse.
QStringList FormOpenTexts(const QString& form, const QString& mode, const QString& source);

}  // namespace zentra
