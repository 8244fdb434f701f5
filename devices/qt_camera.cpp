#include "devices/qt_camera.h"

#include "devices/v4l2_inputs.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace zentra::devices {

namespace {

class QtCameraSource final : public CameraSource {
public:
    explicit QtCameraSource(const QCameraDevice& device) : m_device(device), m_camera(device)
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) { m_last = frame; });
    }

    std::vector<VideoFormat> Formats() const override
    {
        std::vector<VideoFormat> formats;
        for (const QCameraFormat& format : m_device.videoFormats())
            formats.push_back({QVideoFrameFormat::pixelFormatToString(format.pixelFormat()),
                               format.resolution().width(), format.resolution().height()});
        return formats;
    }
    void SetFormat(int width, int height) override
    {
        for (const QCameraFormat& format : m_device.videoFormats())
            if (format.resolution() == QSize(width, height)) {
                m_camera.setCameraFormat(format);
                return;
            }
    }
    // A capture card's inputs, where the device is a V4L2 one (its id is its path).
    QStringList Inputs() const override
    {
        const QStringList inputs = V4l2Inputs(QString::fromUtf8(m_device.id()));
        return inputs.isEmpty() ? CameraSource::Inputs() : inputs;
    }
    int CurrentInput() const override { return std::max(V4l2CurrentInput(QString::fromUtf8(m_device.id())), 0); }
    void SetInput(int input) override { V4l2SetInput(QString::fromUtf8(m_device.id()), input); }
    QSize NativeSize() const override { return m_camera.cameraFormat().resolution(); }
    void Run() override { m_camera.start(); }
    void Stop() override { m_camera.stop(); }
    bool Running() const override { return m_camera.isActive(); }
    QImage Grab() override
    {
        if (m_camera.error() != QCamera::NoError)
            throw CameraError(m_camera.errorString());
        // The first frame of a camera just started takes a moment to come.
        QElapsedTimer waited;
        waited.start();
        while (!m_last.isValid() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!m_last.isValid() || !m_camera.isAvailable())
            throw CameraError(QStringLiteral("The camera \"%1\" sends no picture").arg(m_device.description()));
        return m_last.toImage();
    }

private:
    QCameraDevice m_device;
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    QVideoFrame m_last;
};

}  // namespace

QStringList QtCameraProvider::Devices() const
{
    QStringList names;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        names << device.description();
    return names;
}

std::unique_ptr<CameraSource> QtCameraProvider::Open(int device, int)
{
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (device < 0 || device >= devices.size())
        throw CameraError(QStringLiteral("No camera %1").arg(device));
    return std::make_unique<QtCameraSource>(devices[device]);
}

bool HasQtCamera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

}  // namespace zentra::devices
