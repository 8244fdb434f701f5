/*
 * Builds the dialog that adds a data frame to a form under design, and the frame itself.
 * RunDataFrameWizard checks the insert kind and the selected control, runs the dialog and, once it
 * is accepted, hands the choices to AddDetailFrame or calls AddTabbedFrame. The dialog takes its
 * choices from the schema: picking a child table rebuilds the list of fields, and the positions in
 * the field combos are later turned back into entries of that same list. The list and the combos
 * therefore have to stay in the same order between childChosen and chosen.
 */
#include "devtools/data_frame_wizard.h"
#include "devtools/frame_field_boxes.h"

#include "controls/element_label.h"
#include "controls/element_nav.h"
#include "devtools/query_frame_wizard.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/ui/com_controls.h"
#include "storage/schema/schema_model.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace zentra {

namespace {

constexpr int kMaxChoices = 1001;
constexpr int kElementWidth = 100;
constexpr int kElementHeight = 18;

}  // namespace

// Scans every field of every table, so a table with two foreign keys to the parent gives two
// entries, and a table that refers to itself is offered as its own child. Table names are compared
// without regard to case.
QStringList ChildTableChoices(const TRdb& schema, const QString& parentTable)
{
    QStringList choices;
    for (const auto& table : schema.tables) {
        if (!table)
            continue;
        for (int i = 0; i < table->fldcount; ++i)
            if (const TSField* field = table->FieldAt(i);
                field && field->rtname.compare(parentTable, Qt::CaseInsensitive) == 0)
                choices << table->name + u'.' + field->name;
    }
    return choices;
}

// Lists the child's own fields first, then those reached through its foreign keys. If orders has a
// key custid captioned Customer that leads to clients, the field city gets the text
// "orders.Customer.city", field "city", via "custid" and table "clients".
std::vector<FrameFieldChoice> FrameFieldChoices(const TRdb& schema, const QString& childTable)
{
    std::vector<FrameFieldChoice> choices;
    const TSTable* child = schema.FindTable(childTable);
    if (!child)
        return choices;
    // Choices past the limit are dropped silently while the loops run on, so the child's own
    // fields, added first, take precedence.
    const auto add = [&](FrameFieldChoice choice) {
        if (int(choices.size()) < kMaxChoices)
            choices.push_back(std::move(choice));
    };
    for (int i = 0; i < child->fldcount; ++i)
        if (const TSField* field = child->FieldAt(i))
            add({child->name + u'.' + field->name, field->name, QString(), child->name});
    // The tables the child's foreign keys lead to, each through its key.
    for (int i = 0; i < child->fldcount; ++i) {
        const TSField* key = child->FieldAt(i);
        // A field that is no foreign key, or whose target table the schema lacks, leaves related
        // null and adds nothing. Two keys to the same table each add its fields, told apart by
        // via.
        const TSTable* related = key && !key->rtname.isEmpty() ? schema.FindTable(key->rtname) : nullptr;
        if (!related)
            continue;
        // The shortened caption only goes into the displayed text; the binding uses key->name, so
        // cutting it cannot change which key is followed.
        const QString relation = (key->caption.isEmpty() ? key->name : key->caption).left(TSRelat::MaxCaptionLength);
        for (int j = 0; j < related->fldcount; ++j)
            if (const TSField* field = related->FieldAt(j))
                add({child->name + u'.' + relation + u'.' + field->name, field->name, key->name, related->name});
    }
    return choices;
}

// Column 2 starts at 2 * 100 + 10 = 210, and its second row (r = 1) at 1 * 20 + 40 = 60. A row
// count below 1 is raised to 1, so each column has at least one field; no columns give an empty
// layout.
FrameLayout DetailFrameLayout(int columns, int rows)
{
    FrameLayout layout;
    rows = std::max(rows, 1);
    for (int n = 0; n < columns; ++n) {
        const int left = n * kElementWidth + 10;
        layout.captions.emplace_back(left, 10, kElementWidth, kElementHeight);
        std::vector<QRect> column;
        for (int r = 0; r < rows; ++r)
            column.emplace_back(left, r * 20 + 40, kElementWidth, kElementHeight);
        layout.fields.push_back(std::move(column));
    }
    return layout;
}

// Everything that can fail is looked up before the first object is created, so a null return
// leaves the form untouched. With parent table orders, its key id and foreign key orderid, the
// link expression becomes "orders.orders.id=orderid".
TDPanel* AddDetailFrame(TDForm& form, TDPanel& selected, const TRdb& schema, const DetailFrame& frame)
{
    TDataPanel* parentGroup = selected.Group;
    const TSTable* parentTable = parentGroup ? schema.FindTable(parentGroup->Table) : nullptr;
    const TSTable* child = schema.FindTable(frame.childTable);
    if (!parentTable || !parentTable->keyField || !child)
        return nullptr;
    auto* group = new TDataPanel(&form, form, -1);
    group->Table = child->name;
    group->Task = TTask::ptBrowseEdit;
    // The child's rows are those whose foreign key holds the parent's key.
    group->LinkExpression =
        QStringLiteral("%1.%1.%2=%3").arg(parentTable->name, parentTable->keyField->name, frame.foreignKey);
    group->SetVisible(false);
    group->SetParent(parentGroup);
    // The new group hangs under the parent's group and is not added to the form's own list, unlike
    // the group of a tabbed frame.
    parentGroup->AddChild(group);

    auto* panel = new TDPanel(&form);
    panel->SetParent(&selected);
    // Group and panel are tied in both directions: the panel knows its group, and the group has
    // the panel as its view.
    panel->Group = group;
    group->SetView(panel);
    panel->DataGroupName = child->name;
    panel->SetBounds(0, 0, 300, 200);
    panel->BringToFront();
    panel->SetVisible(true);

    // Fields beyond the dialog's column count are ignored: 12 chosen fields give 10 columns.
    const int columns = int(std::min(frame.fields.size(), size_t(DataGroupWizard::kColumns)));
    const FrameLayout layout = DetailFrameLayout(columns, frame.rows);
    // Stands for the record itself when a column shows one of the child's own fields; a child
    // table without a key field falls back on ufname.
    const QString childKey = child->keyField ? child->keyField->name : child->ufname;
    for (int n = 0; n < columns; ++n) {
        const FrameFieldChoice& chosen = frame.fields[size_t(n)];
        auto* caption = new TLabel1(&form);
        caption->SetParent(panel);
        caption->SetCaptionText(frame.captions.value(n));
        const QRect& at = layout.captions[size_t(n)];
        caption->SetBounds(at.x(), at.y(), at.width(), at.height());
        caption->SetVisible(true);
        caption->SetDesigning(true);
        for (int r = 0; r < int(layout.fields[size_t(n)].size()); ++r) {
            auto* field = new TEdit1(panel);
            field->SetParent(panel);
            TDSource& source = field->Source();
            source.Group = group;
            source.FieldName = chosen.field;
            // A field of a related table is reached through the child's foreign key, one of the
            // child's own through childKey.
            source.GroupFieldName = chosen.via.isEmpty() ? childKey : chosen.via;
            source.TableName = chosen.table;
            // Fields in the same row share a line number across the columns, which makes them one
            // record of the grid.
            source.LineNumber = r;
            const QRect& place = layout.fields[size_t(n)][size_t(r)];
            field->SetBounds(place.x(), place.y(), place.width(), place.height());
            field->SetVisible(true);
        }
    }
    auto* navigator = new TNav(&form);
    navigator->SetParent(panel);
    navigator->SetBounds(0, 0, kElementWidth, kElementHeight);
    navigator->SetKind(5, child->name);
    navigator->SetVisible(true);
    navigator->SetDesigning(true);
    panel->SetDesigning(true);
    return panel;
}

TDPanel* AddTabbedFrame(TDForm& form)
{
    if (form.GroupCount() == 0)
        return nullptr;
    // The group's index is the count before it is added, so it must be read ahead of AddDataGroup.
    auto* group = new TDataPanel(&form, form, form.GroupCount());
    group->SetVisible(false);
    group->SetParent(&form);
    auto* panel = new TDPanel(&form);
    panel->SetParent(&form);
    panel->Group = group;
    group->SetView(panel);
    form.AddDataGroup(group);
    form.BuildTabs(true);
    group->ShareFirstGroup(true);
    // Table is not set in this function, so the name is taken from the group only after
    // ShareFirstGroup.
    panel->DataGroupName = group->Table;
    panel->SetVisible(true);
    form.ApplyOpenOptions();
    // The open options show the first page; the developer goes on with the new one.
    if (TPageControl* pager = form.TabPager())
        pager->SetActivePageIndex(pager->PageCount() - 1);
    group->SetDesigning(true);
    panel->SetDesigning(true);
    return panel;
}

// The schema is kept by reference and read again at each choice of a child table, so it must
// outlive the dialog.
DataGroupWizard::DataGroupWizard(const TRdb& schema, const QString& parentTable, bool childFrame) : m_schema(schema)
{
    setWindowTitle(QStringLiteral("Data Group Wizard"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("You can create a new tabbed frame with the same record or..."), this));
    layout->addWidget(new QLabel(
        QStringLiteral("...you can create a new frame with \"child\" record (the parent Frame have been selected)"),
        this));
    layout->addWidget(new QLabel(childFrame
                                     ? QStringLiteral("At this time you have selected to create a \"child\" Frame")
                                     : QStringLiteral("At this time you have selected to create a new tabbed Frame"),
                                 this));
    auto* childControls = new QWidget(this);
    childControls->setVisible(childFrame);
    auto* grid = new QGridLayout(childControls);
    grid->addWidget(new QLabel(QStringLiteral("Child Table . Foreign Key"), this), 0, 0);
    childBox = new QComboBox(this);
    childBox->setObjectName(QStringLiteral("child"));
    // The blank first entry lets the dialog open with no child table chosen.
    childBox->addItem(QString());
    if (childFrame)
        childBox->addItems(ChildTableChoices(schema, parentTable));
    grid->addWidget(childBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of rows of Edit Filds"), this), 1, 0);
    rowsEdit = new QLineEdit(QStringLiteral("1"), this);
    rowsEdit->setObjectName(QStringLiteral("rows"));
    grid->addWidget(rowsEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Foreign Key"), this), 2, 0);
    foreignKeyLabel = new QLabel(this);
    grid->addWidget(foreignKeyLabel, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Edit Fields"), this), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Captions"), this), 3, 1);
    AddFrameFieldBoxes(*this, *grid, 4, fieldBoxes, captionEdits);
    layout->addWidget(childControls);
    // Connected only after the combos and the label exist, because childChosen writes to them;
    // filling childBox above therefore does not trigger it.
    connect(childBox, &QComboBox::currentTextChanged, this, [this](const QString& text) { childChosen(text); });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* create = buttons->addButton(QStringLiteral("Create Data Group"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("create"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Splits the choice at its first dot: "orders.custid" gives table orders and foreign key custid.
// Text without a dot is taken whole as the table, with no key.
void DataGroupWizard::childChosen(const QString& choice)
{
    const qsizetype dot = choice.indexOf(u'.');
    m_childTable = dot < 0 ? choice : choice.left(dot);
    m_foreignKey = dot < 0 ? QString() : choice.mid(dot + 1, 1000);
    foreignKeyLabel->setText(m_foreignKey);
    m_choices = FrameFieldChoices(m_schema, m_childTable);
    QStringList texts;
    for (const FrameFieldChoice& c : m_choices)
        texts << c.text;
    // The texts go in the order of m_choices, which chosen() relies on to find the field again.
    FillFrameFieldBoxes(fieldBoxes, texts);
}

DetailFrame DataGroupWizard::chosen() const
{
    DetailFrame frame;
    frame.childTable = m_childTable;
    frame.foreignKey = m_foreignKey;
    bool number = false;
    const int rows = rowsEdit->text().trimmed().toInt(&number);
    // Text that is no number, zero or a negative number gives one row.
    frame.rows = number && rows > 0 ? rows : 1;
    for (int n = 0; n < kColumns; ++n) {
        // Combo position 0 is the blank entry, so position 3 means m_choices[2]; no selection (-1)
        // ends up negative as well and counts as blank.
        const int index = fieldBoxes[n]->currentIndex() - 1;
        if (index < 0 || index >= int(m_choices.size()))
            break;  // the columns end at the first empty combo
        frame.fields.push_back(m_choices[size_t(index)]);
        frame.captions << captionEdits[n]->text();
    }
    return frame;
}

TControl* RunDataFrameWizard(int kind, TDForm& form, TControl* first, const TRdb* schema)
{
    auto* selected = dynamic_cast<TDPanel*>(first);
    // The cast gives null for no control or another kind of control, so selected may be used only
    // where this is true.
    const bool onDataPanel = selected && selected->Group;
    // Handled before the schema is checked, since the query frame does without it.
    if (kind == 16) {
        if (!onDataPanel) {
            QApplication::beep();
            return nullptr;
        }
        QueryFrameWizard wizard(form);
        if (wizard.exec() != QDialog::Accepted)
            return nullptr;
        return AddQueryFrame(form, *selected, wizard.chosen());
    }
    if (kind != 2 || !schema) {
        QApplication::beep();
        return nullptr;
    }
    DataGroupWizard wizard(*schema, onDataPanel ? selected->Group->Table : QString(), onDataPanel);
    if (wizard.exec() != QDialog::Accepted)
        return nullptr;
    if (!onDataPanel)
        return AddTabbedFrame(form);
    const DetailFrame frame = wizard.chosen();
    // Accepting the dialog without a child table adds nothing.
    if (frame.childTable.isEmpty())
        return nullptr;
    return AddDetailFrame(form, *selected, *schema, frame);
}

}  // namespace zentra
