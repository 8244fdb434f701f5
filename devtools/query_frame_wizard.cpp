/*
 * Turns a query made by the form's own code into a grid frame, in two separate stages. The dialog
 * looks the typed name up through FormQueryFields, fills the field combos with the result and
 * hands the choice back from chosen() as a QueryFrame. AddQueryFrame then builds the group, the
 * panel and the list from that choice. Accepting the dialog adds nothing to the form by itself, so
 * the frame appears only once chosen() is passed on to AddQueryFrame.
 */
#include "devtools/query_frame_wizard.h"
#include "devtools/frame_field_boxes.h"

#include "controls/dlist.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zentra {

namespace {

constexpr int kColumnWidth = 100;

}  // namespace

QStringList FormQueryFields(TDForm& form, const QString& query)
{
    QStringList fields;
    // An empty name is answered without asking the form; a name without a dataset leaves a null
    // pointer that the loop condition stops on. Both give an empty list.
    db::Dataset* rows = query.isEmpty() ? nullptr : form.FormDataset(query);
    for (int i = 0; rows && i < rows->fieldCount(); ++i)
        fields << rows->field(i).fieldName();
    return fields;
}

TDPanel* AddQueryFrame(TDForm& form, TDPanel& selected, const QueryFrame& frame)
{
    TDataPanel* parentGroup = selected.Group;
    // Fields past the wizard's limit are dropped: 12 fields give 10 columns, 3 give 3.
    const int columns = int(std::min<qsizetype>(frame.fields.size(), QueryFrameWizard::kColumns));
    // Every refusal comes before the first object is created, so a null result leaves the form as
    // it was.
    if (!parentGroup || columns == 0 || !form.FormDataset(frame.query))
        return nullptr;
    auto* group = new TDataPanel(&form, form, -1);
    group->Table = frame.query;
    group->SourceKind = TGroupSource::Query;
    group->DisplayType = 1;
    group->Task = TTask::ptBrowse;
    group->SetVisible(false);
    group->SetParent(parentGroup);
    parentGroup->AddChild(group);

    // Two trees are kept in step: the new panel sits in the selected panel, while its group hangs
    // below that panel's group. Panel and group then point at each other through Group and
    // SetView.
    auto* panel = new TDPanel(&form);
    panel->SetParent(&selected);
    panel->Group = group;
    group->SetView(panel);
    panel->DataGroupName = frame.query;
    panel->SetBounds(0, 0, 300, 200);
    panel->BringToFront();
    panel->SetVisible(true);
    try {
        // The rows shown while designing are the query's as the form's code left it.
        group->OpenData(false, false, QString(), {QStringLiteral("QRY.") + frame.query}, QString());
    } catch (const std::exception& e) {
        // A query that cannot be opened is only logged. The frame is still built, and the check
        // for an active dataset below decides how the list is drawn.
        LogError(e);
    }

    auto* list = new TDList(&form);
    list->SetParent(panel);
    list->Desc.SearchFields = 0;
    list->Desc.GroupBox = 0;
    list->Desc.ShowCaptions = 1;
    for (int i = 0; i < columns; ++i) {
        TListColumn column;
        // value() gives an empty caption when there are fewer captions than fields; at() needs a
        // valid index, which the bound on columns ensures.
        column.Caption = frame.captions.value(i);
        column.DataField = frame.fields.at(i);
        column.Width = kColumnWidth;
        list->Desc.Columns.push_back(column);
    }
    list->Font()->Assign(panel->Font());
    list->SetVisible(true);
    if (db::Dataset* rows = list->Rows(); rows && rows->isActive())
        list->ShowGroupRows();
    else
        list->BuildGrid();
    // Design mode comes last, after the data has been opened and the list drawn.
    list->SetDesigning(true);
    group->SetDesigning(true);
    panel->SetDesigning(true);
    return panel;
}

QueryFrameWizard::QueryFrameWizard(TDForm& form) : m_form(form)
{
    setWindowTitle(QStringLiteral("Data Group Wizard (Grid)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("You can create a new frame that contains a grid"), this));
    layout->addWidget(
        new QLabel(QStringLiteral("...displaying data records from a query (embbeded into Form's OrvoScript!)"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Driving Query Name"), this), 0, 0);
    queryEdit = new QLineEdit(this);
    queryEdit->setObjectName(QStringLiteral("query"));
    grid->addWidget(queryEdit, 0, 1);
    runButton = new QPushButton(QStringLiteral("Run Query"), this);
    runButton->setObjectName(QStringLiteral("run"));
    // Push buttons in a QDialog are auto-default, so without this Enter in the name field could
    // press Run Query.
    runButton->setAutoDefault(false);
    grid->addWidget(runButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Edit Fields"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Captions"), this), 1, 1);
    AddFrameFieldBoxes(*this, *grid, 2, fieldBoxes, captionEdits);
    layout->addLayout(grid);
    connect(runButton, &QPushButton::clicked, this, [this] { runQuery(); });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* create = buttons->addButton(QStringLiteral("Create Data Group"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("create"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void QueryFrameWizard::runQuery()
{
    const QString name = queryEdit->text().trimmed();
    const QStringList fields = FormQueryFields(m_form, name);
    // A name that finds no query fills nothing and leaves the last query found.
    if (fields.isEmpty())
        return;
    // The name is stored only after fields were found, so text typed later without a new run does
    // not reach chosen().
    m_query = name;
    FillFrameFieldBoxes(fieldBoxes, fields);
}

QueryFrame QueryFrameWizard::chosen() const
{
    QueryFrame frame;
    frame.query = m_query;
    // Without a found query the loop does not run. Field and caption are taken at the same index,
    // so both lists stay equally long: combos "A", "B", "", "D" give the columns A and B.
    for (int n = 0; n < kColumns && !m_query.isEmpty(); ++n) {
        const QString field = fieldBoxes[n]->currentText();
        if (field.isEmpty())
            break;  // the columns end at the first empty combo
        frame.fields << field;
        frame.captions << captionEdits[n]->text();
    }
    return frame;
}

}  // namespace zentra
