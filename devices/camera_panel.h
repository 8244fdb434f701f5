#pragma once
// The camera's working surface, shared by the camera window scripts open with
// OpenCameraForm (camera_window.h) and the camera element placed on forms
// (camera_frame.h): the live picture of the chosen device, the thumbnails of the series,
// the item's caption and status code, up to three rows of status buttons (a click in the
// last row takes the picture), "Ληψη" (take), "Πισω" (back), "Πραράλειψη" (skip: the
// status code without a picture) and the device settings, saved per device in
// <RESOURCES>\<device>.ini; the device chosen is kept in cameras.ini. The window adds its
// exit button and ten label and list pairs whose values go with each item. The series
// ends finished, or unfinished by the exit button or when the camera goes away mid-series,
// which it says, keeping the pictures taken.

#include "devices/camera_provider.h"
#include "devices/camera_series.h"

#include <QWidget>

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

// How many label and list pairs the window offers.
constexpr int kCameraPropPairs = 10;

class CameraPanel final : public QWidget {
    Q_OBJECT
public:
    // The window's surface has the exit button, the pairs and a thumbnail strip always
    // shown; the element's shows its strip and back button only for a series of items.
    enum class Kind { Window, Element };
    CameraPanel(CameraProvider& provider, CameraWindowHost host, Kind kind, QWidget* parent = nullptr);
    ~CameraPanel() override;

    // Prepares the series; raises for a mode other than the two, or a bad item count.
    void Prepare(const QString& mode, const QStringList& values);
    const CameraSeries& Series() const { return m_series; }
    bool Prepared() const { return !m_series.Mode().isEmpty(); }
    // Keeps the device chosen in cameras.ini and lets the device go.
    void Close();
    // Whether showing starts the chosen device and its live picture (an element on a form
    // that is not opened to change its data stays idle).
    bool StartsDevices = true;

    // Pair i (1-10): the label names the column (the caption + the item number) the
    // list's text goes to with each item; the list offers `choices`. The pairs set up,
    // from the first, are the ones written.
    void SetProp(int pair, const QString& caption, const QStringList& choices);
    int PropCount() const { return m_propCount; }

    // The controls a person uses, by the names the scripts and tests know.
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
    QLabel* PropLabel(int pair) const { return m_propLabels[size_t(pair - 1)]; }
    QComboBox* PropList(int pair) const { return m_propLists[size_t(pair - 1)]; }

    // The settings files: cameras.ini and the chosen device's.
    static QString CamerasIni(const QString& resources);
    static QString DeviceIni(const QString& resources, const QString& device);

signals:
    // The series is over: `finished` after its last item, else left or cut short.
    void Ended(bool finished);

protected:
    void showEvent(QShowEvent* event) override;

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
    // The pairs' columns and values for the item about to be written.
    void handPropsToSeries();
    void afterPicture();

    CameraProvider& m_provider;
    CameraWindowHost m_host;
    Kind m_kind;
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
    std::array<QLabel*, kCameraPropPairs> m_propLabels{};
    std::array<QComboBox*, kCameraPropPairs> m_propLists{};
    int m_propCount = 0;
    QComboBox *m_devices = nullptr, *m_inputs = nullptr;
    QListWidget* m_formats = nullptr;
    QSpinBox* m_tuner = nullptr;
    QLineEdit* m_scale = nullptr;  // percent; empty scales to 80
    QLabel *m_signal = nullptr, *m_zoomLabel = nullptr;
    QSlider* m_zoom = nullptr;
};

}  // namespace zentra::devices
