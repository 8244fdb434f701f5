#include "devices/v4l2_inputs.h"

#if __has_include(<linux/videodev2.h>)
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#define ZENTRA_HAS_V4L2 1
#endif

namespace zentra::devices {

#ifdef ZENTRA_HAS_V4L2

namespace {

// The device, open for its ioctl calls only, closed with the holder.
class DeviceFile {
public:
    explicit DeviceFile(const QString& path)
        : m_fd(path.startsWith(QLatin1String("/dev/")) ? ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK)
                                                       : -1)
    {}
    ~DeviceFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;
    bool Open() const { return m_fd >= 0; }
    // An ioctl, asked again when a signal interrupts it.
    bool Ask(unsigned long request, void* argument) const
    {
        int result = 0;
        do
            result = ::ioctl(m_fd, request, argument);
        while (result < 0 && errno == EINTR);
        return result >= 0;
    }

private:
    int m_fd;
};

}  // namespace

QStringList V4l2Inputs(const QString& devicePath)
{
    QStringList names;
    const DeviceFile device(devicePath);
    if (!device.Open())
        return names;
    // A device numbers its inputs from 0 and refuses the first number past the last; the
    // bound keeps a device that never refuses from holding us.
    for (quint32 index = 0; index < 64; ++index) {
        v4l2_input input{};
        input.index = index;
        if (!device.Ask(VIDIOC_ENUMINPUT, &input))
            break;
        names << QString::fromLocal8Bit(reinterpret_cast<const char*>(input.name),
                                        qstrnlen(reinterpret_cast<const char*>(input.name), sizeof input.name));
    }
    return names;
}

int V4l2CurrentInput(const QString& devicePath)
{
    const DeviceFile device(devicePath);
    int input = -1;
    if (!device.Open() || !device.Ask(VIDIOC_G_INPUT, &input))
        return -1;
    return input;
}

bool V4l2SetInput(const QString& devicePath, int input)
{
    const DeviceFile device(devicePath);
    return device.Open() && device.Ask(VIDIOC_S_INPUT, &input);
}

#else

QStringList V4l2Inputs(const QString&)
{
    return {};
}

int V4l2CurrentInput(const QString&)
{
    return -1;
}

bool V4l2SetInput(const QString&, int)
{
    return false;
}

#endif

}  // namespace zentra::devices
