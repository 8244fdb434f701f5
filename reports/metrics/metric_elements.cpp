/*
 * Lets a form carry a metric chart or a metric dashboard as an element. Registration ties a record
 * kind to each class, and the class info names the function that makes the element's peer. That
 * function asks the element for its session, found by climbing its owners to a form, and chooses
 * the widget accordingly. The two classes are built alike and differ in record schema, fixed name
 * and surface, so a change to one usually concerns the other.
 */
#include "reports/metrics/metric_elements.h"

#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "platform/ui/qt_peer.h"
#include "reports/metrics/metric_dashboard.h"
#include "storage/schema/metric_record_schema.h"

namespace zentra {

namespace {

// The nearest form ends the search, even when it has no session itself.
TZThread* sessionOf(const TComponent& element)
{
    for (TComponent* owner = element.Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TDForm*>(owner))
            return form->Session();
    return nullptr;
}

// The surfaces keep their own look: the form's text, font and colour are not theirs.
class MetricPeer final : public QtPeer {
public:
    // Called in this body because virtual calls made while the base constructor runs would not
    // reach the apply below.
    MetricPeer(TControl* element, QWidget* widget) : QtPeer(element, widget, true) { syncAll(); }

protected:
    void apply(TPeerChange what) override
    {
        if (what == TPeerChange::Text || what == TPeerChange::Font || what == TPeerChange::Color)
            return;
        QtPeer::apply(what);
    }
};

// The cast is unchecked: this maker must be named only in the class info of TMChartFrame.
std::unique_ptr<TControlPeer> makeChartPeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    TZThread* session = static_cast<TMChartFrame*>(control)->Session();
    QWidget* surface = session ? new MetricChartFrame(ServerAgentMetricRequest(*session), session->SessionKey, parent)
                               : new QWidget(parent);
    return std::make_unique<MetricPeer>(control, surface);
}

// The dashboard is made without a call to Configure, so it has no rows until someone makes that
// call.
std::unique_ptr<TControlPeer> makeDashboardPeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    TZThread* session = static_cast<TMetricFrame*>(control)->Session();
    QWidget* surface =
        session ? new MetricDashboard(ServerAgentMetricRequest(*session), *session, parent) : new QWidget(parent);
    return std::make_unique<MetricPeer>(control, surface);
}

}  // namespace

const TClassInfo* TMChartFrame::StaticClassInfo()
{
    // Defined once, at the first call, and shared from then on.
    static const TClassInfo* info = DefineClass<TMChartFrame, TWinControl>(
        "TMChartFrame", [](PropBuilder<TMChartFrame>& b) { b.Peer(makeChartPeer); });
    return info;
}

TMChartFrame::TMChartFrame(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 100, 18);
}

TMChartFrame::~TMChartFrame()
{
    // Done here rather than left to the base destructor, so the peer goes while the element it
    // points to is still whole.
    DestroyPeerTree();
}

const ElementRecord& TMChartFrame::Record() const
{
    // One description serves all elements of the class, since it depends on nothing in the
    // instance.
    static const ElementRecord record(record_schema::MetricChart(), PlaceTags());
    return record;
}

const ElementInspector& TMChartFrame::Inspector() const
{
    static const ElementInspector inspector{PlaceRows(record_schema::MetricChart())};
    return inspector;
}

void TMChartFrame::BeforeLoad()
{
    SetName(QStringLiteral("_MCHART"));
}

void TMChartFrame::SetDesigning(bool on)
{
    // The designer takes the mouse from the whole application while designing: the
    // surface needs no switch of its own.
    TDesignable::SetDesigning(on);
}

TZThread* TMChartFrame::Session() const
{
    return sessionOf(*this);
}

const TClassInfo* TMetricFrame::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TMetricFrame, TWinControl>(
        "TMetricFrame", [](PropBuilder<TMetricFrame>& b) { b.Peer(makeDashboardPeer); });
    return info;
}

TMetricFrame::TMetricFrame(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 100, 18);
}

TMetricFrame::~TMetricFrame()
{
    // As with the chart, the peer has to go before this part of the element does.
    DestroyPeerTree();
}

const ElementRecord& TMetricFrame::Record() const
{
    static const ElementRecord record(record_schema::MetricDashboard(), PlaceTags());
    return record;
}

const ElementInspector& TMetricFrame::Inspector() const
{
    static const ElementInspector inspector{PlaceRows(record_schema::MetricDashboard())};
    return inspector;
}

void TMetricFrame::BeforeLoad()
{
    SetName(QStringLiteral("_METRIC"));
}

void TMetricFrame::SetDesigning(bool on)
{
    // The designer takes the mouse from the whole application while designing: the
    // surface needs no switch of its own.
    TDesignable::SetDesigning(on);
}

TZThread* TMetricFrame::Session() const
{
    return sessionOf(*this);
}

void RegisterMetricElements(FormRuntime& forms)
{
    // The kind decides which class is made for a record; swapping the two would put a dashboard
    // where a form holds a chart.
    forms.Elements.AddClass<TMChartFrame>(form_kind::MetricChart, ElementOwner::Form, true);
    forms.Elements.AddClass<TMetricFrame>(form_kind::MetricDashboard, ElementOwner::Form, true);
}

}  // namespace zentra
