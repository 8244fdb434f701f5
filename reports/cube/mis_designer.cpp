/*
 * Builds the query designer's window and carries a query from the visual builder, or from typed
 * text, to fields, forms and cube reports. A change in the builder runs through queryChanged,
 * which writes the designed SQL, the final SQL and the parameter edits. Whatever runs or generates
 * afterwards starts from the final SQL's memo and the values in those edits. Design and SetDesign
 * turn the window's state into a design and back for saving, opening and cube generation. The
 * measure and dimension lists run parallel to two vectors, row by row, so both sides must change
 * together.
 */
#include "reports/cube/mis_designer.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "cube/cube_aggregates.h"
#include "cube/cube_report_file.h"
#include "cube/cube_view.h"
#include "cube/mis_query_page.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "platform/ui/window_placement.h"
#include "reports/cube/cube_generation.h"
#include "reports/default_forms.h"
#include "storage/query/zquery.h"
#include "storage/schema/published_tables.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/emb_sql.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zentra {

using namespace cube;

namespace {

// Handing the widget back lets it be created, named and assigned in one expression. The object
// name is what Qt's findChild looks up.
template <class W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// Null when the session has no application, so the schema view may be built over a null schema.
const TRdb* schemaOf(const TZThread& session)
{
    return session.Application ? session.Application->Schema.get() : nullptr;
}

// The test ignores case but wants SELECT as the very first characters with a space after it:
// "select A from T" passes, while a leading blank or a line break right after the word does not.
bool beginsWithSelect(const QString& sql)
{
    return sql.toUpper().startsWith(QLatin1String("SELECT "));
}

}  // namespace

// The window keeps references to the runtime and the session, so both must outlive it. Signals are
// connected only after the widgets exist, and the starting state is set last, because some of
// those settings work through the connected slots.
MisDesignerWindow::MisDesignerWindow(FormRuntime& runtime, TZThread& session)
    : QWidget(nullptr), m_runtime(runtime), m_session(session)
{
    setObjectName(QStringLiteral("MISCreateFrm"));
    setWindowTitle(QStringLiteral("MIS Reporting"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Title"), this));
    m_title = named(new QLineEdit(this), QStringLiteral("title"));
    top->addWidget(m_title, 1);
    m_report = named(new QCheckBox(QStringLiteral("Report"), this), QStringLiteral("report"));
    m_sqlMode = named(new QCheckBox(QStringLiteral("SQL"), this), QStringLiteral("sqlMode"));
    m_fullSchema = named(new QCheckBox(QStringLiteral("Full Schema"), this), QStringLiteral("fullSchema"));
    auto* open = NamedButton(QStringLiteral("open"), QStringLiteral("Open"), this);
    auto* save = NamedButton(QStringLiteral("save"), QStringLiteral("Save"), this);
    auto* saveAs = NamedButton(QStringLiteral("saveAs"), QStringLiteral("Save As..."), this);
    m_run = NamedButton(QStringLiteral("run"), QStringLiteral("!"), this);
    top->addWidget(m_report);
    top->addWidget(m_sqlMode);
    top->addWidget(m_run);
    top->addWidget(m_fullSchema);
    for (QPushButton* b : {open, save, saveAs})
        top->addWidget(b);
    layout->addLayout(top);

    m_pages = named(new QTabWidget(this), QStringLiteral("pages"));
    m_queryPage = new MisQueryPage(m_pages);
    m_pages->addTab(m_queryPage, QStringLiteral("Query Design"));
    m_parametersPage = new QWidget(m_pages);
    auto* parametersLayout = new QVBoxLayout(m_parametersPage);
    // This empty form layout has to stay the first item of the page's layout: fillParameters
    // fetches it with itemAt(0) and casts it without a check.
    parametersLayout->addLayout(new QFormLayout);
    auto* apply = NamedButton(QStringLiteral("apply"), QStringLiteral("Apply"), m_parametersPage);
    parametersLayout->addWidget(apply, 0, Qt::AlignLeft);
    parametersLayout->addStretch(1);
    m_pages->addTab(m_parametersPage, QStringLiteral("Parameters"));
    m_sqlPage = new QWidget(m_pages);
    auto* sqlLayout = new QVBoxLayout(m_sqlPage);
    m_designedSql = named(new QPlainTextEdit(m_sqlPage), QStringLiteral("designedSql"));
    // The builder writes this SQL; it is read here, not parsed back into the builder.
    m_designedSql->setReadOnly(true);
    m_sql = named(new QPlainTextEdit(m_sqlPage), QStringLiteral("sql"));
    sqlLayout->addWidget(m_designedSql, 1);
    sqlLayout->addWidget(m_sql, 1);
    auto* generate = new QHBoxLayout;
    auto* createBrowser = NamedButton(QStringLiteral("createBrowser"), QStringLiteral("Create Browser"), m_sqlPage);
    auto* createReport = NamedButton(QStringLiteral("createReport"), QStringLiteral("Create Report"), m_sqlPage);
    generate->addWidget(createBrowser);
    generate->addWidget(createReport);
    generate->addStretch(1);
    sqlLayout->addLayout(generate);
    m_pages->addTab(m_sqlPage, QStringLiteral("SQL/Data"));

    auto* cubePage = m_cubePage = new QWidget(m_pages);
    auto* grid = new QGridLayout(cubePage);
    m_available = named(new QListWidget(cubePage), QStringLiteral("available"));
    m_measureList = named(new QListWidget(cubePage), QStringLiteral("measures"));
    m_dimensionList = named(new QListWidget(cubePage), QStringLiteral("dimensions"));
    // Measures above dimensions, each beside its ">" and "<" and its settings.
    grid->addWidget(new QLabel(QStringLiteral("Available Fields"), cubePage), 0, 0);
    // Spans rows 1 to 4, beside the measures (rows 1 and 2), the dimensions' label (row 3) and the
    // dimensions (row 4).
    grid->addWidget(m_available, 1, 0, 4, 1);
    auto* addMeasure = NamedButton(QStringLiteral("addMeasure"), QStringLiteral(">"), cubePage);
    auto* removeMeasure = NamedButton(QStringLiteral("removeMeasure"), QStringLiteral("<"), cubePage);
    auto* addDimension = NamedButton(QStringLiteral("addDimension"), QStringLiteral(">"), cubePage);
    auto* removeDimension = NamedButton(QStringLiteral("removeDimension"), QStringLiteral("<"), cubePage);
    auto* measureButtons = new QVBoxLayout;
    measureButtons->addWidget(addMeasure);
    measureButtons->addWidget(removeMeasure);
    auto* dimensionButtons = new QVBoxLayout;
    dimensionButtons->addWidget(addDimension);
    dimensionButtons->addWidget(removeDimension);
    grid->addLayout(measureButtons, 2, 1);
    grid->addLayout(dimensionButtons, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Measures"), cubePage), 0, 2);
    grid->addWidget(m_measureList, 1, 2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dimensions"), cubePage), 3, 2);
    grid->addWidget(m_dimensionList, 4, 2);
    // Only rows 2 and 4 take spare height, so the two lists grow while the labels and the publish
    // line keep their size.
    grid->setRowStretch(2, 1);
    grid->setRowStretch(4, 1);
    auto* measureSettings = new QFormLayout;
    m_measureDisplay = named(new QLineEdit(cubePage), QStringLiteral("measureDisplay"));
    m_measureFormat = named(new QLineEdit(cubePage), QStringLiteral("measureFormat"));
    m_calcType = named(new QComboBox(cubePage), QStringLiteral("calcType"));
    m_calcType->addItems(AggregateWords());
    measureSettings->addRow(QStringLiteral("Display"), m_measureDisplay);
    measureSettings->addRow(QStringLiteral("Format"), m_measureFormat);
    measureSettings->addRow(QStringLiteral("Calculation Type"), m_calcType);
    grid->addLayout(measureSettings, 1, 3, 2, 1);
    auto* dimensionSettings = new QFormLayout;
    m_dimensionDisplay = named(new QLineEdit(cubePage), QStringLiteral("dimensionDisplay"));
    m_dimensionType = named(new QComboBox(cubePage), QStringLiteral("dimensionType"));
    m_dimensionType->addItems({QStringLiteral("column"), QStringLiteral("row")});
    m_wrapTo = named(new QComboBox(cubePage), QStringLiteral("wrapTo"));
    // The empty first entry stands for no date grouping. showDimension falls back on index 0, so
    // it must stay first.
    m_wrapTo->addItems({QString(), QStringLiteral("years"), QStringLiteral("months"), QStringLiteral("days"),
                        QStringLiteral("quarter"), QStringLiteral("week"), QStringLiteral("custom")});
    dimensionSettings->addRow(QStringLiteral("Display"), m_dimensionDisplay);
    dimensionSettings->addRow(QStringLiteral("Type"), m_dimensionType);
    dimensionSettings->addRow(QStringLiteral("Wrap To"), m_wrapTo);
    grid->addLayout(dimensionSettings, 4, 3);
    auto* publishLine = new QHBoxLayout;
    publishLine->addWidget(new QLabel(QStringLiteral("Cube report (*.mi)"), cubePage));
    m_cubeName = named(new QLineEdit(cubePage), QStringLiteral("cubeName"));
    publishLine->addWidget(m_cubeName, 1);
    auto* create = NamedButton(QStringLiteral("createCube"), QStringLiteral("Create Pivot Cube"), cubePage);
    auto* publish = NamedButton(QStringLiteral("publish"), QStringLiteral("Publish!"), cubePage);
    publishLine->addWidget(create);
    publishLine->addWidget(publish);
    grid->addLayout(publishLine, 5, 0, 1, 4);
    m_pages->addTab(cubePage, QStringLiteral("Cube Report"));
    layout->addWidget(m_pages, 1);

    // RunSql lets a failing query's exception through, so the click is guarded; CreateBrowser and
    // CreateReport catch their own.
    connect(m_run, &QPushButton::clicked, this, [this] { guarded(QStringLiteral("!"), [this] { RunSql(); }); });
    connect(createBrowser, &QPushButton::clicked, this, [this] { CreateBrowser(); });
    connect(createReport, &QPushButton::clicked, this, [this] { CreateReport(); });
    // In SQL mode queryChanged returns at once, so there the button only turns to the SQL page.
    connect(apply, &QPushButton::clicked, this, [this] {
        queryChanged();
        m_pages->setCurrentWidget(m_sqlPage);
    });
    connect(m_sqlMode, &QCheckBox::toggled, this, [this](bool on) { setSqlMode(on); });
    connect(m_fullSchema, &QCheckBox::toggled, this, [this](bool on) { setFullSchema(on); });
    connect(m_report, &QCheckBox::toggled, this, [this](bool on) { showPage(m_cubePage, on); });
    // The fields are listed anew on each arrival at the cube page. In SQL mode that means running
    // the typed query, which can raise, hence the guard.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_pages->currentWidget() == m_cubePage)
            guarded(QStringLiteral("Cube Report"), [this] { showAvailableFields(); });
    });
    m_queryPage->Changed = [this] { queryChanged(); };
    connect(open, &QPushButton::clicked, this, [this] { openDesign(); });
    // The path is tested at the click, not when connecting: a design that has no file yet asks for
    // one, later saves go straight to it.
    connect(save, &QPushButton::clicked, this, [this] { saveDesign(DesignPath.isEmpty()); });
    connect(saveAs, &QPushButton::clicked, this, [this] { saveDesign(true); });
    // The explicit "this->" is needed because the local button pointers addMeasure and
    // addDimension hide the methods of the same names.
    connect(addMeasure, &QPushButton::clicked, this, [this] { this->addMeasure(); });
    connect(addDimension, &QPushButton::clicked, this, [this] { this->addDimension(); });
    // "<" takes the selected entry away and selects the last one left.
    connect(removeMeasure, &QPushButton::clicked, this, [this] {
        const int row = m_measureList->currentRow();
        if (row < 0)
            return;
        m_measures.erase(m_measures.begin() + row);
        delete m_measureList->takeItem(row);
        m_measureList->setCurrentRow(m_measureList->count() - 1);
    });
    connect(removeDimension, &QPushButton::clicked, this, [this] {
        const int row = m_dimensionList->currentRow();
        if (row < 0)
            return;
        m_dimensions.erase(m_dimensions.begin() + row);
        delete m_dimensionList->takeItem(row);
        m_dimensionList->setCurrentRow(m_dimensionList->count() - 1);
    });
    connect(m_measureList, &QListWidget::currentRowChanged, this, [this] { showMeasure(); });
    connect(m_dimensionList, &QListWidget::currentRowChanged, this, [this] { showDimension(); });
    // Editing a setting stores it into the selected entry; the list's text stays.
    const auto measureEdited = [this](auto set) {
        // Wraps a setter into a slot that writes to the entry of the current row. The combo box's
        // currentTextChanged also fires when showMeasure fills it, so without the m_showing test,
        // moving to another row could write into that entry; textEdited fires for the user's
        // typing only.
        return [this, set](const QString& text) {
            const int row = m_measureList->currentRow();
            if (!m_showing && row >= 0)
                set(m_measures[std::size_t(row)], text);
        };
    };
    connect(m_measureDisplay, &QLineEdit::textEdited, this,
            measureEdited([](DesignMeasure& m, const QString& t) { m.display = t; }));
    connect(m_measureFormat, &QLineEdit::textEdited, this,
            measureEdited([](DesignMeasure& m, const QString& t) { m.format = t; }));
    connect(m_calcType, &QComboBox::currentTextChanged, this,
            measureEdited([](DesignMeasure& m, const QString& t) { m.calcType = t; }));
    // The same wrapper for dimensions, guarded by the same flag because the type and grouping
    // boxes also signal when showDimension sets them.
    const auto dimensionEdited = [this](auto set) {
        return [this, set](const QString& text) {
            const int row = m_dimensionList->currentRow();
            if (!m_showing && row >= 0)
                set(m_dimensions[std::size_t(row)], text);
        };
    };
    connect(m_dimensionDisplay, &QLineEdit::textEdited, this,
            dimensionEdited([](DesignDimension& d, const QString& t) { d.display = t; }));
    connect(m_dimensionType, &QComboBox::currentTextChanged, this,
            dimensionEdited([](DesignDimension& d, const QString& t) { d.type = t; }));
    connect(m_wrapTo, &QComboBox::currentTextChanged, this,
            dimensionEdited([](DesignDimension& d, const QString& t) { d.wrapTo = t; }));
    // Typing in the SQL memo does not refresh the parameter edits, so they are rebuilt here first;
    // Design then reads a value for each name the SQL has now.
    connect(create, &QPushButton::clicked, this, [this] {
        fillParameters();
        guarded(QStringLiteral("Create Pivot Cube"), [this] { CreatePivotCube(m_runtime, m_session, Design()); });
    });
    connect(publish, &QPushButton::clicked, this, [this] {
        guarded(QStringLiteral("Publish!"), [this] {
            // Publishing works on a copy of the design. Only the published name is taken back, and
            // only on success, so that the next Design call carries it.
            QueryDesign design = Design();
            if (PublishCubeReport(m_session, design))
                m_design.cubePublished = design.cubePublished;
        });
    });
    // Nothing is selected yet, so these two calls blank and disable the settings.
    showMeasure();
    showDimension();

    // A developer sees the whole schema by its names; anyone else the published tables.
    const bool developer = m_session.State<UserRights>().Developer;
    // The check box is hidden from others, who therefore stay on the published tables unless an
    // opened design brings the full schema.
    m_fullSchema->setVisible(developer);
    m_queryPage->SetView(schemaView(developer));
    {
        // The view was set just above; an unblocked toggle would run setFullSchema, setting it a
        // second time and rebuilding the SQL.
        const QSignalBlocker quiet(m_fullSchema);
        m_fullSchema->setChecked(developer);
    }
    m_report->setChecked(true);
    // The window starts in builder mode, where the SQL follows the design and the run button has
    // no use.
    m_run->hide();
    showPage(m_parametersPage, false);
    m_pages->setCurrentWidget(m_queryPage);
}

// Runs f and turns a standard exception into a message that starts with the action's name, so that
// it does not escape from a Qt slot. Callers get no result and cannot tell that f failed.
template <class F>
void MisDesignerWindow::guarded(const QString& what, F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), what + u' ' + QString::fromUtf8(e.what()));
    }
}

// Collects the design from the widgets, on top of the one last set, so that what the window does
// not show survives a round of opening and saving.
QueryDesign MisDesignerWindow::Design() const
{
    QueryDesign design = m_design;
    design.title = m_title->text();
    design.report = m_report->isChecked();
    design.sqlMode = m_sqlMode->isChecked();
    // Taken from the view, not the check box: SetDesign can change the view while the box stays as
    // it was.
    design.fullSchema = m_queryPage->View().FullSchema();
    // In SQL mode the designed SQL and the layout are stored empty, since the final SQL alone
    // defines the query.
    design.designedSql = design.sqlMode ? QString() : m_designedSql->toPlainText();
    design.layout = design.sqlMode ? QString() : QueryLayoutText(m_queryPage->Query());
    design.finalSql = m_sql->toPlainText();
    design.measures = m_measures;
    design.dimensions = m_dimensions;
    design.cubeName = m_cubeName->text().trimmed();
    for (const auto& [name, edit] : m_parameterEdits) {
        // A parameter that belongs to a column of the visual query has its text converted for that
        // column; one known only from the SQL text keeps it as typed.
        const auto column = std::find_if(m_queryParameters.begin(), m_queryParameters.end(),
                                         [&](const MisParameter& p) { return p.name == name; });
        design.parameterValues[name] =
            column == m_queryParameters.end() ? edit->text() : BoundParameterValue(*column, edit->text());
    }
    return design;
}

// Loads a design into the window. The order matters: the mode must be set before queryChanged,
// which tests it, and the stored final SQL must come after queryChanged, which writes its own.
void MisDesignerWindow::SetDesign(const QueryDesign& design)
{
    // Kept whole, as Design starts from this copy.
    m_design = design;
    m_title->setText(design.title);
    m_report->setChecked(design.report);
    {
        // The file's schema mode is taken over; the check box stays as the user left it.
        const QSignalBlocker quiet(m_sqlMode);
        // The blocked signal would call setSqlMode, which clears the final SQL and turns the page.
        // The visibility it normally sees to is set by hand below.
        m_sqlMode->setChecked(design.sqlMode);
    }
    m_queryPage->SetView(schemaView(design.fullSchema));
    showPage(m_queryPage, !design.sqlMode);
    m_designedSql->setVisible(!design.sqlMode);
    m_run->setVisible(design.sqlMode);
    if (!design.sqlMode) {
        // The layout text is read back into a visual query; queryChanged then derives the designed
        // SQL, the design columns and the parameters' columns, which fieldNameOf and Design need.
        m_queryPage->SetQuery(QueryFromLayoutText(design.layout));
        queryChanged();
    }
    // Overwrites the SQL just derived, so a final SQL edited by hand before saving is what comes
    // back. The parameter edits are then rebuilt from this text.
    m_sql->setPlainText(design.finalSql);
    fillParameters();
    m_cubeName->setText(design.cubeName);
    m_measures = design.measures;
    m_dimensions = design.dimensions;
    // Clearing drops the current row, which blanks the settings. The vectors are filled
    // beforehand, so each row added below already has its entry.
    m_measureList->clear();
    for (const DesignMeasure& m : m_measures)
        m_measureList->addItem(m.display);
    m_dimensionList->clear();
    for (const DesignDimension& d : m_dimensions)
        m_dimensionList->addItem(d.display);
    // These fields belonged to the previous query. They are listed again when the cube page is
    // entered or the SQL is run.
    m_available->clear();
}

// Hiding a tab keeps the page and its index, so its widgets hold their contents and can still be
// read.
void MisDesignerWindow::showPage(QWidget* page, bool shown)
{
    m_pages->setTabVisible(m_pages->indexOf(page), shown);
}

// Answers the user's click on the check box; SetDesign goes round it to keep the SQL it loads.
void MisDesignerWindow::setSqlMode(bool on)
{
    showPage(m_queryPage, !on);
    m_designedSql->setVisible(!on);
    m_run->setVisible(on);
    // The typed SQL starts empty; leaving the mode keeps it until the builder's next change.
    if (on)
        m_sql->clear();
    m_pages->setCurrentWidget(on ? m_sqlPage : m_queryPage);
}

MisSchemaView MisDesignerWindow::schemaView(bool full)
{
    if (!full && !m_publishedMarked) {
        // Set before loading, so the published tables are asked for once per window, even when the
        // load fails and its message is shown.
        m_publishedMarked = true;
        guarded(QStringLiteral("The published tables:"), [this] { LoadPublishedTables(m_session); });
    }
    return MisSchemaView(schemaOf(m_session), full);
}

// The SQL is rebuilt because the view takes part in both its designing and its translation.
void MisDesignerWindow::setFullSchema(bool on)
{
    m_queryPage->SetView(schemaView(on));
    queryChanged();
    m_pages->setCurrentWidget(m_queryPage);
}

void MisDesignerWindow::queryChanged()
{
    // In SQL mode the final SQL is the user's own text, which the builder must not overwrite.
    if (m_sqlMode->isChecked())
        return;
    const VisualQuery& query = m_queryPage->Query();
    // The SQL goes through two stages: the design's own wording, shown in the upper memo, then its
    // translation, which is the text that runs. The translation also yields the columns that
    // fieldNameOf searches.
    const QString designed = DesignedSql(query, m_queryPage->View());
    m_designedSql->setPlainText(designed);
    TranslatedSql translated = TranslateDesignSql(designed, query, m_queryPage->View());
    m_designColumns = std::move(translated.designColumns);
    m_sql->setPlainText(translated.sql);
    m_queryParameters = DesignParameters(query, m_queryPage->View());
    // Comes after the final SQL is set, since the names are read from that memo.
    fillParameters();
}

// Rebuilds the edits from the names now in the final SQL. With A typed as 5 and the SQL now naming
// A and B, A keeps 5 and B starts empty; a name that has left the SQL loses its value, even if it
// returns later.
void MisDesignerWindow::fillParameters()
{
    auto* form = static_cast<QFormLayout*>(m_parametersPage->layout()->itemAt(0)->layout());
    const QStringList names = SqlParameters(m_sql->toPlainText());
    std::map<QString, QString> typed;
    for (const auto& [name, edit] : m_parameterEdits)
        typed[name] = edit->text();
    // removeRow deletes the edits too, so their texts are copied out above, and the map's pointers
    // are dead until it is cleared below.
    while (form->rowCount() > 0)
        form->removeRow(0);
    m_parameterEdits.clear();
    for (const QString& name : names) {
        auto* edit = named(new QLineEdit(typed[name], m_parametersPage), QStringLiteral("parameter_") + name);
        form->addRow(name, edit);
        m_parameterEdits[name] = edit;
    }
    // An SQL without parameters hides the page.
    showPage(m_parametersPage, !names.isEmpty());
}

// Opens the final SQL's query to learn its columns, so it needs a working database session and can
// raise. The flags are appended to `fractional`, in field order, so the caller should pass an
// empty vector.
QStringList MisDesignerWindow::queryFields(std::vector<bool>* fractional)
{
    // The parameters are marks whose values the query binds.
    TZQuery query(&m_session);
    query.SQL = SqlWithMarks(m_sql->toPlainText()).split(u'\n');
    // The parameters must be parsed from the SQL before their names can be asked for.
    query.ParseParams();
    const std::map<QString, QString> values = Design().parameterValues;
    // Values are added in the order of the query's own names, not the map's order. A name without
    // an edit gets an empty value, so the positions still match.
    for (const QString& name : QueryParameterNames(query)) {
        const auto value = values.find(name);
        query.ParamValues << (value == values.end() ? QString() : value->second);
    }
    query.Activate(true);
    QStringList fields;
    for (int i = 0; i < query.fieldCount(); ++i) {
        fields << query.field(i).fieldName();
        if (fractional)
            fractional->push_back(query.field(i).dataType() == db::FieldType::Float);
    }
    query.Close();
    // The query may record its failure instead of raising it; here that becomes an exception for
    // the caller to report.
    if (!query.LastError.isEmpty())
        throw Exception(query.LastError);
    return fields;
}

void MisDesignerWindow::RunSql()
{
    // SQL typed since the last fill may name new parameters; they get their edits here, before the
    // query binds the values.
    fillParameters();
    m_pages->setCurrentWidget(m_sqlPage);
    // Fetched before the list is cleared, so a failing query leaves the former fields in place.
    const QStringList fields = queryFields();
    m_available->clear();
    m_available->addItems(fields);
}

// Names are put in brackets, "Amount" becoming "[Amount]"; fieldNameOf and the form titles take
// the brackets off again.
QStringList MisDesignerWindow::selectListNames() const
{
    QStringList names;
    if (!m_sqlMode->isChecked())
        for (const VisualColumn& column : m_queryPage->Query().columns)
            names << u'[' + column.column + u']';
    return names;
}

void MisDesignerWindow::showAvailableFields()
{
    // Cleared first, so when the query fails in SQL mode the list stays empty instead of showing
    // another query's fields.
    m_available->clear();
    m_available->addItems(m_sqlMode->isChecked() ? queryFields() : selectListNames());
}

// Leads from a listed text back to the field's name. In SQL mode they are the same; with the full
// schema "[AMOUNT]" only loses its brackets; with published names the design's columns are
// searched for one shown that way.
QString MisDesignerWindow::fieldNameOf(const QString& available) const
{
    if (m_sqlMode->isChecked())
        return available;
    if (m_queryPage->View().FullSchema())
        return QString(available).remove(u'[').remove(u']');
    // When two columns share a shown name, the first one wins.
    for (const TSField* column : m_designColumns)
        if (u'[' + m_queryPage->View().ShownName(*column) + u']' == available)
            return column->name;
    return {};
}

void MisDesignerWindow::reportFailure(const std::exception& e)
{
    m_sql->appendPlainText(QStringLiteral("\nQuery failed :") + QString::fromUtf8(e.what()));
}

// Gathers the form's query from the window, with fields and number flags from running it and
// titles from the builder, then generates and opens the form. A refused SQL returns false without
// a message, while a failure is also written to the memo.
bool MisDesignerWindow::CreateBrowser()
{
    const QString sql = m_sql->toPlainText();
    if (!beginsWithSelect(sql))
        return false;
    try {
        reports::DefaultFormQuery query;
        query.sql = sql.split(u'\n');
        query.caption = m_title->text();
        // Fills the names and the fractional flags in one run, so both have the same order and
        // length.
        query.fields = queryFields(&query.fractional);
        query.titles = selectListNames();
        for (QString& title : query.titles)
            title.remove(u'[').remove(u']');
        // Without a select list (SQL mode) the available fields title the columns.
        if (query.titles.isEmpty())
            for (int i = 0; i < m_available->count(); ++i)
                query.titles << m_available->item(i)->text();
        // Names and values go to the generator separately and the SQL keeps its "@NAME" marks. The
        // loop's reference keeps the temporary design alive until it ends.
        for (const auto& [name, value] : Design().parameterValues)
            query.parameters.emplace_back(name, value);
        reports::GenerateBrowseForm(m_runtime, m_session, query, true);
        return true;
    } catch (const std::exception& e) {
        reportFailure(e);
        return false;
    }
}

// Works like CreateBrowser but accepts "SELECT " anywhere in the text, so "WITH T AS (SELECT ..."
// is taken here and refused there.
bool MisDesignerWindow::CreateReport()
{
    const QString sql = m_sql->toPlainText();
    if (!sql.toUpper().contains(QLatin1String("SELECT ")))
        return false;
    try {
        reports::DefaultFormQuery query;
        query.sql = sql.split(u'\n');
        query.caption = m_title->text();
        query.fields = queryFields(&query.fractional);
        // In SQL mode this list is empty and nothing replaces it, so the report's columns are
        // titled by their field names.
        query.titles = selectListNames();
        for (QString& title : query.titles)
            title.remove(u'[').remove(u']');
        for (const auto& [name, value] : Design().parameterValues)
            query.parameters.emplace_back(name, value);
        reports::GenerateReportForm(m_runtime, m_session, query, true);
        return true;
    } catch (const std::exception& e) {
        reportFailure(e);
        return false;
    }
}

void MisDesignerWindow::addMeasure()
{
    QListWidgetItem* field = m_available->currentItem();
    if (!field)
        return;
    // The entry goes into the vector before the row is selected, because selecting it calls
    // showMeasure, which reads the vector at that row. Adding a field twice gives two separate
    // entries.
    m_measures.push_back({fieldNameOf(field->text()), field->text(), QString(), QString()});
    m_measureList->addItem(field->text());
    m_measureList->setCurrentRow(m_measureList->count() - 1);
}

void MisDesignerWindow::addDimension()
{
    QListWidgetItem* field = m_available->currentItem();
    if (!field)
        return;
    // As with measures, the vector must grow before the selection moves. Type and grouping start
    // empty until the user picks them.
    m_dimensions.push_back({fieldNameOf(field->text()), field->text(), QString(), QString()});
    m_dimensionList->addItem(field->text());
    m_dimensionList->setCurrentRow(m_dimensionList->count() - 1);
}

// Shows the current row's settings, or blank and disabled ones when no row is current (-1).
void MisDesignerWindow::showMeasure()
{
    const int row = m_measureList->currentRow();
    // While this is set, the edit slots store nothing, so filling the boxes cannot change an
    // entry.
    m_showing = true;
    const DesignMeasure shown = row >= 0 ? m_measures[std::size_t(row)] : DesignMeasure{};
    m_measureDisplay->setText(shown.display);
    m_measureFormat->setText(shown.format);
    // A word the box does not have, such as the empty one of a new measure, gives -1 and leaves
    // the box without a choice.
    m_calcType->setCurrentIndex(m_calcType->findText(shown.calcType));
    for (QWidget* w : std::initializer_list<QWidget*>{m_measureDisplay, m_measureFormat, m_calcType})
        w->setEnabled(row >= 0);
    m_showing = false;
}

void MisDesignerWindow::showDimension()
{
    const int row = m_dimensionList->currentRow();
    m_showing = true;
    const DesignDimension shown = row >= 0 ? m_dimensions[std::size_t(row)] : DesignDimension{};
    m_dimensionDisplay->setText(shown.display);
    m_dimensionType->setCurrentIndex(m_dimensionType->findText(shown.type));
    // An unknown grouping gives -1, which max raises to 0, the empty entry. The type box above has
    // no empty entry and shows no choice instead.
    m_wrapTo->setCurrentIndex(std::max(0, m_wrapTo->findText(shown.wrapTo)));
    for (QWidget* w : std::initializer_list<QWidget*>{m_dimensionDisplay, m_dimensionType, m_wrapTo})
        w->setEnabled(row >= 0);
    m_showing = false;
}

void MisDesignerWindow::openDesign()
{
    FileQuestion question;
    question.Title = QStringLiteral("Open");
    question.Filter = QStringLiteral("Query Designer (*.QD)");
    question.DefaultExt = QStringLiteral("QD");
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return;
    guarded(QStringLiteral("Open"), [&] {
        QueryDesign design;
        // Read into a local design first, so an unreadable file leaves both the window and its
        // path as they were.
        ReadQueryDesign(*path, design);
        DesignPath = *path;
        SetDesign(design);
    });
}

void MisDesignerWindow::saveDesign(bool choose)
{
    if (choose) {
        FileQuestion question;
        question.Save = true;
        question.Title = QStringLiteral("Save As...");
        question.Filter = QStringLiteral("Query Designer (*.QD)");
        question.DefaultExt = QStringLiteral("QD");
        question.FileName = DesignPath;
        const std::optional<QString> path = UserAtScreen().ChooseFile(question);
        // Cancelling the question leaves the path unchanged and writes nothing.
        if (!path)
            return;
        DesignPath = *path;
    }
    guarded(QStringLiteral("Save"), [this] {
        // The backup has to come before the write, which replaces what the file held.
        BackUpFile(DesignPath);
        WriteQueryDesign(DesignPath, Design());
    });
}

// Checks the rights before the window is created, so a refused user gets only the message. Either
// right is enough, but the window offers the full schema's check box to developers alone.
bool OpenMisDesigner(FormRuntime& runtime, TZThread& session)
{
    const UserRights& rights = session.State<UserRights>();
    if (!rights.Developer && !rights.Administrator) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QStringLiteral("Only developers and administrators design MIS reports"));
        return false;
    }
    // The window has no parent and deletes itself on closing, so the pointer must not be kept or
    // deleted here.
    auto* window = new MisDesignerWindow(runtime, session);
    ShowToolWindow(window);
    return true;
}

}  // namespace zentra
