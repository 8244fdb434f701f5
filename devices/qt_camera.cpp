/*
 * Presents the media module's cameras through the CameraSource interface. Open wraps the camera
 * that Media() returns in a source that owns it, and the source forwards formats, start, stop and
 * grabs to it. Only the inputs take another way: they go to the V4L2 functions, keyed by the
 * camera's id. Failures leave as CameraError.
 */
#include "devices/qt_camera.h"

#include "devices/v4l2_inputs.h"
#include "platform/ui/media_module.h"

#include <algorithm>

namespace zentra::devices {

namespace {

class QtCameraSource final : public CameraSource {
public:
    explicit QtCameraSource(std::unique_ptr<MediaCamera> camera) : m_camera(std::move(camera)) {}

    std::vector<VideoFormat> Formats() const override
    {
        std::vector<VideoFormat> formats;
        for (const MediaCameraFormat& format : m_camera->Formats())
            formats.push_back({format.pixelFormat, format.width, format.height});
        return formats;
    }
    void SetFormat(int width, int height) override { m_camera->SetFormat(width, height); }
    // A capture card's inputs, where the device is a V4L2 one (its id is its path).
    QStringList Inputs() const override
    {
        const QStringList inputs = V4l2Inputs(m_camera->Id());
        // An empty V4L2 list falls back to the base class's own list.
        return inputs.isEmpty() ? CameraSource::Inputs() : inputs;
    }
    // A negative answer is raised to 0, so -1 comes out as input 0.
    int CurrentInput() const override { return std::max(V4l2CurrentInput(m_camera->Id()), 0); }
    void SetInput(int input) override { V4l2SetInput(m_camera->Id(), input); }
    QSize NativeSize() const override { return m_camera->NativeSize(); }
    void Run() override { m_camera->Start(); }
    void Stop() override { m_camera->Stop(); }
    bool Running() const override { return m_camera->Active(); }
    QImage Grab() override
    {
        QString error;
        QImage frame = m_camera->Grab(error);
        // A null image is the failure signal, and the text that Grab put in error becomes the
        // exception's message.
        if (frame.isNull())
            throw CameraError(error);
        return frame;
    }

private:
    std::unique_ptr<MediaCamera> m_camera;
};

}  // namespace

QStringList QtCameraProvider::Devices() const
{
    return Media().CameraNames();
}

std::unique_ptr<CameraSource> QtCameraProvider::Open(int device, int)
{
    std::unique_ptr<MediaCamera> camera = Media().OpenCamera(device);
    if (!camera)
        throw CameraError(QStringLiteral("No camera %1").arg(device));
    return std::make_unique<QtCameraSource>(std::move(camera));
}

bool HasQtCamera()
{
    return !Media().CameraNames().isEmpty();
}

}  // namespace zentra::devices
