#pragma once
// Sound, video and cameras, through the media module (libzentra_media.so, on Qt
// Multimedia), opened the first time Media() is called: a program that plays nothing
// and opens no camera never loads Qt Multimedia and the sound server's libraries.
// The module's objects report failures as texts; the callers raise their own errors.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

namespace zentra {

// One player of sound or video files.
class MediaPlayback {
public:
    virtual ~MediaPlayback() = default;
    // Starts playing the file at that absolute path.
    virtual void Play(const QString& path) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
    // The player's error text after a failed start, else empty.
    virtual QString ErrorText() const = 0;
};

struct MediaCameraFormat {
    QString pixelFormat;  // "MJPG", "YUYV", …
    int width = 0, height = 0;
};

// One of the machine's cameras, open.
class MediaCamera {
public:
    virtual ~MediaCamera() = default;
    // The device's id: a V4L2 device's path.
    virtual QString Id() const = 0;
    virtual QString Description() const = 0;
    virtual std::vector<MediaCameraFormat> Formats() const = 0;
    virtual void SetFormat(int width, int height) = 0;
    virtual QSize NativeSize() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    // The last frame delivered (a camera just started is waited for up to two seconds);
    // a null image, with `error` set, when the camera fails or sends nothing.
    virtual QImage Grab(QString& error) = 0;
};

class MediaModule {
public:
    static constexpr int kVersion = 1;

    virtual ~MediaModule() = default;
    virtual bool HasAudioOutput() const = 0;
    virtual std::unique_ptr<MediaPlayback> NewPlayer() = 0;
    // Plays the file to its end on a player of its own, a child of `parent` deleted at the end.
    virtual void PlayDetached(const QString& path, QObject* parent) = 0;
    virtual QStringList CameraNames() const = 0;
    // Null for an index that names no camera.
    virtual std::unique_ptr<MediaCamera> OpenCamera(int index) = 0;
};

// The media module, opened on first use; raises Exception when it is not installed.
MediaModule& Media();

}  // namespace zentra
