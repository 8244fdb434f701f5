/*
 * Leads the user through step dialogs and turns the answers into generated report, browsing and
 * editing forms. WizardSteps moves between pages and asks the wizard's check before a page is left
 * forward; going past the last page accepts the dialog. In the report wizard a check also prepares
 * the page that follows, so pages have to be passed in order. The ORDER BY functions take the sort
 * clause off the SQL and put it back. The commands and the missing-form offer run the wizards and
 * hand the results to the generators in `reports`.
 */
#include "devtools/form_wizards.h"

#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "devtools/agent_code.h"
#include "forms/form_runtime.h"
#include "forms/missing_form.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/ui/peer.h"
#include "reports/default_forms.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

const QString kInitialSql = QStringLiteral("SELECT * FROM TABLE\n(put your sql script here)");
// Shown alike for an empty statement, one that fails to open and one that gives no fields.
const QString kBadSql = QStringLiteral("A valid SQL Select statement must be provided");

// `form` returns the empty form layout under the texts, for the caller to add its rows. The page
// has no parent yet; addPage hands it to the page stack, which then owns it.
QWidget* introPage(const QStringList& texts, QFormLayout*& form)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const QString& text : texts)
        layout->addWidget(new QLabel(text));
    form = new QFormLayout;
    layout->addLayout(form);
    return page;
}

// Moves the current item to the end of the other list, under `text` if that is given, else under
// its own text. Without a current item nothing happens.
void moveItem(QListWidget* from, QListWidget* to, const QString& text)
{
    if (QListWidgetItem* item = from->currentItem()) {
        to->addItem(text.isEmpty() ? item->text() : text);
        // takeItem gives up the list's ownership, so the item is deleted here, after its text was
        // copied.
        delete from->takeItem(from->row(item));
    }
}

void moveAll(QListWidget* from, QListWidget* to)
{
    while (from->count() > 0)
        to->addItem(from->takeItem(0)->text());
}

// From top to bottom, which is the order the user chose for display or sorting.
QStringList itemsOf(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The button is also the context of the connection, so `run` is dropped along with it. It is
// returned for callers that want to give it an object name.
QPushButton* button(QLayout* layout, const QString& text, std::function<void()> run)
{
    auto* b = new QPushButton(text);
    QObject::connect(b, &QPushButton::clicked, b, std::move(run));
    layout->addWidget(b);
    return b;
}

// Two lists and the buttons between them.
QWidget* pairPage(const QString& leftTitle, QListWidget*& left, const QString& rightTitle, QListWidget*& right,
                  QVBoxLayout*& buttons)
{
    // The lists and the button column are created here and returned through the references. A
    // caller can pass the same `buttons` variable for page after page; it then means the column of
    // the newest page.
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* l = new QVBoxLayout;
    l->addWidget(new QLabel(leftTitle));
    left = new QListWidget;
    l->addWidget(left);
    buttons = new QVBoxLayout;
    auto* r = new QVBoxLayout;
    r->addWidget(new QLabel(rightTitle));
    right = new QListWidget;
    r->addWidget(right);
    // The widgets were made without a parent; adding the three columns to the page's layout makes
    // the page their owner.
    layout->addLayout(l);
    layout->addLayout(buttons);
    layout->addLayout(r);
    return page;
}

// The index of the last "ORDER BY" outside quotes, -1 when none.
qsizetype lastOrderBy(const QString& sql)
{
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype found = -1;
    for (auto it = orderBy.globalMatch(sql); it.hasNext();) {
        const auto match = it.next();
        const QString before = sql.left(match.capturedStart());
        // An odd number of quotes before the match means it lies inside a literal. In "SELECT
        // 'order by' AS T FROM A ORDER BY T" the first match has one quote before it and is passed
        // over, the second has two and is taken. A doubled quote inside a literal adds two and
        // does not disturb the count.
        if (before.count(u'\'') % 2 == 0)
            found = match.capturedStart();
    }
    return found;
}

}  // namespace

// Gives each item a direction: "NAME, AGE DESC," becomes "NAME ASC" and "AGE DESC". An item with a
// space inside is taken to have its direction already. Empty items are dropped and do not count
// towards `maxItems`.
QStringList SortItemsOf(const QString& orderBy, int maxItems)
{
    QStringList items;
    for (QString item : orderBy.split(u',')) {
        if (items.size() >= maxItems)
            break;
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        items << (item.contains(u' ') ? item : item + QStringLiteral(" ASC"));
    }
    return items;
}

// The reverse of SortItemsOf: "A ASC" and "B DESC" give "A ASC, B DESC". The words ORDER BY are
// left to ReplaceOrderBy.
QString JoinSortItems(const QStringList& items)
{
    return items.join(QStringLiteral(", "));
}

// Passes the text through SortItemsOf and cuts each item where its direction starts, in upper or
// lower case: "AGE desc" is cut at position 3 and gives "AGE". The result keeps the order of
// sorting.
QStringList SortedFieldsOf(const QString& orderBy, int maxItems)
{
    QStringList fields;
    for (QString item : SortItemsOf(orderBy, maxItems)) {
        for (const QString& direction : {QStringLiteral(" DESC"), QStringLiteral(" ASC")})
            if (const qsizetype at = item.indexOf(direction, 0, Qt::CaseInsensitive); at >= 0)
                item = item.left(at);
        fields << item.trimmed();
    }
    return fields;
}

// "SELECT * FROM T ORDER BY A,  B" gives "SELECT * FROM T" and "A, B". The items lose line breaks
// and repeated spaces, the body only the space at its ends. SQL without the clause comes back as
// it was, with an empty second part.
std::pair<QString, QString> SplitOrderBy(const QString& sql)
{
    const qsizetype at = lastOrderBy(sql);
    if (at < 0)
        return {sql, QString()};
    static const QRegularExpression head(QStringLiteral("^ORDER\\s+BY\\s*"), QRegularExpression::CaseInsensitiveOption);
    QString items = sql.mid(at);
    items.remove(head);
    return {sql.left(at).trimmed(), items.simplified()};
}

// Takes the old clause off before adding the new one, so repeated calls leave a single ORDER BY.
// An empty `orderBy` just removes the clause.
QString ReplaceOrderBy(const QString& sql, const QString& orderBy)
{
    const QString body = SplitOrderBy(sql).first.trimmed();
    return orderBy.isEmpty() ? body : body + QStringLiteral("\nORDER BY ") + orderBy;
}

// ---- The step dialog ----

WizardSteps::WizardSteps(const QString& caption, const QStringList& steps)
{
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_steps = new QListWidget;
    m_steps->setObjectName(QStringLiteral("steps"));
    m_steps->setFlow(QListView::LeftToRight);
    m_steps->setMaximumHeight(34);
    QFont bold = m_steps->font();
    bold.setBold(true);
    m_steps->setFont(bold);
    // The captions are only the list on top; the pages themselves come later through addPage, and
    // there may be fewer pages than captions.
    for (int i = 0; i < steps.size(); ++i)
        m_steps->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(steps[i]));
    m_steps->setCurrentRow(0);
    m_pages = new QStackedWidget;
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    QPalette red = m_message->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_message->setPalette(red);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // On the first page the button does nothing.
    button(buttons, QStringLiteral("< Back"), [this] {
        if (step() > 0)
            goTo(step() - 1);
    })->setObjectName(QStringLiteral("back"));
    button(buttons, QStringLiteral("Next >"), [this] { next(); })->setObjectName(QStringLiteral("next"));
    button(buttons, QStringLiteral("Cancel"), [this] { reject(); })->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(m_steps);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    // A click on a step goes there as the buttons do, through the page's checks.
    connect(m_steps, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { goTo(m_steps->row(item)); });
    resize(640, 460);
}

int WizardSteps::step() const
{
    return m_pages->currentIndex();
}

QString WizardSteps::message() const
{
    return m_message->text();
}

// The stack makes its first page current, which takes step() from -1 to 0, and it owns the pages
// from then on. The order of the calls gives the page numbers that check receives.
void WizardSteps::addPage(QWidget* page)
{
    m_pages->addWidget(page);
}

// The single way to change the page, for the buttons and the step list alike. A failed check shows
// its reason and leaves the page where it is; success clears the message.
void WizardSteps::goTo(int target)
{
    const int from = step();
    if (target == from)
        return;
    // Going back checks nothing: a page is only ever left forward once it is valid.
    const QString failure = target > from ? check(from, target) : QString();
    m_message->setText(failure);
    if (!failure.isEmpty()) {
        QApplication::beep();
        // A click on the list has already marked the step clicked, so the mark is set back to the
        // page still shown.
        m_steps->setCurrentRow(from);
        return;
    }
    // A target past the last page finishes the wizard. The browsing and editing wizards have one
    // page, so their "Finish" step (1 >= 1) accepts at once; the report wizard has six and accepts
    // on Next from the sixth (6 >= 6).
    if (target >= m_pages->count()) {
        accept();
        return;
    }
    // A forward jump passes through the pages between, each checked in turn.
    if (target > from + 1) {
        // Only page `from` has been checked so far. Showing the next one makes step() return it,
        // so the repeated call checks that page in its turn. A jump from 0 to 3 checks 0, 1 and 2;
        // if 1 fails, the user stays on 1 with its message. Going straight to the target would
        // skip the checks that fill the lists between.
        m_pages->setCurrentIndex(from + 1);
        goTo(target);
        return;
    }
    m_pages->setCurrentIndex(target);
    // The limit keeps a step marked even if there were more pages than captions.
    m_steps->setCurrentRow(std::min(target, m_steps->count() - 1));
}

// ---- The report wizard ----

ReportWizard::ReportWizard(const QString& name, std::function<QStringList(const QString&)> fieldsOf)
    : WizardSteps(QStringLiteral("Wizard to Create Report Form"),
                  {QStringLiteral("Name, Title and SQL"), QStringLiteral("Fields to Display"),
                   QStringLiteral("Sort Order"), QStringLiteral("Grouping Fields"),
                   QStringLiteral("Captions and Format"), QStringLiteral("Finish")}),
      m_fieldsOf(std::move(fieldsOf))
{
    // The pages must be added in the order of the captions above, because the cases in check go by
    // page number.
    QFormLayout* form = nullptr;
    QWidget* first = introPage({QStringLiteral("The report you requested does not exist. So the system will take the "
                                               "steps with you "),
                                QStringLiteral("in order to build the report the way you want.. All the information "
                                               "that you will provide"),
                                QStringLiteral("it will placed into the resource file (*.RT).")},
                               form);
    nameEdit = new QLineEdit(name);
    nameEdit->setObjectName(QStringLiteral("name"));
    titleEdit = new QLineEdit(QStringLiteral("I am the title of the report"));
    titleEdit->setObjectName(QStringLiteral("title"));
    sqlEdit = new QPlainTextEdit(kInitialSql);
    sqlEdit->setObjectName(QStringLiteral("sql"));
    form->addRow(QStringLiteral("Resource Name"), nameEdit);
    form->addRow(QStringLiteral("Title"), titleEdit);
    form->addRow(QStringLiteral("SQL script"), sqlEdit);
    addPage(first);

    QVBoxLayout* buttons = nullptr;
    addPage(pairPage(QStringLiteral("Available fields"), available,
                     QStringLiteral("Fields to display (in order of appearance)"), display, buttons));
    button(buttons, QStringLiteral("All >>"), [this] { moveAll(available, display); });
    button(buttons, QStringLiteral(">"), [this] { moveItem(available, display, {}); });
    button(buttons, QStringLiteral("<< All "), [this] { moveAll(display, available); });
    connect(available, &QListWidget::itemDoubleClicked, this, [this] { moveItem(available, display, {}); });
    // A double click is the way to take back a single field here, as the buttons only offer "<<
    // All " for that direction.
    connect(display, &QListWidget::itemDoubleClicked, this, [this] { moveItem(display, available, {}); });

    addPage(pairPage(QStringLiteral("Available fields"), sortAvailable, QStringLiteral("Fields to sort by"), sortBy,
                     buttons));
    // Moves the field with its direction attached, so "NAME" arrives as "NAME DESC" and the items
    // can later be joined into an ORDER BY as they stand. The current item is tested here because
    // its text is needed before moveItem does its own test.
    const auto sortInto = [this](const char* direction) {
        if (QListWidgetItem* item = sortAvailable->currentItem())
            moveItem(sortAvailable, sortBy, item->text() + QLatin1String(direction));
    };
    button(buttons, QStringLiteral("Ascending >"), [sortInto] { sortInto(" ASC"); });
    button(buttons, QStringLiteral("Descending >"), [sortInto] { sortInto(" DESC"); });
    // Takes the direction off again, so "NAME DESC" goes back as "NAME". Were nothing left of the
    // text, value(0) would give an empty one and moveItem would keep the item's own.
    button(buttons, QStringLiteral("<"), [this] {
        if (QListWidgetItem* item = sortBy->currentItem())
            moveItem(sortBy, sortAvailable, SortedFieldsOf(item->text(), 1).value(0));
    });

    addPage(pairPage(QStringLiteral("Available sorted fields"), groupAvailable,
                     QStringLiteral("Field grouping to display (from general to detail)"), grouping, buttons));
    button(buttons, QStringLiteral("All >>"), [this] { moveAll(groupAvailable, grouping); });
    button(buttons, QStringLiteral(">"), [this] { moveItem(groupAvailable, grouping, {}); });
    button(buttons, QStringLiteral("<"), [this] { moveItem(grouping, groupAvailable, {}); });
    button(buttons, QStringLiteral("<< All "), [this] { moveItem(grouping, groupAvailable, {}); });

    auto* fifth = new QWidget;
    auto* fifthLayout = new QVBoxLayout(fifth);
    fifthLayout->addWidget(new QLabel(QStringLiteral("Fields to display in order of their appearance")));
    // The columns are used by number: check fills 0 to 3 in this order, and built reads the field
    // from 0 and the caption from 1.
    captions = new QTableWidget(0, 4);
    captions->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Caption"), QStringLiteral("Format"), QStringLiteral("Sum")});
    const int widths[] = {110, 110, 80, 80};
    for (int column = 0; column < 4; ++column)
        captions->setColumnWidth(column, widths[column]);
    fifthLayout->addWidget(captions);
    addPage(fifth);
    auto* last = new QWidget;
    (new QVBoxLayout(last))->addWidget(new QLabel(QStringLiteral("Display the Report!")));
    addPage(last);
}

// `page` is the one being left, and an empty result lets the user go on. Each of the first four
// cases also fills the page that follows. The pairs of lists are filled only while both are empty,
// so going back and forward again keeps what the user has moved. When the name and the title both
// fail, the title's message is shown, as it is set last.
QString ReportWizard::check(int page, int)
{
    QString failure;
    switch (page) {
    case 0: {
        if (reports::GeneratedFileName(nameEdit->text(), QStringLiteral("RT")).isEmpty())
            failure = QStringLiteral("Report must has as a name a valid file name (*.RT)");
        if (titleEdit->text().trimmed().isEmpty())
            failure = QStringLiteral("Report must have a title");
        const QString sql = sqlEdit->toPlainText().trimmed();
        if (sql.isEmpty()) {
            failure = kBadSql;
        } else if (failure.isEmpty()) {
            // The query is made only for a page whose name and title passed.
            try {
                // The call throws when the statement does not open, so m_sql is set only to SQL
                // that did open. The later pages and built work from m_sql and not from the text
                // field.
                m_fields = m_fieldsOf(sql);
                m_sql = sql;
            } catch (const std::exception&) {
                failure = kBadSql;
            }
            if (m_fields.isEmpty())
                failure = kBadSql;
        }
        if (failure.isEmpty() && available->count() == 0 && display->count() == 0)
            available->addItems(m_fields);
        break;
    }
    case 1:
        if (display->count() == 0) {
            failure = QStringLiteral("At least one field must be selected to display");
            break;
        }
        if (sortAvailable->count() == 0 && sortBy->count() == 0) {
            const QString orderBy = SplitOrderBy(m_sql).second;
            // The statement's own ORDER BY is offered as the first choice, and the displayed
            // fields it does not name remain available. With "ORDER BY name" and the fields NAME
            // and CITY displayed, "name ASC" is already chosen and CITY is left. Names are
            // compared without case because the SQL may write them differently from the query's
            // fields.
            sortBy->addItems(SortItemsOf(orderBy, int(m_fields.size())));
            const QStringList sorted = SortedFieldsOf(orderBy, int(m_fields.size()));
            for (const QString& field : itemsOf(display))
                if (!sorted.contains(field, Qt::CaseInsensitive))
                    sortAvailable->addItem(field);
        }
        break;
    case 2:
        if (sortBy->count() == 0) {
            failure = QStringLiteral("At least one field must be selected to sort by");
            break;
        }
        // The user's choice replaces the clause in m_sql: "SELECT * FROM T ORDER BY A" with "B
        // DESC" chosen becomes "SELECT * FROM T", a new line and "ORDER BY B DESC". Leaving this
        // page a second time therefore replaces the clause again and does not add another.
        m_sql = ReplaceOrderBy(m_sql, JoinSortItems(itemsOf(sortBy)));
        // Only the sorted fields are offered for grouping, in their sort order and without
        // directions.
        if (groupAvailable->count() == 0 && grouping->count() == 0)
            groupAvailable->addItems(SortedFieldsOf(JoinSortItems(itemsOf(sortBy)), int(m_fields.size())));
        break;
    case 3:
        // Unlike the lists, the table is made anew each time this page is left forward. It thus
        // follows the current display list, and captions typed before are replaced by the field
        // names.
        captions->setRowCount(0);
        for (const QString& field : itemsOf(display)) {
            const int row = captions->rowCount();
            captions->insertRow(row);
            auto* fieldItem = new QTableWidgetItem(field);
            // The name is what built hands on as the field, so the user may change the caption
            // beside it but not the name.
            fieldItem->setFlags(fieldItem->flags() & ~Qt::ItemIsEditable);
            captions->setItem(row, 0, fieldItem);
            captions->setItem(row, 1, new QTableWidgetItem(field));
            captions->setItem(row, 2, new QTableWidgetItem(QStringLiteral("%s")));
            captions->setItem(row, 3, new QTableWidgetItem(QString()));
        }
        break;
    default: break;
    }
    return failure;
}

// Meant for an accepted wizard: the rows come from leaving the grouping page and the final SQL
// from leaving the sort page. The items are read without a test because check puts one in each
// cell of a row. The SQL is split into lines, and runReportWizard joins them again to open it.
ReportWizardResult ReportWizard::built() const
{
    ReportWizardResult r;
    r.name = reports::GeneratedFileName(nameEdit->text(), QStringLiteral("RT"));
    r.title = titleEdit->text();
    r.sql = m_sql.split(u'\n');
    for (int row = 0; row < captions->rowCount(); ++row) {
        r.fields << captions->item(row, 0)->text();
        r.captions << captions->item(row, 1)->text();
    }
    return r;
}

// ---- The browsing and editing wizards ----

BrowsingWizard::BrowsingWizard(const QString& name, std::function<QStringList(const QString&)> fieldsOf)
    : WizardSteps(QStringLiteral("Wizard to Create Browsing Form"),
                  {QStringLiteral("Name, Title and SQL Select Statement"), QStringLiteral("Finish")}),
      m_fieldsOf(std::move(fieldsOf))
{
    QFormLayout* form = nullptr;
    QWidget* page = introPage({QStringLiteral("The data browser you requested does not exist. So the system will take "
                                              "the steps with you "),
                               QStringLiteral("in order to build the data browser the way you want.. All the "
                                              "information that you will provide"),
                               QStringLiteral("it will placed into the resource file (*.FM).")},
                              form);
    nameEdit = new QLineEdit(name);
    nameEdit->setObjectName(QStringLiteral("name"));
    titleEdit = new QLineEdit(QStringLiteral("I am the title of the data browser"));
    titleEdit->setObjectName(QStringLiteral("title"));
    sqlEdit = new QPlainTextEdit(kInitialSql);
    sqlEdit->setObjectName(QStringLiteral("sql"));
    form->addRow(QStringLiteral("Resource Name"), nameEdit);
    form->addRow(QStringLiteral("Title"), titleEdit);
    form->addRow(QStringLiteral("SQL script"), sqlEdit);
    addPage(page);
}

// The arguments are ignored because there is just one page to leave. All the tests run, and the
// last that fails gives the message, so an SQL error hides one about the title or the name.
QString BrowsingWizard::check(int, int)
{
    QString failure;
    if (reports::GeneratedFileName(nameEdit->text(), QStringLiteral("FM")).isEmpty())
        failure = QStringLiteral("Form must has as a name a valid file name (*.FM)");
    if (titleEdit->text().trimmed().isEmpty())
        failure = QStringLiteral("Browsing form must have a title");
    const QString sql = sqlEdit->toPlainText().trimmed();
    try {
        if (sql.isEmpty() || m_fieldsOf(sql).isEmpty())
            failure = kBadSql;
    } catch (const std::exception&) {
        failure = kBadSql;
    }
    return failure;
}

EditingWizard::EditingWizard(const QString& name, const QStringList& tables)
    : WizardSteps(QStringLiteral("Wizard to Create Editing Form"),
                  {QStringLiteral("Name, Title and Database Table"), QStringLiteral("Finish")}),
      m_tables(tables)
{
    QFormLayout* form = nullptr;
    QWidget* page = introPage({QStringLiteral("The editing form you requested does not exist. So the system will take "
                                              "the steps with you "),
                               QStringLiteral("in order to build the editing form the way you want.. All the "
                                              "information that you will provide"),
                               QStringLiteral("it will placed into the resource file (*.FM).")},
                              form);
    nameEdit = new QLineEdit(name);
    nameEdit->setObjectName(QStringLiteral("name"));
    tableBox = new QComboBox;
    tableBox->setObjectName(QStringLiteral("table"));
    tableBox->setEditable(true);
    tableBox->addItems(tables);
    // addItems selects the first table by itself; this clears it, so the user has to choose one
    // and does not get a form for whichever table sorts first.
    tableBox->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Resource Name"), nameEdit);
    form->addRow(QStringLiteral("Table Name"), tableBox);
    addPage(page);
}

// Next and the "Finish" step both come here, as there is one page. The table is compared without
// case and without spaces at its ends; the name and the table are both tested, and a wrong table
// hides the message about the name.
QString EditingWizard::check(int, int)
{
    QString failure;
    if (reports::GeneratedFileName(nameEdit->text(), QStringLiteral("FM")).isEmpty())
        failure = QStringLiteral("Form must has as a name a valid file name (*.FM)");
    // A typed table must be one of the schema's.
    if (!m_tables.contains(tableBox->currentText().trimmed(), Qt::CaseInsensitive))
        failure = QStringLiteral("Form must be driven by a valid Table Name");
    return failure;
}

// ---- The built-ins ----

namespace {

// The fields of a SELECT opened on the session, through the server on a client.
std::function<QStringList(const QString&)> fieldsOn(TZThread* session)
{
    // The returned function keeps the session's pointer, so the session must outlive the wizard
    // that holds it. One row is enough, since only the field names are wanted. A statement that
    // fails to open is thrown with the query's last error; the wizards catch it and show their own
    // message.
    return [session](const QString& sql) {
        TZQuery query(session);
        query.SQL = TextLines(sql);
        query.Silent = true;
        query.FetchRowCount = 1;
        query.UseClientMode();
        query.Activate(true);
        if (!query.LastError.isEmpty() || !query.IsOpen())
            throw Exception(query.LastError);
        QStringList fields;
        for (int i = 0; i < query.fieldCount(); ++i)
            fields << query.field(i).fieldName();
        return fields;
    };
}

// The display widths of the named fields of a SELECT opened on the session (10 for a
// field it does not give).
std::vector<int> displayWidths(TZThread& session, const QString& sql, const QStringList& names)
{
    TZQuery query(&session);
    query.SQL = TextLines(sql);
    query.Silent = true;
    query.FetchRowCount = 1;
    query.UseClientMode();
    query.Activate(true);
    std::vector<int> widths;
    // One width for each name, in the same order, so that the result lines up with the report's
    // fields. If the query did not open, the inner loop does not run and each name keeps 10.
    for (const QString& name : names) {
        int width = 10;
        for (int i = 0; query.IsOpen() && i < query.fieldCount(); ++i)
            if (query.field(i).fieldName().compare(name, Qt::CaseInsensitive) == 0)
                width = reports::DisplayWidth(query.field(i).typeCode(), query.field(i).size());
        widths.push_back(width);
    }
    return widths;
}

// Each runs its wizard and generates its result; the file written ("" when cancelled).
QString runReportWizard(FormRuntime& forms, TZThread& session, const QString& name, bool open)
{
    ReportWizard wizard(name, fieldsOn(&session));
    if (wizard.exec() != QDialog::Accepted)
        return {};
    // Read only after the dialog was accepted, when the checks have completed m_sql and the
    // caption table.
    const ReportWizardResult r = wizard.built();
    reports::WizardReport report;
    report.name = r.name;
    report.title = r.title;
    report.sql = r.sql;
    report.fields = r.fields;
    report.captions = r.captions;
    report.displayWidths = displayWidths(session, r.sql.join(u'\n'), r.fields);
    return reports::GenerateWizardReport(forms, session, report, open);
}

QString runBrowsingWizard(FormRuntime& forms, TZThread& session, const QString& name, const QString& table, bool open)
{
    BrowsingWizard wizard(name, fieldsOn(&session));
    // A known table gives a ready statement, such as "SELECT * FROM ORDERS", in place of the
    // initial text; the user may still change it.
    if (!table.isEmpty())
        wizard.sqlEdit->setPlainText(QStringLiteral("SELECT * FROM %1").arg(table));
    if (wizard.exec() != QDialog::Accepted)
        return {};
    reports::DefaultFormQuery query;
    query.formFile = wizard.nameEdit->text();
    query.caption = wizard.titleEdit->text();
    query.sql = wizard.sqlEdit->toPlainText().split(u'\n');
    return reports::GenerateBrowseForm(forms, session, query, open);
}

// The cast gives null both without an application object and for a plain QCoreApplication, so
// either counts as no screen.
bool hasScreen()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

// Returns true only when a form was really generated; a cancelled wizard, a refused question, an
// unknown mode or an error gives false. The generators are told not to open the result, unlike in
// the commands below, which pass true. Standard exceptions end here as a message to the user and
// do not reach the caller.
bool OfferToGenerateForm(FormRuntime& forms, TZThread* session, const QString& modeWord, const QString& resourceName,
                         const QString& table)
{
    // Only where someone sees the screen: a wizard waits for its user.
    if (!session || !session->Application || !hasScreen() || !ui::IsInteractive() || !MayDevelop(session))
        return false;
    const QString mode = modeWord.trimmed();
    try {
        if (mode.compare(QLatin1String("ptBrowse"), Qt::CaseInsensitive) == 0)
            return !runBrowsingWizard(forms, *session, resourceName, table, false).isEmpty();
        if (mode.compare(QLatin1String("ptReport"), Qt::CaseInsensitive) == 0
            || mode.compare(QLatin1String("ptPrint"), Qt::CaseInsensitive) == 0)
            return !runReportWizard(forms, *session, resourceName, false).isEmpty();
        // The three modes that work on a single record share one editing form, which can only be
        // built from a known table.
        const bool recordMode = mode.compare(QLatin1String("ptEdit"), Qt::CaseInsensitive) == 0
                                || mode.compare(QLatin1String("ptAppend"), Qt::CaseInsensitive) == 0
                                || mode.compare(QLatin1String("ptDelete"), Qt::CaseInsensitive) == 0;
        if (!recordMode || table.isEmpty())
            return false;
        // No wizard is needed here: the name and the table are already known, so one question is
        // enough before the form is generated.
        if (!UserAtScreen().Confirm(
                QStringLiteral("The form %1 does not exist. Generate it from the table %2?").arg(resourceName, table)))
            return false;
        return !reports::CreateEditForm(forms, *session, table, resourceName).isEmpty();
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(
            QStringLiteral("A_USERS_MESSAGE"),
            QStringLiteral("creation of %1 failed because :%2").arg(resourceName, ExceptionMessage(e)));
        return false;
    }
}

void RegisterFormWizardCommands(ScriptEngine& engine, FormRuntime& forms,
                                std::function<bool(const CommandCall&)> allowed)
{
    // Gives the session or throws a script error that names the command. The commands call it only
    // after `allowed` has agreed, so someone without the right gets neither an error nor a window.
    const auto sessionOf = [](const CommandCall& call) -> TZThread& {
        if (!call.session || !call.session->Application)
            throw EScriptError(QStringLiteral("The command %1 needs the session of an application").arg(call.name));
        if (!hasScreen())
            throw EScriptError(QStringLiteral("The command %1 opens a window, which needs the screen").arg(call.name));
        return *call.session;
    };
    // `forms` is held by reference in each of the three commands and must live as long as the
    // engine can run them. The first argument, if there is one, becomes the proposed name.
    engine.commands().add(QStringLiteral("NewReportForm"), [&forms, allowed, sessionOf](CommandCall& call) {
        if (allowed(call))
            runReportWizard(forms, sessionOf(call), call.args.count() > 0 ? call.args.at(0) : QString(), true);
    });
    engine.commands().add(QStringLiteral("NewBrowseForm"), [&forms, allowed, sessionOf](CommandCall& call) {
        if (allowed(call))
            runBrowsingWizard(forms, sessionOf(call), call.args.count() > 0 ? call.args.at(0) : QString(), {}, true);
    });
    engine.commands().add(QStringLiteral("NewEditForm"), [&forms, allowed, sessionOf](CommandCall& call) {
        if (!allowed(call))
            return;
        TZThread& session = sessionOf(call);
        QStringList tables;
        // The names are copied for the box and for the wizard's check. Without a schema the list
        // is empty and the check accepts no table, so the user can only cancel.
        if (const TRdb* schema = session.Application->Schema.get())
            for (const auto& table : schema->tables)
                tables << table->name;
        tables.sort(Qt::CaseInsensitive);
        EditingWizard wizard((call.args.count() > 0 ? call.args.at(0) : QString()), tables);
        if (wizard.exec() != QDialog::Accepted)
            return;
        const QString file =
            reports::CreateEditForm(forms, session, wizard.tableBox->currentText().trimmed(), wizard.nameEdit->text());
        // The new form is opened by a script command, ready to append a record. ScriptLiteral
        // writes the file name as a literal of the script, so that it arrives as one argument.
        call.engine.RunCommandText(QStringLiteral("call OpenFormTop(\"ptAppend\",%1)").arg(ScriptLiteral(file)),
                                   nullptr, &session);
    });
    // An open that does not find its form offers to make it.
    SetMissingFormOffer(
        [](FormRuntime& runtime, const QString& modeWord, const QString& resourceName, const QString& table,
           TZThread* session) { return OfferToGenerateForm(runtime, session, modeWord, resourceName, table); });
}

}  // namespace zentra
