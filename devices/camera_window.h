#pragma once
// The camera window scripts open with OpenCameraForm: the live picture of the chosen
// device, the thumbnails of the series, the item's caption and status code, up to three
// rows of status buttons (a click in the last row takes the picture), "Ληψη" (take),
// "Πισω" (back), "Πραράλειψη" (skip: the status code without a picture), "Εξοδος" (exit)
// and the device settings, saved per device in <RESOURCES>\<device>.ini; the device
// chosen is kept in cameras.ini. The window ends accepted when the series is done and
// rejected by its exit button — or when the camera goes away mid-series, which it says,
// keeping the pictures taken.

#include "devices/camera_provider.h"
#include "devices/camera_series.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace zentra::devices {

struct CameraWindowHost {
    CameraSeriesHost series;
    // Tells the person at the screen (the camera went away).
    std::function<void(const QString& text)> showMessage;
};

class CameraWindow final : public QDialog {
    Q_OBJECT
public:
    CameraWindow(CameraProvider& provider, CameraWindowHost host, QWidget* parent = nullptr);
    ~CameraWindow() override;

    // Prepares the series; raises for a mode other than the two, or a bad item count.
    void Prepare(const QString& mode, const QStringList& values);
    const CameraSeries& Series() const { return m_series; }

    // The controls a person uses, by the names the window's scripts and tests know.
    QPushButton* Live() const { return m_live; }
    QPushButton* TakeButton() const { return m_take; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* ExitButton() const { return m_exit; }
    QCheckBox* Skip() const { return m_skip; }
    QPushButton* StatusButton(int row, int column) const { return m_status[size_t(row - 1)][size_t(column - 1)]; }
    QListWidget* Thumbnails() const { return m_thumbnails; }
    QLineEdit* ItemCaption() const { return m_itemCaption; }
    QLineEdit* StatusCode() const { return m_code; }
    QLabel* View() const { return m_view; }
    QLabel* Signal() const { return m_signal; }

    // The settings files: cameras.ini and the chosen device's.
    static QString CamerasIni(const QString& resources);
    static QString DeviceIni(const QString& resources, const QString& device);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void build();
    void startDevices();
    void loadDeviceSettings();
    void saveDeviceSettings();
    void writeDeviceSettings();
    void switchLive();
    void showFrame();
    void takePicture();
    void afterStep();
    void showItem();
    void cameraGone(const CameraError& fault);
    void connectDevice();
    void disconnectDevice();

    CameraProvider& m_provider;
    CameraWindowHost m_host;
    CameraSeries m_series;
    std::unique_ptr<CameraSource> m_source;
    QTimer* m_frames = nullptr;
    QImage m_frame;

    QLabel* m_view = nullptr;
    QListWidget* m_thumbnails = nullptr;
    QPushButton *m_live = nullptr, *m_take = nullptr, *m_back = nullptr, *m_exit = nullptr, *m_save = nullptr;
    QCheckBox* m_skip = nullptr;
    QLineEdit *m_itemCaption = nullptr, *m_code = nullptr, *m_instance = nullptr;
    std::array<std::array<QPushButton*, 9>, 3> m_status{};
    QComboBox *m_devices = nullptr, *m_inputs = nullptr;
    QListWidget* m_formats = nullptr;
    QSpinBox* m_tuner = nullptr;
    QLineEdit* m_scale = nullptr;  // percent; empty scales to 80
    QLabel *m_signal = nullptr, *m_zoomLabel = nullptr;
    QSlider* m_zoom = nullptr;
};

}  // namespace zentra::devices
