/*
 * Keeps a cube report's script, the facts it loads and the cube built from them, and shows the
 * result in a child control. Running the script fires its start event, whose commands call back
 * into the feeding methods; activation then builds the cube and a map of which dimensions are
 * rows, columns or filters. The grid is laid out on demand from cube and map. After activation,
 * new settings or an applied view, Refresh has the control's peer rebuild its widget. Saved views
 * can be taken or applied only while a cube is built.
 */
#include "reports/cube/cube_report_form.h"

#include "builtins/forms/form_access.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "cube/cube_map_xml.h"
#include "cube/cube_report_file.h"
#include "cube/cube_script.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/qt_peer.h"
#include "reports/cube/cube_report_widget.h"

#include <QFileInfo>

#include <cmath>

namespace zentra {

using namespace cube;

namespace {

// Unknown and blob fields count as text, so SetFactsData reads them with asString; whatever is
// neither text nor date is read as a number.
FactKind kindOf(db::FieldType type)
{
    if (db::isTextType(type) || type == db::FieldType::Unknown || type == db::FieldType::Blob)
        return FactKind::Text;
    if (type == db::FieldType::Date || type == db::FieldType::DateTime)
        return FactKind::Date;
    return FactKind::Number;
}

}  // namespace

const TClassInfo* TPivotCubeForm::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TPivotCubeForm, TDForm>("TPivotCubeForm", [](PropBuilder<TPivotCubeForm>&) {});
    return info;
}

TPivotCubeForm::TPivotCubeForm(TComponent* owner, FormRuntime* runtime)
    : TDForm(owner, runtime), m_facts(std::make_unique<FactTable>())
{
    // The newest cube form is the one the scripts find.
    if (owner)
        if (TComponent* older = owner->FindComponent(kCubeFormName))
            older->SetName(QString());
    // A form that gave up the name is left with an empty one, which is how the destructor
    // recognises the forms that may take it back.
    SetName(kCubeFormName);
    SetResourceName(QStringLiteral("PIVOTCUBE"));
    SetBounds(120, 184, 980, 620);
    SetBorderStyle(bsSizeable);
    m_control = new TCubeControl(this, this);
    m_control->SetParent(this);
    m_control->SetAlign(alClient);
}

TPivotCubeForm::~TPivotCubeForm()
{
    // The control's widget reads the cube: it goes first.
    DestroyPeerTree();
    // The name goes back to the newest cube form left, so its script finds it again.
    if (Name() == kCubeFormName && Owner()) {
        // The own name is cleared first so that two forms do not hold it at once. With A, B and C
        // opened in that order, closing C gives the name to B.
        SetName(QString());
        for (int i = Owner()->ComponentCount() - 1; i >= 0; --i)
            if (auto* other = dynamic_cast<TPivotCubeForm*>(Owner()->Components(i));
                other && other != this && other->Name().isEmpty()) {
                other->SetName(kCubeFormName);
                break;
            }
    }
}

void TPivotCubeForm::SetFactsData(db::Dataset& rows)
{
    // The built cube belongs to the old facts and goes with them. Until ActivateCube runs again,
    // Active is false and Grid is empty.
    m_cube.reset();
    m_facts = std::make_unique<FactTable>();
    std::vector<std::pair<FactColumn*, db::Field*>> columns;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        db::Field& field = rows.field(i);
        // The column pointers are kept while further columns are added, so FactTable must not move
        // its columns as it grows.
        columns.emplace_back(&m_facts->addColumn(field.fieldName(), kindOf(field.dataType())), &field);
    }
    // Each row appends one entry to every column, nulls included, which keeps the columns equally
    // long and their rows aligned.
    for (rows.first(); !rows.eof(); rows.next())
        for (auto& [column, field] : columns) {
            if (column->kind() == FactKind::Text) {
                column->appendText(field->isNull() ? std::nullopt : std::optional<QString>(field->asString()));
                continue;
            }
            // A date's time of day is cleared: the cube groups days.
            std::optional<double> value;
            // A date of 45000.75 is stored as 45000, while a number of 2.75 keeps its fraction.
            if (!field->isNull())
                value = column->kind() == FactKind::Date ? std::floor(field->asFloat()) : field->asFloat();
            column->appendNumber(value);
        }
}

void TPivotCubeForm::SetDimension(const QString& field, const QString& options)
{
    // The position in this list is the number the map uses for the dimension, so the order of the
    // script's calls matters.
    m_dimensions.push_back(DimensionFromOptions(field, options));
}

void TPivotCubeForm::SetMeasure(const QString& field, const QString& options)
{
    m_measures.push_back(MeasureFromOptions(field, options));
}

void TPivotCubeForm::ActivateCube()
{
    // The new cube is taken over only after Build returns. If the build raises, the form is left
    // with no cube rather than a half-built one.
    m_cube.reset();
    auto built = std::make_unique<cube::Cube>(*m_facts, m_dimensions, m_measures);
    built->Build();
    m_cube = std::move(built);
    m_map = {};
    // Placements of Rows, Columns, Rows give rows {0, 2} and columns {1}. A dimension placed
    // anywhere else becomes a filter that starts with everything selected.
    for (std::size_t d = 0; d < m_dimensions.size(); ++d) {
        if (m_dimensions[d].placement == Placement::Rows)
            m_map.rows.push_back(int(d));
        else if (m_dimensions[d].placement == Placement::Columns)
            m_map.columns.push_back(int(d));
        else
            m_map.filters[int(d)] = cube::Cube::kAll;
    }
    // One flag serves both directions: it is false only when column totals and row totals are both
    // disabled.
    m_map.totals = m_settings[GridSetting::ColumnTotals] != kTotalsDisabled
                   || m_settings[GridSetting::RowTotals] != kTotalsDisabled;
    Refresh();
}

void TPivotCubeForm::LoadCubeScript()
{
    CubeScript = ReadCubeReportFile(ReportPath);
    // The name keeps its extension and is set before the script runs; saved views are read and
    // stored under it.
    m_formName = QFileInfo(ReportPath).fileName();
    RunCubeScript();
}

void TPivotCubeForm::RunCubeScript()
{
    // A new run feeds the form from scratch.
    m_dimensions.clear();
    m_measures.clear();
    Desc.CodeLines = CubeScript.split(u'\n');
    // Splitting a text with CRLF line ends leaves a carriage return on each line. Only the lines
    // to be compiled are trimmed, so CubeScript is still saved as it was read.
    for (QString& line : Desc.CodeLines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    {
        BusyCursorScope busy;
        CompileFormCode(3);
        FireFormEvent(QStringLiteral("Form_Start"), 0, Arguments{});
    }
    // The caption is read after the start event because the script may set it there. ApplyView
    // later replaces the caption with the view's title, while CubeName keeps the cube's name.
    CubeName = Caption();
}

void TPivotCubeForm::SaveCubeScript()
{
    if (ReportPath.isEmpty())
        return;
    // The file is the report's code.
    if (const TZThread* session = Session()) {
        // Either right is enough. The check precedes the backup, so a refused save leaves the
        // folder untouched.
        const UserRights& rights = session->State<UserRights>();
        if (!rights.Developer && !rights.Administrator)
            throw Exception(QStringLiteral("Only developers and administrators save cube reports"));
    }
    BackUpFile(ReportPath);
    WriteCubeReportFile(ReportPath, CubeScript);
}

void TPivotCubeForm::SetMap(CubeMap map)
{
    // Unlike SetSettings, this does not redraw: the caller has to call Refresh for the new map to
    // show.
    m_map = std::move(map);
}

void TPivotCubeForm::SetSettings(const GridSettings& settings)
{
    m_settings = settings;
    m_map.totals = m_settings[GridSetting::ColumnTotals] != kTotalsDisabled
                   || m_settings[GridSetting::RowTotals] != kTotalsDisabled;
    Refresh();
}

CubeGrid TPivotCubeForm::Grid() const
{
    // Without a cube the grid is empty instead of an error, so it can be asked for before the
    // script has built anything.
    return m_cube ? LayOut(*m_cube, m_map) : CubeGrid{};
}

SavedViewPayload TPivotCubeForm::CurrentView() const
{
    if (!m_cube)
        throw Exception(QStringLiteral("The cube is not built: there is no view to save"));
    return {WriteMapXml(*m_cube, m_map), WriteGridSettings(m_settings)};
}

void TPivotCubeForm::ApplyView(const SavedViewPayload& view, const QString& title)
{
    if (!m_cube)
        throw Exception(QStringLiteral("The cube is not built: the view \"%1\" cannot be applied").arg(title));
    // The map is read into a local first, so if reading it raises, the form keeps its present
    // layout and settings.
    CubeMap map = ReadMapXml(*m_cube, view.map);
    m_settings = ReadGridSettings(view.settings, m_settings);
    // The totals flag follows the settings just read and replaces whatever the map brought along.
    map.totals = m_settings[GridSetting::ColumnTotals] != kTotalsDisabled
                 || m_settings[GridSetting::RowTotals] != kTotalsDisabled;
    m_map = std::move(map);
    SetCaption(title);
    ViewTitle = title;
    Refresh();
}

bool TPivotCubeForm::LoadView(const QString& title)
{
    TZThread* session = Session();
    if (!session)
        return false;
    const std::optional<SavedViewPayload> view = ReadSavedView(*session, m_formName, title);
    if (!view)
        return false;
    ApplyView(*view, title);
    return true;
}

void TPivotCubeForm::SaveView(const QString& title)
{
    TZThread* session = Session();
    if (!session)
        throw Exception(QStringLiteral("The cube form has no session to save its view in"));
    // The qualifier is needed, as a plain SaveView would find this member. CurrentView raises
    // without a cube, and ViewTitle then keeps its old value.
    cube::SaveView(*session, m_formName, title, CurrentView());
    ViewTitle = title;
}

bool TPivotCubeForm::PublishView()
{
    TZThread* session = Session();
    if (ViewTitle.isEmpty() || !session)
        return false;
    // CubeName is used here because the caption already shows the view's title once a view has
    // been applied.
    PublishToActionMap(*session, CubeViewDescription(CubeName, ViewTitle), OpenCubeViewCommand(m_formName, ViewTitle));
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("View has added to Action Catalog!"));
    return true;
}

void TPivotCubeForm::Refresh()
{
    // Items is the change that CubePeer answers by rebuilding the report widget.
    if (m_control)
        m_control->Changed(TPeerChange::Items);
}

// --- The control ---

namespace {

class CubePeer final : public QtPeer {
public:
    CubePeer(TCubeControl* control, QWidget* parent)
        : QtPeer(control, new CubeReportWidget(*control->Form(), parent), true)
    {
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        if (what == TPeerChange::Items) {
            // The cast holds because the constructor above creates the widget as a
            // CubeReportWidget.
            static_cast<CubeReportWidget*>(m_widget.data())->Rebuild();
            return;
        }
        if (what == TPeerChange::Text || what == TPeerChange::Font || what == TPeerChange::Color)
            return;  // the report keeps its own look
        QtPeer::apply(what);
    }
};

std::unique_ptr<TControlPeer> cubePeer(TControl* control, QWidget* parent)
{
    // Without a parent widget no peer is made, and the control exists with nothing on screen.
    if (!parent)
        return nullptr;
    return std::make_unique<CubePeer>(static_cast<TCubeControl*>(control), parent);
}

}  // namespace

const TClassInfo* TCubeControl::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCubeControl, TWinControl>("TCubeControl", [](PropBuilder<TCubeControl>& b) { b.Peer(cubePeer); });
    return info;
}

TCubeControl::TCubeControl(TComponent* owner, TPivotCubeForm* form) : TWinControl(owner), m_form(form)
{
    SetName(QStringLiteral("PivotGrid1"));
}

TCubeControl::~TCubeControl()
{
    // The peer is taken down while the object is still a TCubeControl, before the base destructor
    // runs.
    DestroyPeerTree();
}

TPivotCubeForm* CubeFormAt(const QString& address)
{
    // The cast gives null for a form of another class as well as for no form, so callers need only
    // one test.
    return dynamic_cast<TPivotCubeForm*>(FormAt(address));
}

}  // namespace zentra
