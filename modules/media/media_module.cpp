// The media module: sound, video and cameras on Qt Multimedia, behind the interface of
// platform/ui/media_module.h. It uses no symbol of the program, only Qt's.

#include "platform/ui/media_module.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace zentra {

namespace {

class Player final : public MediaPlayback {
public:
    Player() { m_player.setAudioOutput(&m_output); }
    // Playback ends before the members go; the output, declared last, is destroyed first.
    ~Player() override { m_player.stop(); }

    void Play(const QString& path) override
    {
        m_player.setSource(QUrl::fromLocalFile(path));
        // Returns at once while the file opens and plays in the background, so a failure shows
        // later through ErrorText.
        m_player.play();
    }
    void Stop() override { m_player.stop(); }
    // A paused player counts as not playing.
    bool Playing() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    QString ErrorText() const override { return m_player.errorString(); }

private:
    QMediaPlayer m_player;
    QAudioOutput m_output;
};

// Pictures run from the camera through the capture session into the sink, whose signal stores them
// in m_last. Grab reads that frame and does not trigger a shot of its own.
class Camera final : public MediaCamera {
public:
    explicit Camera(const QCameraDevice& device) : m_device(device), m_camera(device)
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        // Each new frame replaces the one before, so m_last holds only the newest.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) { m_last = frame; });
    }

    QString Id() const override { return QString::fromUtf8(m_device.id()); }
    QString Description() const override { return m_device.description(); }
    std::vector<MediaCameraFormat> Formats() const override
    {
        // One entry per device format, so a size can appear several times, for instance with
        // different pixel formats.
        std::vector<MediaCameraFormat> formats;
        for (const QCameraFormat& format : m_device.videoFormats())
            formats.push_back({QVideoFrameFormat::pixelFormatToString(format.pixelFormat()),
                               format.resolution().width(), format.resolution().height()});
        return formats;
    }
    void SetFormat(int width, int height) override
    {
        // The first format of the wanted size wins, whatever its pixel format. A size the device
        // does not list leaves the current format in force.
        for (const QCameraFormat& format : m_device.videoFormats())
            if (format.resolution() == QSize(width, height)) {
                m_camera.setCameraFormat(format);
                return;
            }
    }
    QSize NativeSize() const override { return m_camera.cameraFormat().resolution(); }
    void Start() override { m_camera.start(); }
    void Stop() override { m_camera.stop(); }
    bool Active() const override { return m_camera.isActive(); }
    QImage Grab(QString& error) override
    {
        // Asked first, so that a failed camera answers at once and not after the full wait.
        if (m_camera.error() != QCamera::NoError) {
            error = m_camera.errorString();
            return {};
        }
        // The first frame of a camera just started takes a moment to come.
        QElapsedTimer waited;
        waited.start();
        // Frames arrive through events, so a plain sleep would never see one. Each pass handles
        // events for up to 50 ms, two seconds in all, and other handlers of the program can run
        // meanwhile. Once a frame is stored, later calls do not wait.
        while (!m_last.isValid() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Availability is checked too, so a camera unplugged after its last frame reports an error
        // and not the old picture.
        if (!m_last.isValid() || !m_camera.isAvailable()) {
            error = QStringLiteral("The camera \"%1\" sends no picture").arg(m_device.description());
            return {};
        }
        return m_last.toImage();
    }

private:
    QCameraDevice m_device;
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    QVideoFrame m_last;
};

class Module final : public MediaModule {
public:
    bool HasAudioOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }
    std::unique_ptr<MediaPlayback> NewPlayer() override { return std::make_unique<Player>(); }
    void PlayDetached(const QString& path, QObject* parent) override
    {
        // The player belongs to the parent and the output to the player, so they go together,
        // whether at the end of the sound or with the parent.
        auto* player = new QMediaPlayer(parent);
        auto* output = new QAudioOutput(player);
        player->setAudioOutput(output);
        // Connected before setSource, so that a file failing on opening also removes its player.
        // deleteLater is needed because the player is still emitting its signal, and a second call
        // from the error handler does no harm.
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                player->deleteLater();
        });
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
        player->setSource(QUrl::fromLocalFile(path));
        player->play();
    }
    QStringList CameraNames() const override
    {
        // A name's place in this list is the index OpenCamera expects. Both read the devices
        // afresh, so plugging a camera in or out between the calls can shift the indexes.
        QStringList names;
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            names << device.description();
        return names;
    }
    std::unique_ptr<MediaCamera> OpenCamera(int index) override
    {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        // An index outside the present list gives null, so callers must check the result.
        if (index < 0 || index >= devices.size())
            return nullptr;
        return std::make_unique<Camera>(devices[index]);
    }
};

}  // namespace

}  // namespace zentra

// The module's entry point: null for a version other than kVersion, otherwise a static object that
// stays the library's own.
extern "C" __attribute__((visibility("default"))) void* zentra_module(int version)
{
    static zentra::Module module;
    return version == zentra::MediaModule::kVersion ? &module : nullptr;
}
