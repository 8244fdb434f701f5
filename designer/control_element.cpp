/*
 * Presents the live controls of a form to the designer as elements, working out what each one is
 * from its class. KindOfControl sorts a control into a kind, and the walks up and down the parent
 * chain take Other as the sign of a control to look through. A ControlElement reads its control
 * afresh on each call, except for the kind, which it remembers. Parent and Children ask
 * ControlElements for their neighbours, so a control keeps one element while it lives. Pointers
 * from Of do not outlive Clear, nor a new control at the same address.
 */
#include "designer/control_element.h"

#include "controls/element_component.h"
#include "controls/element_label.h"
#include "controls/element_media.h"
#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "controls/list_grid.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/shape.h"
#include "reports/report_design.h"
#include "storage/schema/metric_record_schema.h"

namespace zentra::design {

ElementKind KindOfControl(const TControl* c)
{
    using K = ElementKind;
    // Null counts as Other, so a caller can pass a missing control without a test of its own.
    if (!c)
        return K::Other;
    // Derived classes before their bases.
    if (dynamic_cast<const reports::TReportCellView*>(c))
        return K::Cell;
    if (dynamic_cast<const reports::TReportShapeView*>(c))
        return K::Shape;
    if (dynamic_cast<const reports::TReportBandView*>(c))
        return K::ReportBand;
    if (dynamic_cast<const reports::TReportPageView*>(c))
        return K::ReportPage;
    if (dynamic_cast<const TDForm*>(c))
        return K::Form;
    if (dynamic_cast<const TEdit1*>(c))
        return K::Field;
    if (dynamic_cast<const TDPanel*>(c))
        return K::Panel;
    if (dynamic_cast<const TDataPanel*>(c))
        return K::DataGroup;
    if (dynamic_cast<const TLabel1*>(c))
        return K::Label;
    if (dynamic_cast<const TNav*>(c))
        return K::Navigator;
    if (dynamic_cast<const TCommandBtn*>(c))
        return K::CommandButton;
    if (dynamic_cast<const TZComponent*>(c))
        return K::Generic;
    if (dynamic_cast<const TShape1*>(c))
        return K::Shape;
    if (dynamic_cast<const TSplitter1*>(c))
        return K::Splitter;
    if (dynamic_cast<const TMediaPlayer1*>(c))
        return K::MediaPlayer;
    if (dynamic_cast<const TToolBar1*>(c))
        return K::Toolbar;
    if (dynamic_cast<const TNoteFrame*>(c))
        return K::NoteFrame;
    if (dynamic_cast<const TProgBar1*>(c))
        return K::ProgressBar;
    if (dynamic_cast<const TProgMemo1*>(c))
        return K::ProgressMemo;
    if (dynamic_cast<const TListGrid*>(c))
        return K::ListGrid;
    // Elements of the layers above the designer are known by their record kind alone.
    if (const TDesignable* d = AsDesignable(const_cast<TControl*>(c))) {
        // A record kind not listed here leaves the switch and ends as Other, so the walks below
        // pass through the control instead of showing it.
        switch (d->RecordKind()) {
        case form_kind::Scheduler: return K::SchedulerFrame;
        case form_kind::Camera: return K::CameraFrame;
        case form_kind::MetricChart: return K::MetricChart;
        case form_kind::MetricDashboard: return K::Dashboard;
        default: break;
        }
    }
    return K::Other;
}

ElementKind ControlElement::Kind() const
{
    if (!m_kind)
        m_kind = KindOfControl(&m_control);
    return *m_kind;
}

QString ControlElement::Name() const
{
    return m_control.Name();
}

QRect ControlElement::Bounds() const
{
    return {m_control.Left(), m_control.Top(), m_control.Width(), m_control.Height()};
}

void ControlElement::SetBounds(const QRect& b)
{
    m_control.SetBounds(b.left(), b.top(), b.width(), b.height());
}

DesignElement* ControlElement::Parent() const
{
    // A form's own parent (the main window's page) is outside the design.
    if (Kind() == ElementKind::Form)
        return nullptr;
    // Plain containers in between are passed over: a field on a tab page gets the form itself if
    // nothing designable lies between them.
    for (TControl* p = m_control.Parent(); p; p = p->Parent())
        if (KindOfControl(p) != ElementKind::Other)
            return m_all.Of(p);
    return nullptr;
}

std::vector<DesignElement*> ControlElement::Children() const
{
    // The designable controls below this one, looking through plain containers (a data
    // group's panel area, a tab page) but not into another element.
    std::vector<DesignElement*> out;
    auto* win = dynamic_cast<TWinControl*>(&m_control);
    // A field is a leaf even though it holds controls of its own; a control that is not a
    // TWinControl has none to look through.
    if (!win || Kind() == ElementKind::Field)
        return out;
    std::vector<TWinControl*> pending{win};
    // The queue is read from the front, so elements come out level by level. With A, a plain panel
    // holding B, and C below this control, the result is A, C, B.
    while (!pending.empty()) {
        TWinControl* w = pending.front();
        pending.erase(pending.begin());
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl* c = w->Controls(i);
            if (KindOfControl(c) != ElementKind::Other)
                out.push_back(m_all.Of(c));
            else if (auto* inner = dynamic_cast<TWinControl*>(c))
                pending.push_back(inner);
        }
    }
    return out;
}

int ControlElement::TabNumber() const
{
    if (auto* f = dynamic_cast<const TEdit1*>(&m_control))
        return f->TabNumber;
    if (auto* p = dynamic_cast<const TDPanel*>(&m_control))
        return p->TabNumber;
    if (auto* b = dynamic_cast<const TCommandBtn*>(&m_control))
        return b->TabNumber;
    return 0;
}

// Kinds other than field, panel and command button ignore the number, and TabNumber reads 0 for
// them.
void ControlElement::SetTabNumber(int number)
{
    if (auto* f = dynamic_cast<TEdit1*>(&m_control))
        f->TabNumber = number;
    else if (auto* p = dynamic_cast<TDPanel*>(&m_control))
        p->TabNumber = number;
    else if (auto* b = dynamic_cast<TCommandBtn*>(&m_control))
        b->TabNumber = number;
}

FieldBinding ControlElement::Binding() const
{
    auto* f = dynamic_cast<const TEdit1*>(&m_control);
    if (!f)
        return {};
    const TDSource& s = f->Source();
    return {s.FieldName, s.SavedTableIndex, s.FunctionText, s.LineNumber};
}

int ControlElement::GroupIndex() const
{
    if (auto* g = dynamic_cast<const TDataPanel*>(&m_control))
        return g->GroupIndex();
    return -1;
}

// The token is the control's own, so the element counts as gone with its control even while the
// map still holds it.
std::weak_ptr<void> ControlElement::AliveToken() const
{
    return m_control.AliveToken();
}

ControlElement* ControlElements::Of(TControl* control)
{
    if (!control)
        return nullptr;
    auto it = m_elements.find(control);
    if (it != m_elements.end() && !it->second->AliveToken().expired())
        return it->second.get();
    // A control made at the address of one destroyed earlier gets a new element.
    auto& slot = m_elements[control];
    // The elements live on the heap, so their addresses hold when the map grows. Filling the slot
    // destroys an expired element kept under the same key.
    slot = std::make_unique<ControlElement>(*control, *this);
    return slot.get();
}

ControlElement* ControlElements::DesignableAt(TControl* control, TControl* root)
{
    TControl* found = nullptr;
    // The walk goes on after the nearest element is found, because only reaching root proves that
    // the control lies inside it. Root itself may be the answer; a null control gives null.
    for (TControl* c = control; c; c = c->Parent()) {
        if (!found && KindOfControl(c) != ElementKind::Other)
            found = c;
        if (c == root)
            return found ? Of(found) : nullptr;
    }
    return nullptr;
}

}  // namespace zentra::design
