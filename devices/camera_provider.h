#pragma once
// Video capture devices as the camera window uses them: a provider lists the machine's
// devices and opens one; an open device tells its formats and input sources, tunes, runs
// and hands over the frame it shows. A real provider sits on Qt Multimedia
// (qt_camera.h), the simulated one (simulated_camera.h) serves tests and the demo.
// Everything runs on the main thread.

#include "platform/base/exception.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zentra::devices {

// A device that cannot be opened, or that went away while open.
class CameraError : public Exception {
public:
    using Exception::Exception;
};

struct VideoFormat {
    QString name;  // "MJPG", "YUYV", …
    int width = 0, height = 0;
};

class CameraSource {
public:
    virtual ~CameraSource() = default;
    virtual std::vector<VideoFormat> Formats() const = 0;
    // The device's inputs; one "Camera" where the device has no choice.
    virtual QStringList Inputs() const { return {QStringLiteral("Camera")}; }
    virtual int CurrentInput() const { return 0; }
    virtual void SetInput(int) {}
    // Tunes to the channel; whether a signal is found there. A device without a tuner
    // finds none.
    virtual bool Tune(int) { return false; }
    virtual void SetFormat(int width, int height) = 0;
    virtual QSize NativeSize() const = 0;
    virtual void Run() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // The frame shown now; raises CameraError when the device is gone.
    virtual QImage Grab() = 0;
};

class CameraProvider {
public:
    virtual ~CameraProvider() = default;
    virtual QStringList Devices() const = 0;
    // Raises CameraError for an index that names no device.
    virtual std::unique_ptr<CameraSource> Open(int device, int instance) = 0;
};

}  // namespace zentra::devices
