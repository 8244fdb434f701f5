#pragma once
// The machine's cameras through the media module (Qt Multimedia): the devices it lists, their formats, and
// the last frame the camera delivered as the grab. Inputs are not Qt Multimedia's: a V4L2
// device's are asked of the device itself (v4l2_inputs.h); the tuner and its signal are
// not, so such a device shows "No Signal".

#include "devices/camera_provider.h"

namespace zentra::devices {

class QtCameraProvider final : public CameraProvider {
public:
    QStringList Devices() const override;
    std::unique_ptr<CameraSource> Open(int device, int instance) override;
};

// Whether Qt Multimedia sees a camera on this machine.
bool HasQtCamera();

}  // namespace zentra::devices
