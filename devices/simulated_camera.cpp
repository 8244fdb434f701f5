/*
 * Serves frames made by scaling a stored picture and painting a running count on them. Open checks
 * the device number and Present, draws the test card if no picture was given, and hands out a
 * Source. The Source goes back to its provider for the picture, Present and the count at each
 * grab, so the provider must outlive its sources.
 */
#include "devices/simulated_camera.h"

#include <QPainter>

namespace zentra::devices {

class SimulatedCamera::Source final : public CameraSource {
public:
    explicit Source(SimulatedCamera& owner) : m_owner(owner), m_size(owner.m_picture.size()) {}

    std::vector<VideoFormat> Formats() const override
    {
        const QSize native = m_owner.m_picture.size();
        return {{QStringLiteral("RGB32"), native.width(), native.height()},
                {QStringLiteral("RGB32"), native.width() / 2, native.height() / 2}};
    }
    void SetFormat(int width, int height) override
    {
        // A zero or negative side leaves the earlier size in force.
        if (width > 0 && height > 0)
            m_size = QSize(width, height);
    }
    QSize NativeSize() const override { return m_size; }
    void Run() override { m_running = true; }
    void Stop() override { m_running = false; }
    bool Running() const override { return m_running; }
    QImage Grab() override
    {
        if (!m_owner.Present)
            throw CameraError(QStringLiteral("The camera \"%1\" is not connected").arg(m_owner.m_name));
        QImage frame = m_owner.m_picture.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
        QPainter painter(&frame);
        painter.setPen(Qt::white);
        // The count belongs to the provider, so it runs on across sources; the first frame shows
        // 1.
        painter.drawText(frame.rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(++m_owner.FramesGrabbed));
        return frame;
    }

private:
    SimulatedCamera& m_owner;
    QSize m_size;
    bool m_running = false;
};

SimulatedCamera::SimulatedCamera(QImage picture, QString name) : m_picture(std::move(picture)), m_name(std::move(name))
{}

std::unique_ptr<CameraSource> SimulatedCamera::Open(int device, int)
{
    if (device != 0)
        throw CameraError(QStringLiteral("No camera %1").arg(device));
    if (!Present)
        throw CameraError(QStringLiteral("The camera \"%1\" is not connected").arg(m_name));
    // Drawn at the first opening, not when the program registers its camera at start-up.
    if (m_picture.isNull())
        m_picture = TestCard(QSize(640, 480));
    // Source copies the picture's size in its constructor, so the card must be drawn before this.
    return std::make_unique<Source>(*this);
}

QImage SimulatedCamera::TestCard(const QSize& size)
{
    QImage card(size, QImage::Format_RGB32);
    QPainter painter(&card);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // The added 1 makes up for the rounded-down division: 640 / 7 + 1 is 92, and seven bars cover
    // 644 pixels, leaving no gap at the right edge.
    const int width = size.width() / 7 + 1;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * width, 0, width, size.height(), bars[i]);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 3, size.height() / 3);
    return card;
}

}  // namespace zentra::devices
