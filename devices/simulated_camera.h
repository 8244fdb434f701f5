#pragma once
// A camera with no device behind it: its frames are a test picture with the frame's
// number written in a corner, so two pictures of a series differ. Tests unplug it
// (`Present`) to see a series end when its camera goes away.

#include "devices/camera_provider.h"

#include <memory>

namespace zentra::devices {

class SimulatedCamera final : public CameraProvider {
public:
    // The picture every frame starts from; a drawn test card when it is null.
    explicit SimulatedCamera(QImage picture = {}, QString name = QStringLiteral("Simulated camera"));

    QStringList Devices() const override { return {m_name}; }
    std::unique_ptr<CameraSource> Open(int device, int instance) override;

    // While false, the open device's grabs fail as an unplugged camera's do.
    bool Present = true;
    int FramesGrabbed = 0;

    // A test card of the size: colour bars and a circle.
    static QImage TestCard(const QSize& size);

private:
    class Source;
    QImage m_picture;
    QString m_name;
};

}  // namespace zentra::devices
