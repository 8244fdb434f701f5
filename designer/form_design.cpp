#include "designer/form_design.h"

#include "controls/dlist.h"
#include "controls/element_component.h"
#include "controls/element_contract.h"
#include "controls/element_label.h"
#include "controls/element_nav.h"
#include "controls/element_progress.h"
#include "controls/list_grid.h"
#include "core/users/user_interaction.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_file.h"
#include "forms/form_host.h"
#include "forms/shape.h"
#include "platform/base/exception.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/peer.h"
#include "reports/report_design.h"
#include "reports/windows/report_window.h"
#include "storage/schema/metric_record_schema.h"

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace zentra::design {

// The eight sizing handles of one selected element: one child widget over the element,
// shaped (masked) to its eight 6 x 6 black squares, so the element's own ground between
// them still takes the mouse. One widget per element rather than eight: a drag of 300
// elements then repaints 300 small widgets, not 2,400.
class HandleFrame : public QWidget {
public:
    HandleFrame(QWidget* parent, FormDesign& design, int index) : QWidget(parent), m_design(design), m_index(index)
    {
        setObjectName(QStringLiteral("designHandles"));
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
    }
    // The frame over the element's rectangle in the frame's parent.
    void Place(const QRect& area)
    {
        if (geometry() != area)
            setGeometry(area);
    }
    // The handle under a point of the frame, 1 to 8; 0 for none.
    int HandleAt(QPoint p) const
    {
        for (int n = 1; n <= 8; ++n)
            if (square(n).contains(p))
                return n;
        return 0;
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        QRegion shape;
        for (int n = 1; n <= 8; ++n)
            shape += square(n);
        setMask(shape);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int n = 1; n <= 8; ++n)
            painter.fillRect(square(n), Qt::black);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        m_number = HandleAt(e->position().toPoint());
        DesignElement* element = m_design.Rules().Selected(m_index);
        if (e->button() != Qt::LeftButton || !element || m_number == 0)
            return;
        m_pressGlobal = e->globalPosition().toPoint();
        m_start = element->Bounds();
        m_design.Rules().HandleDown(m_index, m_number);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton)) {
            static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeHorCursor,
                                                     Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor,
                                                     Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor};
            setCursor(shapes[HandleAt(e->position().toPoint())]);
            return;
        }
        DesignElement* element = m_design.Rules().Selected(m_index);
        if (!element || m_number == 0)
            return;
        // The edge the handle sits on follows the pointer by as much as the pointer moved
        // since the press, wherever the frame stands meanwhile: the point the rules read is
        // given relative to the handle's place from the element's bounds now.
        const QPoint delta = e->globalPosition().toPoint() - m_pressGlobal;
        const bool right = m_number >= 5 && m_number <= 7;
        const bool bottom = m_number >= 3 && m_number <= 5;
        const int targetX = (right ? m_start.left() + m_start.width() : m_start.left()) + delta.x();
        const int targetY = (bottom ? m_start.top() + m_start.height() : m_start.top()) + delta.y();
        const QRect now = element->Bounds();
        const QPoint place = HandlePlace(m_number, now.width(), now.height());
        m_design.Rules().HandleMove(targetX - now.left() - place.x(), targetY - now.top() - place.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && m_number != 0)
            m_design.Rules().HandleUp();
        m_number = 0;
    }

private:
    QRect square(int number) const { return {HandlePlace(number, width(), height()), QSize(kHandleSize, kHandleSize)}; }
    FormDesign& m_design;
    int m_index;
    int m_number = 0;
    QPoint m_pressGlobal;
    QRect m_start;
};

namespace {

TControl* controlOf(DesignElement& element)
{
    auto* e = dynamic_cast<ControlElement*>(&element);
    return e ? &e->Control() : nullptr;
}

DesignedFile stampOf(const QString& path)
{
    const QFileInfo info(path);
    return {path, info.exists() ? info.lastModified() : QDateTime(), info.exists() ? info.size() : -1};
}

}  // namespace

QString DesignHelpKeyword(const DesignElement& element)
{
    return HelpKeyword(element.Kind());
}

FormDesign::FormDesign(TDForm& form, QString formPath, std::function<void(ControlElement*)> inspect)
    : m_form(&form), m_inspect(std::move(inspect))
{
    m_file = stampOf(formPath);
}

FormDesign::~FormDesign()
{
    if (m_active)
        qApp->removeEventFilter(this);
    for (auto& [index, frame] : m_handles)
        delete frame.data();
}

void FormDesign::Begin()
{
    TDForm* form = m_form.get();
    if (!form || m_active)
        return;
    beginReport();
    m_designer.Begin(*m_elements.Of(form));
    form->SetDesignMode(true);
    switchElements(true);
    m_active = true;
    qApp->installEventFilter(this);
    Inspect(m_elements.Of(form));
}

bool FormDesign::End()
{
    if (!m_active)
        return false;
    m_active = false;
    qApp->removeEventFilter(this);
    const bool modified = m_designer.End();
    switchElements(false);
    endReport();
    if (TDForm* form = m_form.get())
        form->SetDesignMode(false);
    return modified;
}

void FormDesign::beginReport()
{
    TDForm* form = m_form.get();
    if (!form || m_report)
        return;
    m_report = reports::BeginReportDesign(*form);
    if (m_report)
        if (TReportWindow* window = TReportWindow::Of(form))
            window->SetDesigning(true);
}

void FormDesign::endReport()
{
    if (!m_report)
        return;
    reports::EndReportDesign(m_report.get());
    m_report = nullptr;
    if (TReportWindow* window = TReportWindow::Of(m_form.get()))
        window->SetDesigning(false);
}

void FormDesign::switchElements(bool on)
{
    for (const Designer::Entry& entry : m_designer.ComponentList()) {
        if (TControl* c = entry.element ? controlOf(*entry.element.get()) : nullptr)
            designOn(*c, on);
    }
}

ControlElement* FormDesign::Inspected() const
{
    return dynamic_cast<ControlElement*>(m_designer.First());
}

QWidget* FormDesign::widgetOf(DesignElement& element) const
{
    TControl* c = controlOf(element);
    return c && c->Peer() ? c->Peer()->Widget() : nullptr;
}

QWidget* FormDesign::handleHost(DesignElement& element) const
{
    // A control whose own widget does not show (a column field of a list, which stays out of
    // design mode) gets its handles on its parent's widget.
    QWidget* own = widgetOf(element);
    if (own && !own->isHidden())
        return own;
    TControl* c = controlOf(element);
    if (c && c->Parent() && c->Parent()->Peer())
        return c->Parent()->Peer()->Widget();
    return own;
}

std::vector<QWidget*> FormDesign::HandlesOf(int index) const
{
    auto it = m_handles.find(index);
    if (it != m_handles.end() && it->second)
        return {it->second.data()};
    return {};
}

void FormDesign::MakeHandles(int index, DesignElement& element)
{
    ClearHandles(index);
    QWidget* host = handleHost(element);
    if (!host)
        return;
    auto* frame = new HandleFrame(host, *this, index);
    m_handles[index] = frame;
    PlaceHandles(index, element);
    frame->show();
    frame->raise();
}

void FormDesign::PlaceHandles(int index, DesignElement& element)
{
    auto it = m_handles.find(index);
    if (it == m_handles.end() || !it->second)
        return;
    HandleFrame* frame = it->second.data();
    const QRect b = element.Bounds();
    // On the parent's widget the frame stands at the element's place in it. A frame that
    // stays where it stands (its element only moved) is left alone.
    const QPoint origin = frame->parentWidget() == widgetOf(element) ? QPoint() : b.topLeft();
    frame->Place({origin, b.size()});
}

void FormDesign::ClearHandles(int index)
{
    auto it = m_handles.find(index);
    if (it == m_handles.end())
        return;
    delete it->second.data();
    m_handles.erase(it);
}

QPoint FormDesign::HandleCenter(int index, int number) const
{
    auto it = m_handles.find(index);
    if (it == m_handles.end() || !it->second)
        return {};
    const QWidget* frame = it->second.data();
    return HandlePlace(number, frame->width(), frame->height()) + QPoint(kHandleSize / 2, kHandleSize / 2);
}

void FormDesign::MarkSplitter(DesignElement& element)
{
    if (TControl* c = controlOf(element))
        c->SetColor(clRed);
}

void FormDesign::Inspect(DesignElement* element)
{
    if (m_inspect)
        m_inspect(dynamic_cast<ControlElement*>(element));
}

void FormDesign::FitIntoParent(DesignElement& element)
{
    if (auto* field = dynamic_cast<TEdit1*>(controlOf(element)))
        field->FitInParent();
    if (auto* shape = dynamic_cast<reports::TReportShapeView*>(controlOf(element)))
        reports::KeepInBand(*shape);
    const int index = m_designer.IndexOfSelected(&element);
    // A cell dropped over another band moved there: its handles are made again on it.
    if (auto* cell = dynamic_cast<reports::TReportCellView*>(controlOf(element)); cell && reports::FitToBand(*cell)) {
        if (index >= 0)
            MakeHandles(index, element);
        return;
    }
    if (index >= 0)
        PlaceHandles(index, element);
}

void FormDesign::Moved(DesignElement& element)
{
    // A field's prompt stands left of it and follows it.
    if (auto* field = dynamic_cast<TEdit1*>(controlOf(element)))
        field->SetPrompt(field->PromptText());
    const int index = m_designer.IndexOfSelected(&element);
    if (index >= 0)
        PlaceHandles(index, element);
}

namespace {

// The record kind of each insert kind whose class a layer registers with the form runtime
// (a class above the designer, such as the camera frame, is reached only so).
quint16 recordKindOf(int kind)
{
    switch (kind) {
    case 3: return form_kind::EditField;
    case 6: return form_kind::Shape;
    case 7: return form_kind::Navigator;
    case 9: return form_kind::ProgressBar;
    case 10: return form_kind::ProgressMemo;
    case 12: return form_kind::Splitter;
    case 13: return form_kind::ToolBar;
    case 14: return form_kind::MediaPlayer;
    case 15: return form_kind::Notes;
    case 17: return form_kind::MetricChart;
    case 18: return form_kind::MetricDashboard;
    case 19: return form_kind::Scheduler;
    case 20: return form_kind::Camera;
    default: return 0;
    }
}

}  // namespace

void FormDesign::designOn(TControl& control, bool on)
{
    if (TDesignable* d = AsDesignable(&control))
        d->SetDesigning(on);
    else if (auto* panel = dynamic_cast<TDPanel*>(&control))
        panel->SetDesigning(on);
    else if (auto* button = dynamic_cast<TCommandBtn*>(&control))
        button->SetDesigning(on);
    else if (auto* shape = dynamic_cast<TShape1*>(&control))
        shape->SetDesigning(on);
    else if (auto* field = dynamic_cast<TEdit1*>(&control))
        field->SetDesigning(on);
}

DesignElement* FormDesign::Create(int kind, DesignElement& parent, DesignElement& first, const QRect& bounds,
                                  int variant)
{
    auto* container = dynamic_cast<TWinControl*>(controlOf(parent));
    TDForm* form = m_form.get();
    if (!container || !form)
        return nullptr;
    TControl* firstControl = controlOf(first);
    // A report's page holds bands and its bands cells and drawings: anything else put there
    // would not be written with the report, so it is not made.
    auto* band = dynamic_cast<reports::TReportBandView*>(container);
    const bool onReport = band || dynamic_cast<reports::TReportPageView*>(container)
                          || dynamic_cast<reports::TReportCellView*>(container)
                          || dynamic_cast<reports::TReportShapeView*>(container);
    if (onReport && kind != 4 && kind != 5 && !(kind == 6 && band)) {
        UserAtScreen().ShowMessage(
            QStringLiteral("A_USERS_MESSAGE"),
            QStringLiteral("A report page holds report groups, and its groups hold cells and drawings"));
        return nullptr;
    }
    TControl* made = nullptr;
    switch (kind) {
    case 1: {
        auto* button = new TCommandBtn(form);
        button->SetParent(container);
        button->SetDesignCaption(QStringLiteral("Command"));
        made = button;
        break;
    }
    case 8: {
        auto* label = new TLabel1(firstControl && firstControl->Owner() ? firstControl->Owner() : form);
        label->SetParent(container);
        label->SetCaptionText(QStringLiteral("New label"));
        made = label;
        break;
    }
    case 4: {
        auto* page = dynamic_cast<reports::TReportPageView*>(container);
        if (!page)
            return nullptr;
        made = page->AddBand();
        break;
    }
    case 5:
        if (!band)
            return nullptr;
        made = reports::AddCell(*band, bounds);
        break;
    case 11: {
        // A panel inside a panel carries the outer panel's data group.
        auto* outer = dynamic_cast<TDPanel*>(container);
        auto* panel = new TDPanel(form);
        panel->SetParent(container);
        if (outer) {
            panel->Group = outer->Group;
            panel->DataGroupName = outer->DataGroupName;
        }
        made = panel;
        break;
    }
    default: {
        if (band) {  // a drawing on a report's band
            made = reports::AddShape(*band, bounds);
            break;
        }
        const FormElementKinds::Entry* entry = form->Host() ? form->Host()->Elements.Find(recordKindOf(kind)) : nullptr;
        if (!entry) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("This program has no element of that kind to insert"));
            return nullptr;
        }
        TComponent* owner = kind == 3 ? static_cast<TComponent*>(container) : form;
        made = entry->create(owner);
        made->SetParent(container);
        if (auto* field = dynamic_cast<TEdit1*>(made)) {
            // A new field starts on the first table of its panel's group, its field chosen
            // in the inspector.
            if (auto* panel = dynamic_cast<TDPanel*>(container))
                field->Source().Group = panel->Group;
            field->Source().SavedTableIndex = 0;
            field->SetEditKind(TEdType::etEdit);
            field->SetPrompt(QStringLiteral("New Field"));
        } else if (auto* nav = dynamic_cast<TNav*>(made)) {
            nav->SetKind(variant);
        } else if (auto* splitter = dynamic_cast<TSplitter1*>(made)) {
            if (firstControl) {
                splitter->SetAlign(firstControl->Align());
                if (!firstControl->Name().isEmpty())
                    splitter->SetName(firstControl->Name() + QStringLiteral("1"));
            }
        } else if (auto* shape = dynamic_cast<TShape1*>(made)) {
            shape->SetColor(container->Color());
            shape->SendToBack();
        } else if (auto* toolbar = dynamic_cast<TToolBar1*>(made)) {
            toolbar->SetColor(clWhite);
        }
        if (kind == 9 || kind == 10)
            made->SendToBack();
        break;
    }
    }
    designOn(*made, true);
    // A band takes its place in the page's order, not one of its own.
    if (kind != 4)
        made->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    made->SetVisible(true);
    return m_elements.Of(made);
}

DesignElement* FormDesign::AddComponent(const QString& innerClass)
{
    TDForm* form = m_form.get();
    static const QStringList kinds = {QStringLiteral("TStringGrid"), QStringLiteral("TPanel"), QStringLiteral("TMemo")};
    if (!form || !kinds.contains(innerClass))
        return nullptr;
    DesignElement* first = m_designer.First();
    TWinControl* container = nullptr;
    if (first && IsOneOf(first->Kind(), {ElementKind::Panel, ElementKind::Form}))
        container = dynamic_cast<TWinControl*>(controlOf(*first));
    if (!container)
        container = form;
    auto* component = new TZComponent(form);
    component->InnerClass = innerClass;
    component->SetParent(container);
    component->SetBounds(0, 0, 40, 40);
    component->CreateInner();
    designOn(*component, true);
    component->SetVisible(true);
    m_designer.SetModified();
    DesignElement* made = m_elements.Of(component);
    if (made)
        m_designer.Register(*made);
    return made;
}

namespace {

DataFrameWizard& dataFrameWizard()
{
    static DataFrameWizard registered;
    return registered;
}

}  // namespace

void SetDataFrameWizard(DataFrameWizard wizard)
{
    dataFrameWizard() = std::move(wizard);
}

namespace {

FormCodeEditor& formCodeEditor()
{
    static FormCodeEditor registered;
    return registered;
}

}  // namespace

void SetFormCodeEditor(FormCodeEditor editor)
{
    formCodeEditor() = std::move(editor);
}

bool EditFormCode(TDForm& form)
{
    if (!formCodeEditor()) {
        QApplication::beep();
        return false;
    }
    return formCodeEditor()(form);
}

void FormDesign::RunWizard(int kind, DesignElement& first)
{
    TDForm* form = m_form.get();
    if (!form || !dataFrameWizard()) {
        QApplication::beep();
        return;
    }
    // The new frame's panel is what the inspector shows next.
    if (TControl* made = dataFrameWizard()(kind, *form, controlOf(first)))
        Inspect(m_elements.Of(made));
}

DesignElement* FormDesign::Duplicate(DesignElement& element, int pass, int distance)
{
    TControl* c = controlOf(element);
    TControl* copy = nullptr;
    if (auto* field = dynamic_cast<TEdit1*>(c)) {
        copy = TEdit1::CloneForLine(*field, pass, distance);
        designOn(*copy, true);
    } else if (auto* label = dynamic_cast<TLabel1*>(c)) {
        auto* l = label->Duplicate();
        l->SetDesigning(true);
        copy = l;
    } else if (auto* button = dynamic_cast<TCommandBtn*>(c)) {
        auto* b = button->Duplicate();
        b->SetDesigning(true);
        copy = b;
    } else if (auto* cell = dynamic_cast<reports::TReportCellView*>(c)) {
        auto* d = cell->Duplicate();
        designOn(*d, true);
        copy = d;
    } else if (auto* shape = dynamic_cast<reports::TReportShapeView*>(c)) {
        auto* d = shape->Duplicate();
        designOn(*d, true);
        copy = d;
    }
    return copy ? m_elements.Of(copy) : nullptr;
}

DesignElement* FormDesign::CloneForClipboard(DesignElement& element)
{
    // The copies the clipboard keeps are hidden until they are pasted, where their source
    // stands: a field's on no parent at all (a hidden field's prompt would still show);
    // the others are duplicates kept hidden beside their source.
    TControl* source = controlOf(element);
    TControl* copy = nullptr;
    if (auto* field = dynamic_cast<TEdit1*>(source)) {
        copy = TEdit1::CloneToClipboard(*field);
    } else if (DesignElement* duplicate = Duplicate(element, 1, 0)) {
        copy = controlOf(*duplicate);
        if (copy && source)
            copy->SetBounds(source->Left(), source->Top(), source->Width(), source->Height());
    }
    if (!copy)
        return nullptr;
    copy->SetVisible(false);
    return m_elements.Of(copy);
}

void FormDesign::PasteInto(DesignElement& copy, DesignElement& target)
{
    TControl* c = controlOf(copy);
    auto* container = dynamic_cast<TWinControl*>(controlOf(target));
    if (!c || !container)
        return;
    if (auto* field = dynamic_cast<TEdit1*>(c)) {
        TEdit1::PasteInto(*field, *container);
        designOn(*field, true);
        return;
    }
    c->SetParent(container);
    c->SetVisible(true);
}

void FormDesign::Destroy(DesignElement& element)
{
    delete controlOf(element);
}

bool FormDesign::DeletePanel(DesignElement& element)
{
    // A panel that only shows part of its group goes alone. The panel that carries a
    // detail group (its main panel) takes the whole group with it: the group leaves its
    // master's detail list when destroyed, and its list and fields go with the panel. The
    // main panel of a top-level group stays, and with it the group's data, unless the
    // groups stand on pages of their own and it is not the first.
    auto* panel = dynamic_cast<TDPanel*>(controlOf(element));
    if (!panel)
        return false;
    TDataPanel* group = panel->Group;
    const bool main = group && group->View() == panel;
    TDForm* form = m_form.get();
    if (main && group->GroupIndex() > 0 && form && form->TabPager()) {
        // A group of its own page (not the first) leaves the form with its page; the
        // pages behind move up. Its own page goes, whichever page is active.
        TTabSheet* page = nullptr;
        for (TControl* c = panel->Parent(); c && !page; c = c->Parent())
            page = dynamic_cast<TTabSheet*>(c);
        form->RemoveDataGroup(group);
        delete panel;
        delete group;
        delete page;
        form->BuildTabs(false);
        return true;
    }
    if (main && group->GroupIndex() != -1)
        return false;
    // The panel first: its fields and list look at the group while they go.
    delete panel;
    if (main)
        delete group;
    return true;
}

QString FormDesign::EntryText(DesignElement& element)
{
    TControl* c = controlOf(element);
    if (TDesignable* d = AsDesignable(c))
        return d->DesignerEntry();
    if (auto* field = dynamic_cast<TEdit1*>(c))
        return QStringLiteral("Field : ") + field->DesignCaption();
    if (auto* panel = dynamic_cast<TDPanel*>(c))
        return QStringLiteral("Panel : ") + panel->Name();
    if (auto* button = dynamic_cast<TCommandBtn*>(c))
        return QStringLiteral("Button : ") + button->DesignCaption();
    return element.Name();
}

std::optional<QString> FormDesign::AskText(const QString& prompt, const QString& value)
{
    const QString text = UserAtScreen().InputText(QStringLiteral("Zentra"), prompt, value);
    if (text.isNull())
        return std::nullopt;
    return text;
}

void FormDesign::ShowHelp(const QString& keyword)
{
    if (m_help)
        m_help(keyword);
}

bool FormDesign::Key(const TAppMessage& m)
{
    if (!m_active)
        return false;
    constexpr quint16 vkF5 = 0x74;
    const bool down = m.Kind == TAppMessageKind::KeyDown;
    if (!down && m.Kind != TAppMessageKind::KeyUp)
        return false;
    if (m.Key == vkF5)
        m_f5Down = down;
    KeyMessage key{down, m.Key, (m.Shift & ShiftBit(ssShift)) != 0, (m.Shift & ShiftBit(ssCtrl)) != 0};
    // Ctrl+C and Ctrl+V on the designed form copy and paste its elements, as the "Edit"
    // menu's Copy and Paste do; the running form's text clipboard has nothing to act on
    // while its editors are hidden.
    constexpr quint16 vkC = 'C', vkV = 'V';
    if (key.ctrl && !key.shift && !(m.Shift & ShiftBit(ssAlt)) && (m.Key == vkC || m.Key == vkV)) {
        if (down && m.Key == vkC)
            m_designer.CopySelection();
        else if (down)
            m_designer.PasteSelection();
        return true;
    }
    return m_designer.KeyDown(key);
}

bool FormDesign::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!m_active
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
            && type != QEvent::MouseButtonDblClick))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || dynamic_cast<HandleFrame*>(widget))
        return false;
    // A scroll bar of the form or of a report page moves the view, not an element: the user
    // reaches the far parts of a large design by it.
    if (qobject_cast<QScrollBar*>(widget) && widget->parentWidget()
        && dynamic_cast<TScrollingWinControl*>(ControlOfWidget(widget->parentWidget())))
        return false;
    TControl* control = nullptr;
    for (QWidget* w = widget; w && !control; w = w->parentWidget())
        control = ControlOfWidget(w);
    TDForm* form = m_form.get();
    ControlElement* element = control && form ? m_elements.DesignableAt(control, form) : nullptr;
    if (!element)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
        return type != QEvent::MouseButtonDblClick ? false : true;
    if (type == QEvent::MouseButtonDblClick)
        return true;
    QWidget* own = widgetOf(*element);
    const QPoint p = own ? own->mapFromGlobal(mouse->globalPosition().toPoint()) : mouse->position().toPoint();
    quint32 keys = 0;
    if (mouse->buttons() & Qt::LeftButton)
        keys |= kLeftButton;
    if (mouse->modifiers() & Qt::ShiftModifier)
        keys |= 4;
    if (mouse->modifiers() & Qt::ControlModifier)
        keys |= 8;
    const int msg = type == QEvent::MouseButtonPress     ? kButtonDown
                    : type == QEvent::MouseButtonRelease ? kButtonUp
                                                         : kMouseMove;
    // A press on a list grid also makes the cell under it the grid's current one: its
    // column is the one "Column" and "Delete Column" work on.
    if (type == QEvent::MouseButtonPress && element->Kind() == ElementKind::ListGrid)
        if (auto* grid = dynamic_cast<TListGrid*>(controlOf(*element))) {
            int col = 0, row = 0;
            if (grid->MouseToCell(p.x(), p.y(), col, row) && col >= grid->FixedCols())
                grid->SetCol(col);
        }
    // The keys go where the pointer pressed: the form takes the focus, so the designer's
    // arrows reach it through the application's key hook (an editor is hidden meanwhile).
    if (type == QEvent::MouseButtonPress)
        if (QWidget* formWidget = form->Peer() ? form->Peer()->Widget() : nullptr)
            formWidget->setFocus(Qt::MouseFocusReason);
    const ClickKeys click{(mouse->modifiers() & Qt::ControlModifier) != 0,
                          (mouse->modifiers() & Qt::ShiftModifier) != 0, m_f5Down};
    try {
        m_designer.DesignMouse(MouseMessage::Make(msg, keys, p.x(), p.y()), *element, click);
    } catch (const Exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), e.message());
    }
    return true;
}

bool FormDesign::Save()
{
    TDForm* form = m_form.get();
    if (!form || m_file.path.isEmpty())
        return false;
    if (reports::TReportPageView* report = m_report.get())
        reports::ApplyReportDesign(*report);
    const DesignedFile now = stampOf(m_file.path);
    if (now.size != m_file.size || now.modified != m_file.modified) {
        if (!UserAtScreen().Confirm(
                QStringLiteral("The form file %1 has changed on disk since it was opened for design. Overwrite it?")
                    .arg(QFileInfo(m_file.path).fileName())))
            return false;
    }
    const QFileInfo info(m_file.path);
    if (info.exists()) {
        QDir dir = info.dir();
        dir.mkpath(QStringLiteral("BACKUP"));
        const QString backup = dir.filePath(QStringLiteral("BACKUP/") + info.fileName());
        QFile::remove(backup);
        if (!QFile::copy(m_file.path, backup))
            throw Exception(QStringLiteral("The backup copy of %1 could not be written").arg(info.fileName()));
    }
    SaveFormResource(*form, m_file.path, false);
    m_file = stampOf(m_file.path);
    return true;
}

namespace {

// The list whose grid is the first selected element, with that grid's current column.
std::pair<TDList*, int> listOfSelection(Designer& rules)
{
    DesignElement* first = rules.First();
    if (!first || first->Kind() != ElementKind::ListGrid)
        return {nullptr, -1};
    auto* grid = dynamic_cast<TListGrid*>(controlOf(*first));
    // The grid stands on the group's panel beside its list, not inside it.
    TDList* list = grid ? &grid->List() : nullptr;
    if (!list || list->ColCount() == 0)
        return {nullptr, -1};
    // The grid's first columns are its fixed ones (the row marker), not the list's.
    return {list, std::clamp(grid->Col() - grid->FixedCols(), 0, list->ColCount() - 1)};
}

void refit(TDList& list)
{
    list.BuildGrid();
    list.LayoutRows();
}

}  // namespace

bool FormDesign::InsertListColumn()
{
    auto [list, column] = listOfSelection(m_designer);
    if (!list)
        return false;
    // Every setting of a column (field, caption, width, alignment, format, function,
    // lookup...) lives in one entry, so the copy takes all of them together.
    auto& columns = list->Desc.Columns;
    columns.insert(columns.begin() + column + 1, columns[size_t(column)]);
    refit(*list);
    m_designer.SetModified();
    return true;
}

bool FormDesign::DeleteListColumn()
{
    auto [list, column] = listOfSelection(m_designer);
    if (!list)
        return false;
    auto& columns = list->Desc.Columns;
    columns.erase(columns.begin() + column);
    refit(*list);
    m_designer.SetModified();
    return true;
}

}  // namespace zentra::design
