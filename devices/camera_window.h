#pragma once
// The camera window scripts open with OpenCameraForm: the camera's working surface
// (camera_panel.h) with its exit button and its label and list pairs, in a window
// captioned "Ληψη" and then by the script's caption. It ends accepted when the series is
// done and rejected by its exit button — or when the camera goes away mid-series; as it
// ends it keeps the device chosen in cameras.ini.

#include "devices/camera_panel.h"

#include <QDialog>

namespace zentra::devices {

class CameraWindow final : public QDialog {
    Q_OBJECT
public:
    CameraWindow(CameraProvider& provider, CameraWindowHost host, QWidget* parent = nullptr);

    // Prepares the series; raises for a mode other than the two, or a bad item count.
    void Prepare(const QString& mode, const QStringList& values);
    CameraPanel& Panel() const { return *m_panel; }

    // The window OpenCameraForm shows, from before "Form_SetupCamera" runs on the calling
    // form to its end (scripts set up its pairs); none outside that time.
    static CameraWindow* Current();

protected:
    void done(int result) override;

private:
    friend class CurrentCameraWindow;
    CameraPanel* m_panel;
};

// Makes the window the current one for as long as it lives.
class CurrentCameraWindow {
public:
    explicit CurrentCameraWindow(CameraWindow& window);
    ~CurrentCameraWindow();
    CurrentCameraWindow(const CurrentCameraWindow&) = delete;
    CurrentCameraWindow& operator=(const CurrentCameraWindow&) = delete;

private:
    CameraWindow* m_previous;
};

}  // namespace zentra::devices
