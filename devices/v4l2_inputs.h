#pragma once
// The input sources of a Video4Linux device (a capture card's composite, S-Video and tuner
// inputs), which Qt Multimedia does not offer: listed, read and chosen through the
// device's own ioctl calls. A path that is no V4L2 device, or a machine without V4L2, has
// none, and the camera then offers its one source.

#include <QString>
#include <QStringList>

namespace zentra::devices {

// The names of the device's inputs in their order; empty when it cannot be asked.
QStringList V4l2Inputs(const QString& devicePath);
// The input the device takes its picture from, or -1.
int V4l2CurrentInput(const QString& devicePath);
// Chooses the input; false when the device refuses it.
bool V4l2SetInput(const QString& devicePath, int input);

}  // namespace zentra::devices
