/*
 * Turns what an application offers (its actions, forms, scripts and tables, handed in as
 * callbacks) into a folder of HTML pages and the three project files a help compiler reads. The
 * work is a state machine: a call of Next() writes one page, or opens the next section, and
 * returns, so a caller can run it between other work. Sections feed one another: action commands
 * name the first forms, forms name further forms, procedures and functions, and the script
 * sections then work through those names. The project, contents and index files stay open across
 * the steps, because a new page is entered in them before it is written. They are closed before
 * the start page, which links the pages of the sections, is written last.
 */
#include "admin/docs/help_project.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "web/web_page_builders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace zentra {

namespace {

// Commands that run a script named two tokens after them: with the word at token 4, actionPage
// takes token 6 as the script. The comparison is case-sensitive, so the words stay in lower case
// here.
const QStringList kAgentWords{"bpm_startagent",      "bpm_startcoordinator", "agent_startexpert",
                              "agent_executeexpert", "agent_startplanner",   "agent_runplanner",
                              "agent_runscheduler",  "agent_startscheduler"};

// A page is named only by a plain name: no folder, nothing that HTML or a shell would read
// as markup or as a path.
bool isPageName(const QString& name)
{
    // The first character is a letter, digit or underscore and the whole name has at most 128
    // characters. Dots are allowed inside, so "..", which could climb out of the folder, needs the
    // separate test: "Orders.1" passes, "a..b" does not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_. \\-]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// A text file of the help, emptied when it is opened and closed when the object goes. Pages held
// by unique_ptr can therefore stay open from one step to a later one.
class LineFile {
public:
    // Throws when the file cannot be created, so a LineFile that exists is open for writing.
    explicit LineFile(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("%1 cannot be created: %2").arg(path, m_file.errorString()));
    }
    void line(const QString& text, int tabs = 0)
    {
        // The line end is written by hand because the file is opened without text mode; adding
        // that mode would double the carriage return on Windows. The text is encoded to code page
        // 1253, not UTF-8.
        m_file.write(QByteArray(tabs, '\t') + cp1253::encode(text) + "\r\n");
    }
    void lines(const QStringList& texts)
    {
        for (const QString& text : texts)
            line(text);
    }

private:
    QFile m_file;
};

// Leaves BODY and HTML open: whoever writes the page ends it with the two closing tags. The title
// is escaped here, so callers pass plain text.
QStringList pageHead(const QString& title)
{
    return {QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">"),
            QStringLiteral("<HTML>"),
            QStringLiteral("<HEAD>"),
            QStringLiteral("<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">"),
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-7\">"),
            QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"el\">"),
            QStringLiteral("<Title>") + HtmlText(title) + QStringLiteral("</Title>"),
            QStringLiteral("</HEAD>"),
            QStringLiteral("<BODY>")};
}

// The heading goes in unescaped because it is markup already; plain text has to pass through
// bannerHeading first.
QStringList pageBanner(const QString& headingLine, int size)
{
    return {QStringLiteral("<TABLE align=\"center\" BORDER=0 CELLSPACING=0 CELLPADDING=0 NOF=LY>"),
            QStringLiteral("<TABLE ID=\"Table1\" BORDER=0 CELLSPACING=0 CELLPADDING=0 NOFINSIDE=\"~!   ~!\" >"),
            QStringLiteral("<TR>"),
            // Colours carry their "#", as HTML has them, so that every viewer shows them.
            QStringLiteral("<TD WIDTH=2000 bgcolor=\"#FFCC00\">"), QStringLiteral("<P>"),
            QStringLiteral("<font face=Currier size=%1>").arg(size), headingLine, QStringLiteral("</FONT>"),
            QStringLiteral("</TD>"), QStringLiteral("</TR>"), QStringLiteral("</TABLE>"),
            // The outer table is closed too: a viewer that keeps it open lays the page out in it.
            QStringLiteral("</TABLE>")};
}

QString bannerHeading(const QString& text)
{
    return QStringLiteral("<br><p style=\"text-align: center;\">") + HtmlText(text) + QStringLiteral("</p>");
}

// The text is put in as markup, so callers escape names beforehand. Without a value the cell has
// no text line at all, while an empty string still adds an empty line.
QStringList tableCell(int width, const char* colour, int size, const std::optional<QString>& text)
{
    QStringList out{QStringLiteral("<TD WIDTH=%1 bgcolor=\"#%2\">").arg(width).arg(QLatin1String(colour)),
                    QStringLiteral("<P>"), QStringLiteral("<font face=Currier size=%1>").arg(size)};
    if (text)
        out << *text;
    out << QStringLiteral("</FONT>") << QStringLiteral("</P>") << QStringLiteral("</TD>");
    return out;
}

QStringList tableRow(const QStringList& cells)
{
    return QStringList{QStringLiteral("<TR>")} + cells + QStringList{QStringLiteral("</TR>")};
}

// The tables of a page, each with an ID of its own: the help compiler takes IDs as
// anchors, and one used twice on a page is a duplicate ("Table1" is the banner's).
QStringList tableLines(const char* id)
{
    return {QStringLiteral("<TABLE width=\"500\" BORDER=0 CELLSPACING=0 CELLPADDING=0 NOF=LY>"),
            QStringLiteral("<TABLE ID=\"%1\" BORDER=1 CELLSPACING=0 CELLPADDING=0 NOFINSIDE=\"~!   ~!\" >")
                .arg(QLatin1String(id))};
}

// A sorted list without duplicates, compared without regard to case.
class SortedNames {
public:
    // Keeps the list sorted as it grows. lower_bound gives the first place whose name is not
    // smaller, so a duplicate can only stand exactly there. The first spelling wins: after "Calc",
    // adding "CALC" changes nothing.
    void add(const QString& name)
    {
        const auto at = std::lower_bound(m_names.begin(), m_names.end(), name, [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        if (at == m_names.end() || at->compare(name, Qt::CaseInsensitive) != 0)
            m_names.insert(at, name);
    }
    qsizetype size() const { return m_names.size(); }
    const QString& at(qsizetype i) const { return m_names.at(i); }

private:
    QStringList m_names;
};

}  // namespace

// The state and the steps of one run. The order matters: start() makes the files that entries()
// and section() write to, and finish() closes them, so no page can be entered before the one or
// after the other.
class HelpProjectRun::Pages {
public:
    explicit Pages(HelpSources sources) : s(std::move(sources)) {}
    ~Pages();
    HelpProjectRun::Step next();
    void stop();

private:
    // Where the run stands: the sections in their order.
    enum class Phase { Start, Forms, Procedures, Functions, Tables, Done };
    // A form page whose form is open, waiting for its picture.
    struct FormInHand {
        QString form;
        // Held by pointer because a QFile cannot be moved, while the form in hand is moved between
        // steps.
        std::unique_ptr<LineFile> page;
        HelpForm facts;
    };

    void start();
    bool nextForm();
    void finish();
    void entries(const QString& file, const QString& contentsTitle, const QString& indexTitle, const QString& link);
    void section(const QString& name, bool logged = true);
    void actionPage(const HelpAction& action);
    void formPage(int index);
    void formPageRest(FormInHand page);
    void finishFormInHand();
    void scriptPage(const QString& name, bool function);
    void tablePage(const HelpTable& table);
    void documentCommand(LineFile& page, const QString& text, const QString& command, const QStringList& local);
    // Runs the writing of one page so that its failure costs that page and not the run.
    void guarded(const QString& what, const std::function<void()>& write);
    QString path(const QString& file) const { return QDir(s.outputFolder).filePath(file); }

    void startPage(const QString& file);

    // Constant for the whole run; a callback left empty for the actions, the tables or the opening
    // of forms is tested for before it is called.
    const HelpSources s;
    Phase phase = Phase::Start;
    // round counts the passes over the forms from 1, formAt is the next form of the current pass,
    // and formCount is fixed when a pass begins.
    int round = 1, formAt = 0, formCount = 0;
    // Position within the procedures, functions or tables, whichever is being written; it has to
    // go back to 0 when the phase changes.
    qsizetype itemAt = 0;
    std::vector<HelpTable> tables;
    // While this is set, the next step must finish this form before it does anything else.
    std::optional<FormInHand> inHand;
    // Open from start() to finish(). stop() also reads an unset contents file as the sign that
    // there is nothing to close.
    std::unique_ptr<LineFile> project, contents, index;
    // The pages of each section, as the contents list them: the start page links them.
    struct Section {
        QString name;
        QList<std::pair<QString, QString>> pages;  // file, title
    };
    QList<Section> sections;
    // Filled while actions and forms are written, and procedures once more from the script files
    // in the folder. Nothing is added to a list while its own section is written, so itemAt stays
    // valid.
    SortedNames procedures, functions;
    // pass holds the forms being written now, found those discovered meanwhile for the next pass.
    // Keeping them apart stops the current list from growing under its own loop.
    FoundForms pass, found;
};

// Enters a page in the project, the contents, the index and the current section. It comes before
// the page itself is written, so a page that fails afterwards is still listed.
void HelpProjectRun::Pages::entries(const QString& file, const QString& contentsTitle, const QString& indexTitle,
                                    const QString& link)
{
    // The compiler takes the project's files relative to the project's folder.
    project->line(file);
    // The start page is entered before the first section exists and so does not end up among its
    // own links.
    if (!sections.isEmpty())
        sections.last().pages.push_back({file, contentsTitle});
    // Each page gets a small list of its own, nested below the section's item, which section()
    // wrote just before.
    contents->line(QStringLiteral("<UL>"), 1);
    contents->line(QStringLiteral("<LI><OBJECT type=\"text/sitemap\">"), 2);
    contents->line(QStringLiteral("<param name=\"Name\" value=\"%1\">").arg(HtmlText(contentsTitle)), 3);
    contents->line(QStringLiteral("<param name=\"Local\" value=\"%1\">").arg(HtmlText(file)), 3);
    contents->line(QStringLiteral("</OBJECT>"), 3);
    contents->line(QStringLiteral("<A HREF=\"%1\">%2</A><BR>").arg(HtmlText(file), HtmlText(link)), 3);
    contents->line(QStringLiteral("</UL>"), 1);
    index->line(QStringLiteral("<LI> <OBJECT type=\"text/sitemap\">"));
    index->line(QStringLiteral("<param name=\"Keyword\" value=\"%1\">").arg(HtmlText(indexTitle)));
    index->line(QStringLiteral("<param name=\"Local\" value=\"%1\">").arg(HtmlText(file)));
    index->line(QStringLiteral("</OBJECT>"));
}

// Has to run before the pages of the section are entered, since entries() adds to the last
// section. The name goes into the contents unescaped, so it must hold no markup characters; the
// callers pass fixed texts.
void HelpProjectRun::Pages::section(const QString& name, bool logged)
{
    sections.push_back({name, {}});
    contents->line(QStringLiteral("<LI><OBJECT type=\"text/sitemap\">"), 1);
    contents->line(QStringLiteral("<param name=\"Name\" value=\"%1\">").arg(name), 2);
    contents->line(QStringLiteral("</OBJECT>"), 2);
    if (!logged)
        return;
    s.log(QString());
    s.log(name);
    s.log(QString());
    s.trace(name);
}

// Logs the failure with the name of the page and returns normally, so the caller goes on with the
// next item. The page's file is closed as the exception unwinds.
void HelpProjectRun::Pages::guarded(const QString& what, const std::function<void()>& write)
{
    try {
        write();
    } catch (const std::exception& error) {
        s.log(QStringLiteral("%1 : %2").arg(what, ExceptionMessage(error)));
        s.trace(QStringLiteral("Documentor: %1 : %2").arg(what, ExceptionMessage(error)));
    }
}

void HelpProjectRun::Pages::actionPage(const HelpAction& action)
{
    // The key becomes part of a file name and of links, so it is tested before anything is created
    // or entered.
    if (!isPageName(action.key)) {
        s.log(QStringLiteral("The action key \"%1\" is no plain name: no page").arg(action.key));
        return;
    }
    const QString file = QStringLiteral("_ACT%1.htm").arg(action.key);
    entries(file, action.description, action.description, QStringLiteral("_ACT") + action.key);
    LineFile page(path(file));
    page.lines(pageHead(QStringLiteral("Record : ") + action.description));
    page.lines({QStringLiteral("<P></P>"), QStringLiteral("<font face=Currier size=2>"),
                QStringLiteral("<P><B>%1</B></P>").arg(HtmlText(action.description))});
    // Tokens are read below by fixed position, up to 7, without a size test: TokenArray has to
    // return a list at least that long even for a short or empty command.
    const QStringList tokens = TokenArray(s.split, action.command);
    if (!action.command.isEmpty())
        page.line(HtmlText(action.command) + QStringLiteral("<br>"));
    page.line(QStringLiteral("Procedure : ") + HtmlText(tokens.at(1)) + QStringLiteral("<br>"));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if (token.contains(QLatin1String(".FM"))) {
            // The first command that names a form decides how it is opened: tokens 3 and 7 are
            // kept with the name for formPage, and later mentions change nothing.
            const QString name = FormNameOf(token);
            if (!pass.Holds(name))
                pass.Add(name, tokens.at(3), tokens.at(7));
            page.line(QStringLiteral("Form : <A HREF=\"%1.htm\">%1</A><br>").arg(HtmlText(name)));
        } else if (token.contains(QLatin1String(".RT"))) {
            page.line(QStringLiteral("Report : <A HREF=\"%1.htm\">%1</A><br>").arg(HtmlText(token)));
        } else if (token.contains(QLatin1String("QRY."))) {
            // Drops the four characters of "QRY.", so "QRY.ORDERS" is listed as ORDERS. The name
            // DATA gets no line.
            const QString query = token.mid(4, 100);
            if (query != u"DATA")
                page.line(QStringLiteral("Query : ") + HtmlText(query) + QStringLiteral("<br>"));
        } else if (token.contains(QLatin1String("WORK."))) {
            // Drops the five characters of "WORK.": "WORK.CUST" links to T_CUST.htm, the file name
            // tablePage gives that table.
            const QString table = HtmlText(token.mid(5, 100));
            page.line(QStringLiteral("Table : <A HREF=\"T_%1.htm\">%1</A><br>").arg(table));
        } else if (kAgentWords.contains(token) && i + 2 < tokens.size()) {
            // The script is collected here and gets its page in the later Procedures section,
            // under the same "P_" name as this link.
            const QString name = tokens.at(i + 2);
            procedures.add(name);
            page.line(QStringLiteral("OrvoScript : <A HREF=\"P_%1.htm\">%1</A><br>").arg(HtmlText(name)));
        }
    }
    page.lines({QStringLiteral("</BODY>"), QStringLiteral("</HTML>")});
}

// Writes one button's command with its form, report and table names turned into links, and
// collects the forms and procedures it leads to for later steps.
void HelpProjectRun::Pages::documentCommand(LineFile& page, const QString& text, const QString& command,
                                            const QStringList& local)
{
    // Positions matter: token 1 is the called name, token 5 the form it opens, and tokens 3 and 7
    // are stored with that form for its opening. A name in `local` is a routine of this form,
    // whose code is on this page, so it is not collected.
    const QStringList tokens = TokenArray(s.split, command);
    if (local.contains(tokens.at(1), Qt::CaseInsensitive))
        page.line(QStringLiteral("(local)<br>"));
    else if (!tokens.at(1).isEmpty())
        procedures.add(tokens.at(1));
    // Escaped first and linked afterwards; the other order would escape the links too. That is why
    // the searches below look for &quot; around a name.
    QString line = HtmlText(text);
    for (const QString& token : tokens) {
        if (token.contains(QLatin1String(".FM"))) {
            const QString name = FormNameOf(token);
            const QString target = FormNameOf(tokens.at(5));
            if (!found.Holds(target))
                found.Add(target, tokens.at(3), tokens.at(7));
            // The quotes come back as &#34;, which look the same but no longer match the search. A
            // name that occurs in two tokens is thus linked once and not wrapped in a second link.
            line.replace(QStringLiteral("&quot;") + HtmlText(name) + QStringLiteral("&quot;"),
                         QStringLiteral("&#34;<A HREF='%1.htm'>%1</A>&#34;").arg(HtmlText(name)));
        } else if (token.contains(QLatin1String(".RT"))) {
            line.replace(QStringLiteral("&quot;") + HtmlText(token) + QStringLiteral("&quot;"),
                         QStringLiteral("&#34;<A HREF='%1.htm'>%1</A>&#34;").arg(HtmlText(token)));
        } else if (token.contains(QLatin1String("QRY."))) {
        } else if (token.contains(QLatin1String("WORK."))) {
            // "WORK." stays in front of the link as plain text, so only the table name can be
            // clicked.
            const QString table = HtmlText(token.mid(5, 100));
            line.replace(QStringLiteral("&quot;WORK.") + table + QStringLiteral("&quot;"),
                         QStringLiteral("&#34;WORK.<A HREF='T_%1.htm'>%1</A>&#34;").arg(table));
        }
    }
    page.line(line + QStringLiteral("<br>"));
}

// Writes the first half of a form's page and opens the form. The rest follows at once, or in the
// next step when the form has to paint itself first.
void HelpProjectRun::Pages::formPage(int at)
{
    const QString form = pass.forms.at(at);
    // Names with an asterisk are passed over without a log line.
    if (form.contains(u'*'))
        return;
    if (!isPageName(form)) {
        s.log(QStringLiteral("The form \"%1\" is no plain name: no page").arg(form));
        return;
    }
    s.log(form);
    s.trace(QStringLiteral("FNAME=") + form);
    // Entered before the form is opened, which is why a form that fails to open still needs a
    // complete page.
    entries(form + QStringLiteral(".htm"), form, form, form);
    auto page = std::make_unique<LineFile>(path(form + QStringLiteral(".htm")));
    page->lines(pageHead(form));
    page->lines(pageBanner(bannerHeading(QStringLiteral("Form : ") + form), 4));
    page->lines({QStringLiteral("<P></P>"), QStringLiteral("<font face=Currier size=2>")});
    // Stays empty when opening throws, when the callback reports no form, or when there is no
    // callback; the three cases share the page written below.
    std::optional<HelpForm> opened;
    QString reason;
    // Caught here rather than left to guarded(), so that the reason can go into the page and the
    // page can be ended properly.
    try {
        if (s.openForm)
            opened = s.openForm(form, FormOpenTexts(form, pass.modes.at(at), pass.sources.at(at)));
    } catch (const std::exception& error) {
        reason = ExceptionMessage(error);
    }
    if (!opened) {
        // The page is finished all the same, saying why it shows no more.
        page->lines({QStringLiteral("<br>This form could not be opened")
                         + (reason.isEmpty() ? QString() : QStringLiteral(": ") + HtmlText(reason))
                         + QStringLiteral("<br>"),
                     QStringLiteral("</BODY>"), QStringLiteral("</HTML>")});
        if (!reason.isEmpty())
            s.log(reason);
        return;
    }
    // Takes over the open page file and the form's facts, so both survive the return when the form
    // is kept for the next step.
    FormInHand opening{form, std::move(page), std::move(*opened)};
    // A form that stays open for its picture waits for the next step.
    if (opening.facts.pictureAndClose)
        inHand = std::move(opening);
    else
        formPageRest(std::move(opening));
}

// Second half of a form page. It is called with a form in hand whose closing callback is set;
// next() and stop() test for the former, formPage ensures the latter.
void HelpProjectRun::Pages::finishFormInHand()
{
    // Taken out and cleared before any work, so that a failure cannot leave the form in hand and
    // have it finished twice.
    FormInHand opened = std::move(*inHand);
    inHand.reset();
    // A copy, because the form in hand is moved away below while guarded() still needs the name
    // for its log line.
    const QString form = opened.form;
    // std::exchange empties the callback before it runs, so the form cannot be closed a second
    // time.
    guarded(form, [&] {
        // The picture is taken first, so that the form is closed on every way out.
        opened.facts.picture = std::exchange(opened.facts.pictureAndClose, {})();
        formPageRest(std::move(opened));
    });
}

// Writes everything that depends on the opened form: picture, help text, title, toolbars, buttons,
// fields and script. The script is scanned before the buttons, because their commands are checked
// against its own routines.
void HelpProjectRun::Pages::formPageRest(FormInHand opened)
{
    const QString& form = opened.form;
    LineFile& page = *opened.page;
    const HelpForm& f = opened.facts;
    // There is no picture when the form was closed during the pause; the page then goes on without
    // one.
    if (!f.picture.isNull()) {
        // Four fifths of the size in whole pixels: 1000 by 700 becomes 800 by 560. Both sides are
        // computed already, so the aspect ratio need not be kept by the scaling.
        const QImage picture = f.picture.scaled(f.picture.width() * 80 / 100, f.picture.height() * 80 / 100,
                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Compressed: an application's form pictures as bitmaps make a help file of hundreds
        // of megabytes, and the help compiler takes minutes over them.
        const QString bitmap = QStringLiteral("BF_%1.png").arg(form);
        // The image tag is written only after the file was saved, so the page does not point at a
        // missing picture.
        if (picture.save(path(bitmap), "PNG"))
            page.lines({QStringLiteral("<br>"),
                        QStringLiteral("<IMG SRC=\"%1\" USEMAP=\"#test\" BORDER=0 WIDTH=%2 HEIGHT=%3>")
                            .arg(HtmlText(bitmap))
                            .arg(picture.width())
                            .arg(picture.height()),
                        QStringLiteral("<br>")});
    }
    if (!f.helpLines.isEmpty()) {
        page.line(QStringLiteral("<br>"));
        // Spaces become &nbsp; after the escaping, which keeps the indentation and leaves the new
        // ampersands alone.
        for (const QString& line : f.helpLines)
            page.line(HtmlText(line).replace(u' ', QLatin1String("&nbsp;")));
        page.line(QStringLiteral("<br>"));
    }
    page.line(QStringLiteral("<br>Title : ") + HtmlText(f.title) + QStringLiteral("<br>"));

    // Names of the routines this script defines, gathered from top to bottom. A call that stands
    // above its own definition is still collected; scriptPage writes nothing for it when no script
    // file has that name.
    QStringList local;
    for (const QString& line : f.script) {
        const QStringList tokens = TokenArray(s.split, line);
        if (tokens.at(0) == u"proc" || tokens.at(0) == u"fun")
            local << tokens.at(1);
        else if (tokens.at(0) == u"call" && !local.contains(tokens.at(1), Qt::CaseInsensitive))
            procedures.add(tokens.at(1));
        // Finds function calls by the tokens "=", name, "(": in x = Total ( a ) the "=" is token
        // 1, and Total is collected. The last round reads index 1000, so the token list must hold
        // at least 1001 entries.
        for (int j = 0; j <= 998; ++j)
            if (tokens.at(j) == u"=" && tokens.at(j + 2) == u"(" && !tokens.at(j + 1).isEmpty())
                functions.add(tokens.at(j + 1));
    }
    page.line(QStringLiteral("<P><b>Toolbars</b></P>"));
    for (const HelpForm::Navigator& navigator : f.navigators)
        for (const HelpForm::NavigatorButton& button : navigator.buttons)
            if (button.shown)
                documentCommand(page,
                                navigator.hint.isEmpty() ? button.command
                                                         : navigator.hint + QStringLiteral(", ") + button.command,
                                button.command, local);
    page.line(QStringLiteral("<br><b>Buttons</b><br>"));
    for (const HelpForm::Button& button : f.buttons)
        documentCommand(page, button.caption + QStringLiteral(", ") + button.command, button.command, local);
    page.line(QStringLiteral("<p><b>Fields</b></p>"));
    for (const HelpForm::Field& field : f.fields) {
        // Fields with a line number other than 0 or -1 are left out of the list.
        if (field.line != 0 && field.line != -1)
            continue;
        // A field bound to a table reads like "Name (CUST.CNAME)"; one without a field name shows
        // its parameter instead.
        const QString text = field.field.isEmpty()
                                 ? QStringLiteral("%1 (%2)").arg(field.prompt, field.parameter)
                                 : QStringLiteral("%1 (%2.%3)").arg(field.prompt, field.table, field.field);
        page.line(HtmlText(text).replace(u' ', QLatin1String("&nbsp;")) + QStringLiteral("<br>"));
    }
    page.line(QStringLiteral("<p><br><b>OrvoScript</b><br><br></p>"));
    // A copy, since ScriptToHtml rewrites the lines in place and the facts are read-only here. The
    // forms it meets go to `found` and so into the next pass.
    QStringList script = f.script;
    ScriptToHtml(script, found, s.split);
    // These lines are markup by now and must not be escaped again.
    for (const QString& line : script)
        page.line(line + QStringLiteral("<br>"));
    page.lines({QStringLiteral("</BODY>"), QStringLiteral("</HTML>")});
}

// Writes the page of a script file for either section. Names come from commands as well as from
// the folder, so a name without a script is normal and ends without a page or a log line.
void HelpProjectRun::Pages::scriptPage(const QString& name, bool function)
{
    if (!isPageName(name))
        return;
    QFile source(QDir(s.resourcesFolder).filePath(name + QStringLiteral(".cd")));
    if (!source.exists()) {
        // Resource names are found without regard to case.
        const QStringList matches = QDir(s.resourcesFolder).entryList({name + QStringLiteral(".cd")}, QDir::Files);
        if (!matches.isEmpty())
            source.setFileName(QDir(s.resourcesFolder).filePath(matches.first()));
    }
    QStringList lines;
    if (source.open(QIODevice::ReadOnly))
        lines = cp1253::decode(source.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
    // Empty lines at the end are dropped. A missing, unreadable or empty file thus arrives at the
    // same test below, before anything is logged or entered.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return;
    s.log(name);
    s.trace(name);
    // The prefix keeps the two sections apart: a name collected both as a procedure and as a
    // function gets two pages from the same file.
    const QString file = (function ? QStringLiteral("F_") : QStringLiteral("P_")) + name + QStringLiteral(".htm");
    entries(file, name, name, name);
    LineFile page(path(file));
    page.lines(pageHead(name));
    page.lines(pageBanner(
        bannerHeading((function ? QStringLiteral("Function : ") : QStringLiteral("Procedure : ")) + name), 4));
    page.lines({QStringLiteral("<P></P>"), QStringLiteral("<font face=Currier size=2>"),
                QStringLiteral("<p><br><b>OrvoScript</b><br><br></p>")});
    // The form passes are over at this point, so forms met in these scripts are not followed.
    FoundForms ignored;
    ScriptToHtml(lines, ignored, s.split);
    for (const QString& line : lines)
        page.line(line + QStringLiteral("<br>"));
    page.lines({QStringLiteral("</BODY>"), QStringLiteral("</HTML>")});
}

// Writes the fields and the indexes of a table under the "T_" name that the links on action and
// form pages use.
void HelpProjectRun::Pages::tablePage(const HelpTable& table)
{
    if (!isPageName(table.name))
        return;
    s.log(table.name);
    s.trace(table.name);
    const QString file = QStringLiteral("T_") + table.name + QStringLiteral(".htm");
    entries(file, table.name, table.name, table.name);
    LineFile page(path(file));
    page.lines(pageHead(table.name));
    page.lines(pageBanner(bannerHeading(QStringLiteral("Table : ") + table.name), 4));
    page.lines({QStringLiteral("<P></P>"), QStringLiteral("<font face=Currier size=2>"),
                QStringLiteral("<P><H4><B>Fields</B></H4></P>"), QStringLiteral("<P></P>")});
    page.lines(tableLines("Fields"));
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        // The heading row comes with the first field, so a table without fields shows none.
        if (i == 0)
            page.lines(tableRow(tableCell(100, "C0F0FF", 4, QStringLiteral("Field Name"))
                                + tableCell(50, "C0F0FF", 4, QStringLiteral("Data Type"))
                                + tableCell(50, "C0F0FF", 4, QStringLiteral("Length"))));
        const HelpField& field = table.fields[i];
        // A size of 0 or less leaves the length cell empty instead of printing the number.
        page.lines(tableRow(
            tableCell(100, "F0F0F0", 2, HtmlText(field.name)) + tableCell(50, "F0F0F0", 2, FieldTypeName(field.type))
            + tableCell(50, "F0F0F0", 2,
                        field.size > 0 ? std::optional<QString>(QString::number(field.size)) : std::nullopt)));
    }
    page.lines(
        {QStringLiteral("</TABLE>"), QStringLiteral("<P><H4><B>Indexes</B></H4></P>"), QStringLiteral("<P></P>")});
    if (table.indexes.empty()) {
        page.line(QStringLiteral("No indexes for this table"));
    } else {
        page.lines(tableLines("Indexes"));
        page.lines(tableRow(tableCell(100, "C0F0FF", 4, QStringLiteral("Index Name"))
                            + tableCell(50, "C0F0FF", 4, QStringLiteral("Fields"))
                            + tableCell(50, "C0F0FF", 4, QStringLiteral("Attributes"))));
        for (const HelpIndex& idx : table.indexes)
            page.lines(tableRow(tableCell(100, "F0F0F0", 2, HtmlText(idx.name))
                                + tableCell(50, "F0F0F0", 2, HtmlText(idx.fields))
                                + tableCell(50, "F0F0F0", 2, QString())));
    }
    page.lines({QStringLiteral("</TABLE>"), QStringLiteral("</font>"), QStringLiteral("</td>"), QStringLiteral("</tr>"),
                QStringLiteral("</P>"), QStringLiteral("</BODY>"), QStringLiteral("</HTML>")});
}

// Makes the folder and the three project files, then writes all the action pages in this one step.
// It is not guarded as a whole: an exception here reaches the caller of Next().
void HelpProjectRun::Pages::start()
{
    QDir folder(s.outputFolder);
    if (folder.exists())
        QDir().rmdir(s.outputFolder);  // an empty folder goes; one with files stays
    if (!QDir().mkpath(s.outputFolder))
        throw Exception(QStringLiteral("The folder %1 cannot be made").arg(s.outputFolder));

    const QString& name = s.projectName;
    project = std::make_unique<LineFile>(path(name + QStringLiteral(".hhp")));
    // [FILES] has to be the last heading, because entries() adds one file name below it for each
    // page.
    project->lines({QStringLiteral("[OPTIONS]"), QStringLiteral("Compatibility=1.1 or later"),
                    QStringLiteral("Compiled file=%1.chm").arg(name), QStringLiteral("Contents file=%1.hhc").arg(name),
                    QStringLiteral("Default topic=%1start.htm").arg(name),
                    QStringLiteral("Index file=%1.hhk").arg(name), QStringLiteral("Full-text search=Yes"),
                    QStringLiteral("[FILES]")});
    // The contents and the index begin with the same head. Their outer lists are opened below and
    // stay open until finish() closes them.
    const QStringList head{
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">"),
        QStringLiteral("<HTML>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-7\">"),
        QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"el\">"),
        QStringLiteral("<!-- Sitemap 1.0 -->"),
        QStringLiteral("</HEAD><BODY>")};
    contents = std::make_unique<LineFile>(path(name + QStringLiteral(".hhc")));
    contents->lines(head);
    contents->line(QStringLiteral("<OBJECT type=\"text/site properties\">"));
    contents->line(QStringLiteral("<param name=\"Window Styles\" value=\"0x800025\">"), 1);
    contents->line(QStringLiteral("<param name=\"ImageType\" value=\"Folder\">"), 1);
    contents->line(QStringLiteral("</OBJECT>"));
    contents->line(QStringLiteral("<UL>"));
    index = std::make_unique<LineFile>(path(name + QStringLiteral(".hhk")));
    index->lines(head);
    index->line(QStringLiteral("<UL>"));

    // The start page comes first in the contents; it is written last, with its links.
    entries(name + QStringLiteral("start.htm"), QStringLiteral("Start"), QStringLiteral("First Page"),
            name + QStringLiteral("start.htm"));

    // Not logged by section(), because the log uses a slightly different wording from the
    // contents.
    section(QStringLiteral("Actions Catalog"), false);
    s.log(QStringLiteral("Action Catalog"));
    s.trace(QStringLiteral("Action Catalog"));
    for (const HelpAction& action : s.actions ? s.actions() : std::vector<HelpAction>{})
        actionPage(action);

    // Opened now, so that the first form written in the next step already falls under it.
    section(QStringLiteral("Forms"));
    // The action commands have filled the first pass; from here on `pass` changes only when a new
    // one starts.
    formCount = int(pass.forms.size());
}

// Example: an action opens A, A opens B, B opens C and C opens D. The four passes write A, B, C
// and D in turn, and a form that D opens is not followed. The limit also ends the search when
// forms open one another in a circle.
bool HelpProjectRun::Pages::nextForm()
{
    // Four passes, each over the forms the pass before found; the count is taken as a pass
    // starts.
    while (formAt == formCount && round < 4) {
        ++round;
        // Copied before `found` is cleared, so the new pass has the names and the next one starts
        // collecting from nothing.
        pass = found;
        found.Clear();
        formAt = 0;
        formCount = int(pass.forms.size());
    }
    if (formAt == formCount)
        return false;
    // Moved on before the page is written, so a form that fails is not tried again.
    const int at = formAt++;
    guarded(pass.forms.at(at), [&] { formPage(at); });
    return true;
}

// Does one step and says what the caller should do: go on at once, let an open form paint first,
// or stop. A phase whose items have run out uses a step to open the next section.
HelpProjectRun::Step HelpProjectRun::Pages::next()
{
    // Comes before the phases: the form still belongs to the Forms phase, and another form must
    // not be opened while this one waits.
    if (inHand) {
        finishFormInHand();
        return Step::Written;
    }
    switch (phase) {
    case Phase::Start:
        start();
        // Set after start() has returned, so the Forms phase is entered only with the project
        // files made.
        phase = Phase::Forms;
        return Step::Written;
    case Phase::Forms:
        // A form in hand means the page is half written; the caller is told to leave time for
        // painting before the next call.
        if (nextForm())
            return inHand ? Step::FormToPaint : Step::Written;
        section(QStringLiteral("Procedures"));
        // Adds the scripts that no command mentioned. chopped(3) removes the extension: "Calc.cd"
        // gives Calc. The sorted list swallows names collected before.
        for (const QString& file :
             QDir(s.resourcesFolder).entryList({QStringLiteral("*.CD")}, QDir::Files | QDir::Hidden))
            procedures.add(file.chopped(3));
        phase = Phase::Procedures;
        return Step::Written;
    case Phase::Procedures:
        if (itemAt < procedures.size()) {
            const QString name = procedures.at(itemAt++);
            guarded(name, [&] { scriptPage(name, false); });
            return Step::Written;
        }
        section(QStringLiteral("Functions"));
        itemAt = 0;
        phase = Phase::Functions;
        return Step::Written;
    case Phase::Functions:
        if (itemAt < functions.size()) {
            const QString name = functions.at(itemAt++);
            guarded(name, [&] { scriptPage(name, true); });
            return Step::Written;
        }
        // The first two sections get headings in the contents but no pages, so the start page
        // leaves them out.
        section(QStringLiteral("Word Documents"));
        section(QStringLiteral("Excel Sheets"));
        section(QStringLiteral("Tables"));
        // Read once; the following steps write from this list, so it must not change while they
        // refer to its entries.
        if (s.tables)
            tables = s.tables();
        itemAt = 0;
        phase = Phase::Tables;
        return Step::Written;
    case Phase::Tables:
        if (itemAt < qsizetype(tables.size())) {
            const HelpTable& table = tables[std::size_t(itemAt++)];
            guarded(table.name, [&] { tablePage(table); });
            return Step::Written;
        }
        finish();
        return Step::Done;
    case Phase::Done: break;
    }
    // Calls after the end do nothing and answer Done again.
    return Step::Done;
}

// Ends the project files and writes the start page. Both the normal end and a stopped run come
// through here.
void HelpProjectRun::Pages::finish()
{
    // Set first, so that a failure below cannot lead to a second attempt on files already closed.
    phase = Phase::Done;
    contents->lines({QStringLiteral("</UL>"), QStringLiteral("</BODY></HTML>")});
    index->lines({QStringLiteral("</UL>"), QStringLiteral("</BODY></HTML>")});
    // Closing writes out what is still buffered, so the files are complete on disk before a help
    // compiler reads them.
    project.reset();
    contents.reset();
    index.reset();
    startPage(s.projectName + QStringLiteral("start.htm"));
}

// Ends the run early but leaves complete files: the form in hand is finished, the lists are
// closed, and the start page links the pages entered so far.
void HelpProjectRun::Pages::stop()
{
    if (inHand)
        finishFormInHand();
    // Before the project files are made there is nothing to close.
    if (phase == Phase::Start || phase == Phase::Done || !contents) {
        phase = Phase::Done;
        return;
    }
    finish();
}

HelpProjectRun::Pages::~Pages()
{
    // A run dropped with a form open for its picture still closes it.
    if (inHand && inHand->facts.pictureAndClose) {
        // An exception that left a destructor would end the program, so a failure to close the
        // form is dropped here.
        try {
            inHand->facts.pictureAndClose();
        } catch (...) {
        }
    }
}

// Needs the complete list of sections and is therefore written last. It shows the resource folder
// as the session names it, not the resolved path.
void HelpProjectRun::Pages::startPage(const QString& file)
{
    LineFile page(path(file));
    page.lines(pageHead(QStringLiteral("start")));
    page.lines(pageBanner(QStringLiteral("<br><p style=\"text-align: center;\">zentra VEL</p>"), 5));
    page.lines({QStringLiteral("<BR><BR>This help file was created automaticaly by zentra Documentor<BR>"),
                QStringLiteral("Contains the resources of a zentra VEL application that are found in the "
                               "directory..<BR>"),
                QStringLiteral("<BR>[") + HtmlText(s.resourcesShown) + u']',
                QStringLiteral("<BR><BR>The project that defines the contents is..<br>"),
                QStringLiteral("<BR>[") + HtmlText(s.projectName) + u']'});
    // Every page, by the section of the contents that holds it: the way into the help
    // where no contents pane shows.
    for (const Section& section : sections) {
        // A section without pages gets no heading.
        if (section.pages.isEmpty())
            continue;
        page.line(QStringLiteral("<P><B>%1</B></P>").arg(HtmlText(section.name)));
        for (const auto& [target, title] : section.pages)
            page.line(QStringLiteral("<A HREF=\"%1\">%2</A><BR>").arg(HtmlText(target), HtmlText(title)));
    }
    page.lines({QStringLiteral("</BODY>"), QStringLiteral("</HTML>")});
}

// Builds the four arguments of the OpenForm command. ptBrowse with "WORK.CUST" gives "WORK.CUST"
// and an empty last text; ptBrowse with plain "ORDERS" gives "QRY.ORDERS". Another mode with
// "CUST" gives ptAppend, "WORK.CUST" and "1".
QStringList FormOpenTexts(const QString& form, const QString& mode, const QString& source)
{
    // A browse form reads the table ("WORK.") or the query ("QRY.", the default) its command
    // named; any other form opens on a new record of its table.
    const QString name = source.contains(u'.') ? source.section(u'.', 1, 1) : source;
    if (mode == u"ptBrowse") {
        const bool table = source.startsWith(QLatin1String("WORK."), Qt::CaseInsensitive);
        return {QStringLiteral("ptBrowse"), form, (table ? QStringLiteral("WORK.") : QStringLiteral("QRY.")) + name,
                QString()};
    }
    return {QStringLiteral("ptAppend"), form, QStringLiteral("WORK.") + name, QStringLiteral("1")};
}

HelpProjectRun::HelpProjectRun(HelpSources sources) : m_pages(std::make_unique<Pages>(std::move(sources))) {}

// Defined here, not in the class, because destroying the unique_ptr needs the complete Pages type.
HelpProjectRun::~HelpProjectRun() = default;

HelpProjectRun::Step HelpProjectRun::Next()
{
    return m_pages->next();
}

void HelpProjectRun::Stop()
{
    m_pages->stop();
}

// Runs the steps one after another without a pause, so a form that asks for time to paint gets
// none here. Exceptions from a step pass to the caller.
void GenerateHelpProject(const HelpSources& sources)
{
    HelpProjectRun run(sources);
    while (run.Next() != HelpProjectRun::Step::Done) {
    }
}

}  // namespace zentra
