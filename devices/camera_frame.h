#pragma once
// The camera element of forms, TCameraFrame: the camera's working surface
// (camera_panel.h) placed on a form. A form file places it with record 10025, which holds
// its place only; every camera read is named "_CAMERA1", so a form has one. When its form
// opens to edit, append or delete, it takes the capture mode from the form's open argument
// 5 and the values from arguments 6 to 30, starts the device and prepares the series; a
// start that fails leaves it showing the live picture without a series. After the
// series' last item it closes its form with saving. Forms opened otherwise show it idle.

#include "controls/element_contract.h"
#include "devices/camera_panel.h"
#include "platform/ui/control.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace zentra {
class FormRuntime;
class TDForm;
class TZThread;
}  // namespace zentra

namespace zentra::devices {

// What the elements of a form runtime need of the program: the camera provider, asked at
// each start, and the program around the series for the form's session.
struct CameraElementWiring {
    std::function<std::shared_ptr<CameraProvider>()> provider;
    std::function<CameraWindowHost(TZThread* session)> host;
};

class TCameraFrame : public TWinControl, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TCameraFrame(TComponent* owner, std::shared_ptr<const CameraElementWiring> wiring = {});
    ~TCameraFrame() override;

    // --- The element ---
    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Camera"); }
    void SetDesigning(bool on) override;

    // The surface its peer shows; made with the peer, none without a screen.
    CameraPanel* Panel() const { return m_panel; }
    // Makes the surface inside `parent` and, on a form opened to edit, append or delete,
    // prepares its series (the peer calls it).
    CameraPanel* MakePanel(QWidget* parent);

protected:
    void BeforeLoad() override;

private:
    TDForm* ownerForm() const;
    void prepare();
    void seriesEnded(bool finished);

    std::shared_ptr<const CameraElementWiring> m_wiring;
    std::shared_ptr<CameraProvider> m_provider;
    QPointer<CameraPanel> m_panel;  // the peer's widget owns it
};

// Registers record 10025 with the form runtime; its elements start on `wiring`.
void RegisterCameraElement(FormRuntime& forms, CameraElementWiring wiring);

}  // namespace zentra::devices
