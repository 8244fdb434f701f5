/*
 * Places the camera surface on a form and ties its series to the form's life. The peer asks the
 * frame for its panel, and MakePanel picks the provider and host, builds the panel and prepares
 * the series from the form's open arguments. When the panel reports the end of the series, the
 * frame stores the device choice and releases the device, and after a finished series queues the
 * closing of the form. The provider is held by the frame because the panel works on it by
 * reference.
 */
#include "devices/camera_frame.h"

#include "devices/simulated_camera.h"
#include "forms/dform.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "forms/form_task.h"
#include "platform/base/log_sink.h"
#include "platform/ui/qt_peer.h"

#include <QPointer>
#include <QTimer>

namespace zentra::devices {

namespace {

class CameraPeer final : public QtPeer {
public:
    // The panel is made while the base's arguments are evaluated, so the frame already holds it
    // when syncAll runs.
    CameraPeer(TCameraFrame* frame, QWidget* parent) : QtPeer(frame, frame->MakePanel(parent), true) { syncAll(); }

protected:
    void apply(TPeerChange what) override
    {
        if (what == TPeerChange::Text || what == TPeerChange::Font || what == TPeerChange::Color)
            return;  // the surface keeps its own look
        QtPeer::apply(what);
    }
};

std::unique_ptr<TControlPeer> MakeCameraPeer(TControl* control, QWidget* parent)
{
    // Without a parent widget there is no peer, and so no panel and no camera: Panel() stays null.
    if (!parent)
        return nullptr;
    return std::make_unique<CameraPeer>(static_cast<TCameraFrame*>(control), parent);
}

}  // namespace

const TClassInfo* TCameraFrame::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TCameraFrame, TWinControl>(
        "TCameraFrame", [](PropBuilder<TCameraFrame>& b) { b.Peer(MakeCameraPeer); });
    return info;
}

TCameraFrame::TCameraFrame(TComponent* owner, std::shared_ptr<const CameraElementWiring> wiring)
    : TWinControl(owner), m_wiring(std::move(wiring))
{
    SetBounds(0, 0, 800, 480);
}

TCameraFrame::~TCameraFrame()
{
    // Done here, before the members are destroyed: the panel uses the provider m_provider owns and
    // must not outlive it.
    DestroyPeerTree();
}

const ElementRecord& TCameraFrame::Record() const
{
    static const ElementRecord record(record_schema::Camera(), PlaceTags());
    return record;
}

const ElementInspector& TCameraFrame::Inspector() const
{
    static const ElementInspector inspector{PlaceRows(record_schema::Camera())};
    return inspector;
}

void TCameraFrame::BeforeLoad()
{
    SetName(QStringLiteral("_CAMERA1"));
}

void TCameraFrame::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    SetEnabled(on);
}

// Climbs the owner chain to the nearest form, so the frame need not be owned by the form directly;
// null when no owner is a form.
TDForm* TCameraFrame::ownerForm() const
{
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TDForm*>(owner))
            return form;
    return nullptr;
}

CameraPanel* TCameraFrame::MakePanel(QWidget* parent)
{
    TDForm* form = ownerForm();
    TZThread* session = form ? form->Session() : nullptr;
    // An element read without the program's wiring (a tool reading forms) shows the
    // simulated camera.
    m_provider = m_wiring && m_wiring->provider ? m_wiring->provider() : std::make_shared<SimulatedCamera>();
    CameraWindowHost host = m_wiring && m_wiring->host ? m_wiring->host(session) : CameraWindowHost{};
    m_panel = new CameraPanel(*m_provider, std::move(host), CameraPanel::Kind::Element, parent);
    // The panel is also the connection's context, so the handler goes away with it.
    QObject::connect(m_panel, &CameraPanel::Ended, m_panel, [this](bool finished) { seriesEnded(finished); });
    // Has to run before the panel is first shown, because its show event reads StartsDevices to
    // decide whether to open the camera.
    prepare();
    return m_panel;
}

// Only a form opened to change its data starts the camera and takes pictures into it; a
// failed series is the element's own affair and leaves the live picture.
void TCameraFrame::prepare()
{
    TDForm* form = ownerForm();
    if (!form || !m_panel)
        return;
    const TTask mode = form->Mode();
    if (mode != TTask::ptEdit && mode != TTask::ptAppend && mode != TTask::ptDelete) {
        m_panel->StartsDevices = false;
        return;
    }
    const QStringList arguments = form->OpenArguments();
    // Argument 6 becomes values[0] and argument 30 values[24]; with the empty one appended below,
    // the list has 26 entries. Arguments the form was not given read as empty strings.
    QStringList values;
    for (int i = 6; i <= 30; ++i)
        values << arguments.value(i);
    values << QString();
    try {
        m_panel->Prepare(arguments.value(5), values);
    } catch (const std::exception& fault) {
        // Exception carries its message as a QString; for other standard exceptions what() is read
        // as UTF-8. The fault stops here, so MakePanel still returns a panel and the form can
        // open.
        const auto* known = dynamic_cast<const Exception*>(&fault);
        LogTrace(QStringLiteral("The camera of the form \"%1\" takes no series: %2")
                     .arg(form->ResourceName(), known ? known->message() : QString::fromUtf8(fault.what())));
    }
}

void TCameraFrame::seriesEnded(bool finished)
{
    if (!m_panel)
        return;
    // Comes before the test of finished, so the device is released and the choice kept for an
    // abandoned series too.
    m_panel->Close();
    TDForm* form = ownerForm();
    if (!finished || !form || !form->Runtime())
        return;
    // Closed from the message loop: the form frees this element with itself.
    QPointer<CameraPanel> panel = m_panel;
    FormRuntime* runtime = form->Runtime();
    TRef<TDForm> closing(form);
    QTimer::singleShot(0, panel, [runtime, closing] {
        if (TDForm* form = closing.get())
            runtime->CloseForm(form, FormCloseRequest{true, false, false, false});
    });
}

void RegisterCameraElement(FormRuntime& forms, CameraElementWiring wiring)
{
    // One wiring is shared by the registration and the frames it creates, so it lives as long as
    // the last of them.
    auto shared = std::make_shared<const CameraElementWiring>(std::move(wiring));
    forms.Elements.Add(
        form_kind::Camera,
        FormElementKinds::Entry{[shared](TComponent* owner) -> TControl* { return new TCameraFrame(owner, shared); },
                                [](TControl& c, TRes& res) { static_cast<TCameraFrame&>(c).LoadFromRes(res); },
                                [](const TControl& c, TRes& res) {
                                    // A control of another class is not written, and the false
                                    // result reports that to the caller.
                                    const auto* element = dynamic_cast<const TCameraFrame*>(&c);
                                    if (element)
                                        element->SaveToRes(res);
                                    return element != nullptr;
                                },
                                ElementOwner::Form, true, false});
}

}  // namespace zentra::devices
