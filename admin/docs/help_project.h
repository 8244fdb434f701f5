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
    // Set when the form stays open for its picture: the run calls it once, after the pause
    // that lets the form paint; it pictures the form (null when it can't) and closes it.
    std::function<QImage()> pictureAndClose;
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

// One run, a page at a time, so that the caller's event loop turns between pages (the host
// serves its users meanwhile) and a form opened for its page gets its pause to paint.
// Errors of one form, procedure, function or table are logged and the run goes on.
class HelpProjectRun {
public:
    explicit HelpProjectRun(HelpSources sources);
    ~HelpProjectRun();
    HelpProjectRun(const HelpProjectRun&) = delete;
    HelpProjectRun& operator=(const HelpProjectRun&) = delete;

    enum class Step {
        Written,      // a page (the first step: the folder, the project files, the action pages)
        FormToPaint,  // a form is open for its page: let it paint (800 ms) before the next step
        Done,         // every file is written and closed
    };
    // The next step; raises when the folder or the project files cannot be made or the
    // catalogue cannot be read (the caller reports it and drops the run).
    Step Next();
    // Ends the run where it stands: the page in hand is finished, and the contents, the
    // index and the start page are closed over the pages written so far, so that nothing
    // is left half-written. The next run overwrites them.
    void Stop();

private:
    class Pages;
    std::unique_ptr<Pages> m_pages;
};

// Every step of a run at once, without pauses: for sources whose forms need none.
void GenerateHelpProject(const HelpSources& sources);

// The open texts of a form page: mode, form, data source, fourth text. `source` as the
// command named it ("WORK.ORDERS", "QRY.ORDER_R"); a bare name is a query of a browse.
QStringList FormOpenTexts(const QString& form, const QString& mode, const QString& source);

}  // namespace zentra
