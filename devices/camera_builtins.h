#pragma once
// "OpenCameraForm" (command and function): arguments the capture mode and nine values
// (0 the calling form's handle, 1 record key or series, 2 "JPG" or "BMP", 3 caption or
// item count, 4 list column or caption). Shows the camera window modally, maximised,
// after "Form_SetupCamera" has run on the calling form; the function's result is "1"
// when the series was finished, "0" when the window was left by its exit button or the
// camera went away. "SetCameraProp" (pair 1-10, caption, choices joined by commas), run
// by "Form_SetupCamera", shows a label and list pair of the window: with each item the
// list's text goes to the column named by the caption and the item number.

#include "devices/camera_window.h"

#include <functional>
#include <memory>

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::devices {

struct CameraWiring {
    // The devices the window offers, asked for at each opening.
    std::function<std::shared_ptr<CameraProvider>()> provider;
    std::function<CameraWindowHost(TZThread* session)> host;
    // Runs "Form_SetupCamera" on the calling form with its handle.
    std::function<void(const QString& form, TZThread* session)> setupCamera;
    // Called with the window before it shows (tests drive it from here).
    std::function<void(CameraWindow& window)> opened;
};

void RegisterCameraBuiltins(ScriptEngine& engine, CameraWiring wiring);

// Opens the window and waits for it: "1" or "0".
QString OpenCameraForm(const CameraWiring& wiring, const QStringList& args, TZThread* session);

}  // namespace zentra::devices
