/*
 * Shows one control's properties in a two-column grid and writes changes back to it and, for most
 * kinds of control, to the like ones selected with it. Inspecting a control rebuilds the grid from
 * the row table of its kind, keeping beside it a list that maps each grid row to its number in
 * that table. Typing, finished cell edits and pick lists all end in one apply step, which maps the
 * row back and picks the setter for the kind; colours, fonts and help texts go through dialogs
 * instead. A flag mutes the grid's own signals during a rebuild. The surrounding designer supplies
 * the selection and is told of changes through optional callbacks.
 */
#include "designer/property_inspector.h"

#include "designer/class_rows.h"

#include "controls/dlist.h"
#include "controls/element_contract.h"
#include "controls/list_grid.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_inspector.h"
#include "forms/shape.h"
#include "platform/base/exception.h"
#include "platform/ui/graphics.h"

#include <typeinfo>

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra::design {

namespace {

// The index in each row is the row's number in its own table, not its place in the grid: an order
// of 2, 0 puts row 2 first and still marks it 2. The kinds are tried in turn, and apply() has to
// send an index to the same table it came from here.
std::vector<ShownRow> rowsOf(TControl& control)
{
    std::vector<ShownRow> out;
    if (auto* field = dynamic_cast<TEdit1*>(&control)) {
        const auto& rows = FieldInspectorRows();
        // QStringList::value gives an empty text for a number past the end, so a short list of
        // values leaves the remaining rows blank.
        const QStringList values = FillFieldInspector(*field);
        for (int i : FieldInspectorOrder())
            out.push_back({i, rows[size_t(i)].caption, rows[size_t(i)].kind, values.value(i),
                           FieldInspectorPickList(*field, i), false});
        return out;
    }
    if (TDesignable* d = AsDesignable(&control)) {
        const ElementInspector& inspector = d->Inspector();
        const QStringList values = d->InspectorValues();
        // An element that gives no order of its own has its rows shown in table order.
        std::vector<int> order = inspector.order;
        if (order.empty())
            for (size_t i = 0; i < inspector.rows.size(); ++i)
                order.push_back(int(i));
        for (int i : order) {
            const ElementRow& r = inspector.rows.at(size_t(i));
            // A row that can be neither read nor written serves as a heading.
            out.push_back({i, r.caption, r.kind, values.value(i), r.choices, !r.get && !r.set});
        }
        return out;
    }
    if (std::optional<ClassRows> rows = ClassRowsOf(control))
        return rows->rows;
    // Any other element shows its place.
    const QString captions[] = {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Width"),
                                QStringLiteral("Height")};
    const int values[] = {control.Top(), control.Left(), control.Width(), control.Height()};
    // The numbers 0 to 3 are the ones setPlace() decodes, so the captions, the values and its
    // index test must keep the same order.
    for (int i = 0; i < 4; ++i)
        out.push_back({i, captions[i], InspectorKind::Number, QString::number(values[i]), {}, false});
    return out;
}

// Index 2 with "120" changes the width to 120 and keeps the other three. A text that is not a
// whole number changes nothing and raises no error.
void setPlace(TControl& c, int index, const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return;
    // SetBounds takes all four at once, so the present place is read first and one part replaced.
    int l = c.Left(), t = c.Top(), w = c.Width(), h = c.Height();
    (index == 0 ? t : index == 1 ? l : index == 2 ? w : h) = v;
    c.SetBounds(l, t, w, h);
}

}  // namespace

// The value column's editor: every keystroke goes to the inspected elements at once.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The inspector is made the delegate's parent and so deletes it; the view does not take
    // ownership of a delegate.
    explicit ValueDelegate(PropertyInspector& inspector) : QStyledItemDelegate(&inspector), m_inspector(inspector) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const int row = index.row();
            // textEdited comes only from the user's typing, not from the view loading the cell's
            // text. The true marks an unfinished text, so apply() keeps quiet about a value it
            // cannot take yet; the finished edit arrives through cellChanged.
            connect(line, &QLineEdit::textEdited, &m_inspector,
                    [this, row](const QString& text) { m_inspector.apply(row, text, true); });
        }
        return editor;
    }

private:
    PropertyInspector& m_inspector;
};

PropertyInspector::PropertyInspector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PropertyInspector"));
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_elements = new QComboBox(this);
    m_elements->setObjectName(QStringLiteral("ElementBox"));
    m_elements->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_elements);
    m_code = new QPushButton(QStringLiteral("OrvoScript"), this);
    m_code->setObjectName(QStringLiteral("OrvoScript"));
    layout->addWidget(m_code);
    connect(m_code, &QPushButton::clicked, this, [this] {
        if (m_context.editCode)
            m_context.editCode();
    });
    m_accept = new QPushButton(QStringLiteral("Accept"), this);
    m_accept->setObjectName(QStringLiteral("Accept"));
    m_accept->hide();
    layout->addWidget(m_accept);
    connect(m_accept, &QPushButton::clicked, this, [this] { acceptAll(); });
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("PropertyGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setItemDelegateForColumn(1, new ValueDelegate(*this));
    layout->addWidget(m_grid);
    // cellChanged also fires for the items fill() puts in. Without the m_filling test, building
    // the grid would write every value back to the control.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_filling && column == 1)
            apply(row, m_grid->item(row, 1)->text());
    });
    // activated comes only from the user's choice, so setting the current entry in fill() does not
    // call chosen.
    connect(m_elements, qOverload<int>(&QComboBox::activated), this, [this](int entry) {
        if (m_context.chosen)
            m_context.chosen(entry);
    });
}

// Null is allowed and leaves an empty grid with "Accept" hidden. The callbacks are read while
// filling, so the context must be in place before this call.
void PropertyInspector::Inspect(TControl* control)
{
    m_control = control;
    fill();
}

// Upper and lower case count as equal. When two rows share a caption, the first wins; -1 means
// there is none.
int PropertyInspector::RowOf(const QString& caption) const
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->text().compare(caption, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// Rebuilds everything from the control, so text in the grid that was not applied is lost.
// m_property is emptied and refilled together with the rows, which keeps entry r belonging to grid
// row r.
void PropertyInspector::fill()
{
    m_filling = true;
    m_elements->clear();
    if (m_context.entries)
        m_elements->addItems(m_context.entries());
    m_elements->setCurrentIndex(m_context.entryOf ? m_context.entryOf(m_control.get()) : -1);
    m_grid->clearContents();
    m_grid->setRowCount(0);
    m_property.clear();
    TControl* control = m_control.get();
    const TDesignable* designable = control ? AsDesignable(control) : nullptr;
    const std::optional<ClassRows> classRows = control ? ClassRowsOf(*control) : std::nullopt;
    m_accept->setVisible((designable && designable->Inspector().accept) || (classRows && classRows->accept));
    if (control) {
        const std::vector<ShownRow> rows = rowsOf(*control);
        m_grid->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const ShownRow& row = rows[size_t(r)];
            m_property.push_back(row.index);
            auto* name = new QTableWidgetItem(row.caption);
            // Leaving out the editable flag makes the caption read-only. Heading values get the
            // same flags below, which is also how acceptAll() knows to pass them over.
            name->setFlags(Qt::ItemIsEnabled);
            // A choice row's value is the number of its entry in the pick list: the entry's
            // text is shown; a number that names no entry stands as it is.
            QString shown = row.value;
            if (!row.choices.isEmpty() && (row.kind == InspectorKind::Choice || row.kind == InspectorKind::YesNo)) {
                bool number = false;
                const int entry = row.value.trimmed().toInt(&number);
                // With the choices "No" and "Yes", the value "1" is shown as "Yes", while "5" or
                // "abc" stays as it is. When the user picks, it is the text and not the number
                // that goes to apply().
                if (number && entry >= 0 && entry < row.choices.size())
                    shown = row.choices[entry];
            }
            auto* value = new QTableWidgetItem(row.heading ? QString() : shown);
            if (row.heading) {
                QFont bold = name->font();
                bold.setBold(true);
                name->setFont(bold);
                name->setBackground(Qt::lightGray);
                value->setFlags(Qt::ItemIsEnabled);
            }
            m_grid->setItem(r, 0, name);
            m_grid->setItem(r, 1, value);
            if (row.kind == InspectorKind::Dialog && !row.heading) {
                // The row's own editor: a colour or a font dialog.
                auto* edit =
                    new QPushButton(row.value.isEmpty() ? QStringLiteral("...") : row.value + QStringLiteral(" ..."));
                edit->setObjectName(QStringLiteral("edit:") + row.caption);
                // Copied because the rows live only until fill() returns, while the button is
                // clicked later.
                const QString caption = row.caption;
                connect(edit, &QPushButton::clicked, this, [this, caption] { editDialogRow(caption); });
                m_grid->setCellWidget(r, 1, edit);
            } else if (!row.heading && !row.choices.isEmpty()) {
                auto* pick = new QComboBox;
                pick->addItems(row.choices);
                // Kinds other than Choice and YesNo take free text too, with the list as
                // suggestions.
                pick->setEditable(row.kind != InspectorKind::Choice && row.kind != InspectorKind::YesNo);
                pick->setCurrentText(shown);
                // Connected after the current text is set, so opening the list applies nothing. A
                // pick goes into the cell beneath, whose cellChanged then calls apply(): typing in
                // the cell and picking share one path.
                connect(pick, &QComboBox::currentTextChanged, this, [this, r](const QString& text) {
                    if (!m_filling)
                        m_grid->item(r, 1)->setText(text);
                });
                m_grid->setCellWidget(r, 1, pick);
            }
        }
    }
    m_filling = false;
}

// True means the caption belongs to this control, even if the dialog was cancelled; false lets
// editDialogRow() go on to its general colour and font handling. Only the shape branch reaches the
// other selected controls.
bool PropertyInspector::editOwnDialogRow(TControl& control, const std::vector<TControl*>& selected,
                                         const QString& caption)
{
    // Leaves chosen untouched and gives false when the dialog is cancelled.
    auto chooseColour = [this](TColor now, TColor& chosen) {
        const QColor picked = QColorDialog::getColor(ToQColor(now), this, QStringLiteral("Color"));
        if (picked.isValid())
            chosen = FromQColor(picked);
        return picked.isValid();
    };
    if (auto* form = dynamic_cast<TDForm*>(&control)) {
        // The help texts: edited whole, line by line.
        QStringList* help = caption == u"Help to the user"        ? &form->Desc.HelpToUser
                            : caption == u"Help to the developer" ? &form->Desc.HelpToDeveloper
                                                                  : nullptr;
        if (!help)
            return false;
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(this, caption, caption, help->join(u'\n'), &ok);
        // The reverse of the join above: empty lines are kept, and an emptied box gives one empty
        // line.
        if (ok)
            *help = text.split(u'\n');
        return true;
    }
    if (auto* grid = dynamic_cast<TListGrid*>(&control)) {
        TListDescription& d = grid->List().Desc;
        TColor chosen = 0;
        if (caption != u"Color" && caption != u"Col Color")
            return false;
        if (!chooseColour(TColor(d.ListColor), chosen))
            return true;
        d.ListColor = qint32(chosen);
        // Column descriptions do not count the fixed columns: Col() 3 with one fixed column means
        // description 2. A result outside the list is ignored below.
        const int column = grid->Col() - grid->FixedCols();
        if (caption == u"Color")
            grid->SetColor(chosen);
        else if (column >= 0 && column < int(d.Columns.size()))
            d.Columns[size_t(column)].Color = qint32(chosen);
        grid->Invalidate();
        return true;
    }
    if (auto* shape = dynamic_cast<TShape1*>(&control)) {
        const bool pen = caption == u"Pen Color";
        if (!pen && caption != u"Fill Color")
            return false;
        TColor chosen = 0;
        if (!chooseColour(pen ? shape->PenColor : shape->FillColor, chosen))
            return true;
        // The dialog started from the inspected shape's colour; the result goes to each selected
        // shape, and other controls are passed over.
        for (TControl* c : selected)
            if (auto* s = dynamic_cast<TShape1*>(c)) {
                (pen ? s->PenColor : s->FillColor) = chosen;
                s->Invalidate();
            }
        return true;
    }
    return false;
}

void PropertyInspector::editDialogRow(const QString& caption)
{
    TControl* control = m_control.get();
    if (!control)
        return;
    std::vector<TControl*> selected = m_context.selected ? m_context.selected() : std::vector<TControl*>{};
    // The inspected control takes part even when the selection does not contain it.
    if (std::find(selected.begin(), selected.end(), control) == selected.end())
        selected.insert(selected.begin(), control);
    // The exact class, so a selected control of a derived class does not match in the loops below.
    const std::type_info& kind = typeid(*control);
    if (editOwnDialogRow(*control, selected, caption)) {
        if (m_context.changed)
            m_context.changed();
        fill();
        return;
    }
    // Edit fields are kept out of the row route: the general branches below also update the colour
    // and font they store themselves.
    TDesignable* designable = dynamic_cast<TEdit1*>(control) ? nullptr : AsDesignable(control);
    const int own = designable ? designable->InspectorRow(caption) : -1;
    const ElementRow* row = own >= 0 ? &designable->Inspector().rows[size_t(own)] : nullptr;
    if (row && row->get && row->set && caption.contains(QStringLiteral("Color"), Qt::CaseInsensitive)) {
        // A colour the element keeps itself (a pen, a fill) goes through its row.
        const QColor chosen =
            QColorDialog::getColor(ToQColor(StringToColor(row->get(*control))), this, QStringLiteral("Color"));
        if (!chosen.isValid())
            return;
        // The row number holds only within one kind's table, so elements of another RecordKind
        // must not receive it.
        std::vector<TDesignable*> same;
        for (TControl* c : selected)
            if (TDesignable* o = AsDesignable(c); o && o->RecordKind() == designable->RecordKind())
                same.push_back(o);
        TDesignable::SetInspectorValue(same, own, ColorToString(FromQColor(chosen)));
    } else if (caption.contains(QStringLiteral("Color"), Qt::CaseInsensitive)) {
        const TColor now = control->Color();
        const QColor start(int(now & 0xFF), int((now >> 8) & 0xFF), int((now >> 16) & 0xFF));
        const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("Color"));
        if (!chosen.isValid())
            return;
        // Red is the lowest byte, then green, then blue: red 255, green 128, blue 0 gives 255 +
        // 128 * 256 = 33023. The start colour above is taken apart in the same order.
        const TColor color = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
        for (TControl* c : selected) {
            if (typeid(*c) != kind)
                continue;
            // A field keeps its own colour beside the control's, so both are set.
            if (auto* field = dynamic_cast<TEdit1*>(c))
                field->PanelColor = qint32(color);
            c->SetColor(color);
        }
    } else if (caption.contains(QStringLiteral("Font"), Qt::CaseInsensitive)) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, QFont(control->Font()->Name(), control->Font()->Size()), this);
        if (!ok)
            return;
        for (TControl* c : selected) {
            if (typeid(*c) != kind)
                continue;
            c->Font()->SetName(chosen.family());
            c->Font()->SetSize(chosen.pointSize());
            if (auto* field = dynamic_cast<TEdit1*>(c)) {
                field->FontName = chosen.family();
                field->FontSize = chosen.pointSize();
            }
        }
    } else {
        return;
    }
    if (m_context.changed)
        m_context.changed();
    // Reads the control again, so the row's button shows the new value.
    fill();
}

// F1 is used up here when a help callback exists, and the callback may get null if nothing is
// inspected. Other keys go on to the base class.
void PropertyInspector::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && m_context.help) {
        m_context.help(m_control.get());
        return;
    }
    QWidget::keyPressEvent(event);
}

// The row-by-row path passes typing as true so that a refused value is skipped silently. Otherwise
// the message would be followed by fill(), which rebuilds the grid in mid-loop and drops the rows
// not yet applied.
void PropertyInspector::acceptAll()
{
    if (TControl* control = m_control.get(); control && ClassRowsOf(*control)) {
        // The class applies its rows together, as the grid holds them now.
        std::vector<ShownRow> rows;
        for (int row = 0; row < m_grid->rowCount() && row < int(m_property.size()); ++row)
            if (QTableWidgetItem* value = m_grid->item(row, 1))
                rows.push_back(
                    {m_property[size_t(row)], m_grid->item(row, 0)->text(), InspectorKind::Text, value->text(), {}});
        std::vector<TControl*> selected = m_context.selected ? m_context.selected() : std::vector<TControl*>{};
        // Index -1 with an empty text means no single row: the values travel in the list, each
        // marked with its number from m_property.
        SetClassRow(*control, selected, -1, {}, rows);
        if (m_context.changed)
            m_context.changed();
        fill();
        return;
    }
    // Every row's value once more, as the rows stand now.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (QTableWidgetItem* value = m_grid->item(row, 1); value && (value->flags() & Qt::ItemIsEditable))
            apply(row, value->text(), true);
    if (m_context.changed)
        m_context.changed();
}

// Maps the grid row to its property number and tries the kinds one after another. A row outside
// m_property, or no control, does nothing.
void PropertyInspector::apply(int row, const QString& text, bool typing)
{
    TControl* control = m_control.get();
    if (!control || row < 0 || row >= int(m_property.size()))
        return;
    const int index = m_property[size_t(row)];
    std::vector<TControl*> selected = m_context.selected ? m_context.selected() : std::vector<TControl*>{};
    if (std::find(selected.begin(), selected.end(), control) == selected.end())
        selected.insert(selected.begin(), control);
    try {
        if (dynamic_cast<TEdit1*>(control)) {
            std::vector<TEdit1*> fields;
            for (TControl* c : selected)
                if (auto* f = dynamic_cast<TEdit1*>(c))
                    fields.push_back(f);
            // The whole list of selected fields gets the value; controls that are not fields were
            // left out above.
            SetFieldInspectorValue(fields, index, text);
        } else if (SetClassRow(*control, selected, index, text)) {
            // The class's own rows took it.
        } else if (TDesignable* d = AsDesignable(control)) {
            // Only elements of the inspected one's class take the change.
            std::vector<TDesignable*> same;
            for (TControl* c : selected)
                if (TDesignable* o = AsDesignable(c); o && o->RecordKind() == d->RecordKind())
                    same.push_back(o);
            TDesignable::SetInspectorValue(same, index, text);
        } else {
            // Only the inspected control moves here; the rest of the selection keeps its place.
            setPlace(*control, index, text);
        }
    } catch (const Exception& e) {
        // A half-typed value may be refused at every keystroke, so typing fails without a word. A
        // finished one is reported, and fill() puts the control's real values back in the grid.
        if (typing)
            return;
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), e.message());
        fill();
        return;
    }
    // Reached only when no setter threw, so a refused value is not reported as a change.
    if (m_context.changed)
        m_context.changed();
}

}  // namespace zentra::design
