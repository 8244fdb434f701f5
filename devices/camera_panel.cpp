/*
 * Shows the live camera picture, takes the pictures of a series and keeps the settings of each
 * device. Showing the panel lists the devices, loads the chosen one's settings and starts a timer
 * that draws frames. A picture, a status button or a thumbnail click hands its work to m_series,
 * which decides what is stored and which item comes next; the widgets are then refreshed from it.
 * The open device lives in m_source, which is null whenever the camera is released. The panel
 * never closes itself: it emits Ended, and its owner calls Close.
 */
#include "devices/camera_panel.h"

#include "builtins/system/system_sound.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "script/script_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zentra::devices {

namespace {

const QString kOptions = QStringLiteral("OPTIONS");

// Surrounding blanks are allowed, but text that is not wholly an int gives the fallback: " 7 " is
// 7, while an empty string or "7.5" gives otherwise.
int IntOr(const QString& text, int otherwise)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : otherwise;
}

}  // namespace

QString CameraPanel::CamerasIni(const QString& resources)
{
    return QDir(resources).filePath(QStringLiteral("cameras.ini"));
}

// The device's name as listed is the file's base name, so each name has its own settings and two
// devices of one name share them.
QString CameraPanel::DeviceIni(const QString& resources, const QString& device)
{
    return QDir(resources).filePath(device + QStringLiteral(".ini"));
}

// m_series is built from m_host after the parameter was moved into it, so m_host must stay
// declared before m_series in the class.
CameraPanel::CameraPanel(CameraProvider& provider, CameraWindowHost host, Kind kind, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_host(std::move(host)), m_kind(kind), m_series(m_host.series)
{
    setObjectName(QStringLiteral("CameraPanel"));
    build();
    m_frames = new QTimer(this);
    // About ten frames a second; the timer stands still until switchLive starts it.
    m_frames->setInterval(100);
    connect(m_frames, &QTimer::timeout, this, &CameraPanel::showFrame);
}

CameraPanel::~CameraPanel()
{
    // Stops the timer and the device while the members they use still exist.
    disconnectDevice();
}

// Creates the widgets once, in their idle state. The status buttons stay hidden until Prepare
// gives them captions, and the property pairs until SetProp fills them.
void CameraPanel::build()
{
    auto* pages = new QTabWidget;
    auto* cameraPage = new QWidget;
    auto* settingsPage = new QWidget;
    pages->addTab(cameraPage, QStringLiteral("Camera"));
    pages->addTab(settingsPage, QStringLiteral("Settings"));

    m_thumbnails = new QListWidget;
    m_thumbnails->setObjectName(QStringLiteral("ImageEnMView1"));
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setIconSize(QSize(112, 84));
    m_thumbnails->setFixedWidth(137);
    m_thumbnails->setStyleSheet(QStringLiteral("QListWidget::item:selected { border: 2px solid red; }"));
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("ImageEnView1"));
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setMinimumSize(320, 240);
    m_view->setStyleSheet(QStringLiteral("background: black;"));

    m_live = new QPushButton(QStringLiteral("Εμφανιση"));
    m_live->setObjectName(QStringLiteral("SpeedButton1"));
    m_live->setCheckable(true);
    m_skip = new QCheckBox(QStringLiteral("Πραράλειψη"));
    m_skip->setObjectName(QStringLiteral("paralleipsi"));
    m_take = new QPushButton(QStringLiteral("Ληψη"));
    m_take->setObjectName(QStringLiteral("Button1"));
    m_back = new QPushButton(QStringLiteral("Πισω"));
    m_back->setObjectName(QStringLiteral("Button5"));
    m_exit = new QPushButton(QStringLiteral("Εξοδος"));
    m_exit->setObjectName(QStringLiteral("Button2"));
    m_itemCaption = new QLineEdit;
    m_itemCaption->setObjectName(QStringLiteral("Edit1"));
    m_itemCaption->setMinimumWidth(375);
    m_itemCaption->setReadOnly(true);
    m_code = new QLineEdit;
    m_code->setObjectName(QStringLiteral("Edit6"));

    auto* statusGrid = new QGridLayout;
    statusGrid->setSpacing(2);
    statusGrid->setAlignment(Qt::AlignLeft);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 9; ++c) {
            auto* button = new QPushButton;
            button->setObjectName(QStringLiteral("btn%1%2").arg(r).arg(c));
            button->setFixedSize(40, 21);
            button->hide();
            connect(button, &QPushButton::clicked, this, [this, r, c] {
                // PressStatus tells whether the press also takes a picture. The code field is
                // refreshed first, since the press may have changed Code even when no picture
                // follows.
                const bool takes = m_series.PressStatus(r, c);
                m_code->setText(m_series.Code);
                if (takes)
                    takePicture();
            });
            statusGrid->addWidget(button, r - 1, c - 1);
            // Rows and columns count from 1 in names and in the series but from 0 in the grid and
            // array: btn23 sits at m_status[1][2].
            m_status[size_t(r - 1)][size_t(c - 1)] = button;
        }

    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_take);
    buttons->addWidget(m_back);
    buttons->addWidget(m_exit);
    right->addWidget(m_itemCaption);
    right->addWidget(m_code);
    right->addLayout(statusGrid);
    right->addLayout(buttons);
    right->addWidget(m_skip);
    auto* pairs = new QGridLayout;
    for (int i = 0; i < kCameraPropPairs; ++i) {
        auto* label = new QLabel(QStringLiteral("PROP LABEL"));
        label->setObjectName(QStringLiteral("LAB%1").arg(i + 1));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->hide();
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("PROP%1").arg(i + 1));
        list->setEditable(true);
        list->hide();
        pairs->addWidget(label, i, 0);
        pairs->addWidget(list, i, 1);
        m_propLabels[size_t(i)] = label;
        m_propLists[size_t(i)] = list;
    }
    right->addLayout(pairs);
    right->addStretch();
    // Only the window has an exit button; an element on a form is left by leaving the form.
    m_exit->setVisible(m_kind == Kind::Window);
    auto* centre = new QVBoxLayout;
    centre->addWidget(m_view, 1);
    centre->addWidget(m_live);
    auto* cameraLayout = new QHBoxLayout(cameraPage);
    cameraLayout->addWidget(m_thumbnails);
    cameraLayout->addLayout(centre, 1);
    cameraLayout->addLayout(right);

    m_devices = new QComboBox;
    m_devices->setObjectName(QStringLiteral("ComboBox1"));
    m_instance = new QLineEdit(QStringLiteral("0"));
    m_instance->setObjectName(QStringLiteral("Edit4"));
    m_formats = new QListWidget;
    m_formats->setObjectName(QStringLiteral("ListBox1"));
    m_inputs = new QComboBox;
    m_inputs->setObjectName(QStringLiteral("ComboBox2"));
    m_tuner = new QSpinBox;
    m_tuner->setObjectName(QStringLiteral("Edit3"));
    m_tuner->setRange(0, 1000);
    m_signal = new QLabel(QStringLiteral("-"));
    m_signal->setObjectName(QStringLiteral("Label10"));
    m_zoom = new QSlider(Qt::Horizontal);
    m_zoom->setObjectName(QStringLiteral("TrackBar1"));
    m_zoom->setRange(1, 3000);
    m_zoom->setValue(100);
    m_zoom->setTickInterval(100);
    m_zoom->setTickPosition(QSlider::TicksBelow);
    m_zoomLabel = new QLabel(QStringLiteral("Zoom (100%)"));
    m_scale = new QLineEdit;
    m_scale->setObjectName(QStringLiteral("Edit2"));
    m_save = new QPushButton(QStringLiteral("Σωσιμο Διαμορφωσης"));
    m_save->setObjectName(QStringLiteral("Button3"));
    auto* settings = new QGridLayout(settingsPage);
    int row = 0;
    // Puts a label and its control in one row and moves on. The nine calls fill rows 0 to 8, which
    // leaves row 9 for the save button.
    const auto add = [&](const QString& label, QWidget* control) {
        settings->addWidget(new QLabel(label), row, 0);
        settings->addWidget(control, row++, 1);
    };
    add(QStringLiteral("Video"), m_devices);
    add(QStringLiteral("Instance"), m_instance);
    add(QStringLiteral("Formats"), m_formats);
    add(QStringLiteral("Video Source"), m_inputs);
    add(QStringLiteral("Tuner channel"), m_tuner);
    add(QString(), m_signal);
    add(QStringLiteral("Zoom"), m_zoom);
    add(QString(), m_zoomLabel);
    add(QStringLiteral("Compression1"), m_scale);
    settings->addWidget(m_save, row, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);

    // Connected after the starting values are set, so setting the ranges and the zoom above calls
    // no handler.
    connect(m_live, &QPushButton::toggled, this, &CameraPanel::switchLive);
    connect(m_take, &QPushButton::clicked, this, &CameraPanel::takePicture);
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_series.Back();
        showItem();
    });
    // Leaving by the button reports an unfinished series; the owner decides what closes.
    connect(m_exit, &QPushButton::clicked, this, [this] { emit Ended(false); });
    connect(m_save, &QPushButton::clicked, this, &CameraPanel::saveDeviceSettings);
    // textEdited fires for the user's typing only, so the setText calls that show the series' own
    // code do not come back here.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) { m_series.Code = text; });
    connect(m_devices, &QComboBox::activated, this, [this] {
        // The old source must go first: connectDevice keeps a source that is open, so the new
        // device would otherwise never be opened. The live picture stays off until the user
        // switches it on.
        disconnectDevice();
        m_live->setChecked(false);
        loadDeviceSettings();
    });
    connect(m_inputs, &QComboBox::activated, this, [this](int index) {
        if (m_source)
            m_source->SetInput(index);
    });
    connect(m_tuner, &QSpinBox::valueChanged, this, [this](int channel) {
        // With no open source nothing is tuned, and the label reads "No Signal".
        const bool found = m_source && m_source->Tune(channel);
        m_signal->setText(found ? QStringLiteral("Signal") : QStringLiteral("No Signal"));
        m_signal->setStyleSheet(found ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    });
    connect(m_zoom, &QSlider::valueChanged, this, [this](int percent) {
        m_zoomLabel->setText(QStringLiteral("Zoom (%1%)").arg(percent));
        // Redraws at once instead of at the next tick; showFrame does nothing while no device is
        // running.
        showFrame();
    });
    connect(m_thumbnails, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = m_thumbnails->row(item);
        // The item carries the full-size picture, so the view need not enlarge the small icon.
        m_view->setPixmap(item->data(Qt::UserRole).value<QPixmap>());
        try {
            // The series must have the current property texts before it acts on the click. If it
            // refuses, the message is shown and the return leaves the lists and the item as they
            // are.
            handPropsToSeries();
            m_series.SelectThumbnail(index, m_skip->isChecked());
        } catch (const Exception& fault) {
            if (m_host.showMessage)
                m_host.showMessage(fault.message());
            return;
        }
        afterStep();
    });
}

// The series is prepared first because the rest is read from it; if it throws, no widget has
// changed yet. Going back is offered in the "allembryos" mode only, and an element shows its
// thumbnails only there, while the window always has them.
void CameraPanel::Prepare(const QString& mode, const QStringList& values)
{
    m_series.Prepare(mode, values);
    const bool series = m_series.Mode() == QLatin1String("allembryos");
    m_back->setVisible(series);
    m_thumbnails->setVisible(series || m_kind == Kind::Window);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 9; ++c) {
            QPushButton* button = StatusButton(r, c);
            button->setText(m_series.StatusCaption(r, c));
            // An empty caption means the status is not in use, so its button is hidden. Buttons
            // left from an earlier Prepare are reset the same way.
            button->setVisible(!button->text().isEmpty());
        }
    showItem();
}

void CameraPanel::showItem()
{
    m_itemCaption->setText(m_series.ItemCaption());
    m_code->setText(m_series.Code);
}

void CameraPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // StartsDevices has to be settled before the panel is shown. Each show event starts afresh,
    // reading the device list and the stored settings again.
    if (StartsDevices)
        startDevices();
}

void CameraPanel::startDevices()
{
    m_devices->clear();
    m_devices->addItems(m_provider.Devices());
    const QString resources = m_host.series.resourcesFolder;
    // A missing or unreadable CAMERAID falls back to the first device.
    m_devices->setCurrentIndex(IntOr(ReadIniValue(CamerasIni(resources), kOptions, QStringLiteral("CAMERAID")), 0));
    loadDeviceSettings();
    m_live->setChecked(true);
    // setChecked emits toggled only when the state changes. This call also starts the picture when
    // the button was already down, as on a second showing; when toggled has just started it, the
    // open source is simply kept.
    switchLive();
}

// Opens the device briefly to ask for its formats and inputs, closes it, then lays the stored
// settings over the lists. The lists must be filled first, because the stored format and input are
// row numbers in them.
void CameraPanel::loadDeviceSettings()
{
    m_formats->clear();
    m_inputs->clear();
    try {
        connectDevice();
        for (const VideoFormat& format : m_source->Formats())
            m_formats->addItem(QStringLiteral("%1 %2x%3").arg(format.name).arg(format.width).arg(format.height));
        m_formats->setCurrentRow(0);
        m_inputs->addItems(m_source->Inputs());
        m_inputs->setCurrentIndex(m_source->CurrentInput());
    } catch (const CameraError&) {
        // No device: the lists stay empty and the live picture shows nothing.
    }
    // Closed again because a format is applied only to a newly opened source: the next switchLive
    // then opens the device with the instance and format read below.
    disconnectDevice();
    const QString ini = DeviceIni(m_host.series.resourcesFolder, m_devices->currentText());
    const auto value = [&](const char* key) { return ReadIniValue(ini, kOptions, QString::fromLatin1(key)); };
    m_instance->setText(value("CAMERA1"));
    // A device without stored settings gets row 0; on an empty list the row selects nothing.
    m_formats->setCurrentRow(IntOr(value("CAMERA2"), 0));
    m_inputs->setCurrentIndex(IntOr(value("CAMERA3"), 0));
    m_tuner->setValue(IntOr(value("CAMERA4"), 0));
    // setValue is silent when the number does not change, so the signal is sent by hand. On a new
    // panel with channel 0 stored, the label would otherwise keep its "-".
    emit m_tuner->valueChanged(m_tuner->value());
    // A stored zoom of 0 is the track bar's least; a device never saved shows its picture
    // at full size rather than at that least, a speck.
    const QString zoom = value("CAMERA5");
    // Text that is no number also ends at 1: IntOr gives 0 and max lifts it.
    m_zoom->setValue(zoom.isEmpty() ? 100 : std::max(IntOr(zoom, 0), 1));
    m_scale->setText(value("CAMERA6"));
}

// The fault is shown here because this runs as a slot, and an exception must not pass through Qt's
// signal delivery.
void CameraPanel::saveDeviceSettings()
{
    try {
        writeDeviceSettings();
    } catch (const Exception& fault) {
        if (m_host.showMessage)
            m_host.showMessage(fault.message());
    }
}

void CameraPanel::writeDeviceSettings()
{
    // The folder may not exist before the first save, so it is made before the file is written.
    QDir().mkpath(m_host.series.resourcesFolder);
    const QString ini = DeviceIni(m_host.series.resourcesFolder, m_devices->currentText());
    WriteIniValue(ini, kOptions, QStringLiteral("CAMERA1"), m_instance->text());
    // The keys and their order must match what loadDeviceSettings reads. With no format selected
    // the row is stored as -1, which switchLive later takes as leaving the device's own format
    // alone.
    WriteIniValue(ini, kOptions, QStringLiteral("CAMERA2"), QString::number(m_formats->currentRow()));
    WriteIniValue(ini, kOptions, QStringLiteral("CAMERA3"), QString::number(m_inputs->currentIndex()));
    WriteIniValue(ini, kOptions, QStringLiteral("CAMERA4"), QString::number(m_tuner->value()));
    WriteIniValue(ini, kOptions, QStringLiteral("CAMERA5"), QString::number(m_zoom->value()));
    WriteIniValue(ini, kOptions, QStringLiteral("CAMERA6"), m_scale->text());
}

// Opens the chosen device unless one is open already, so callers wanting another device or
// instance must disconnect first. An empty device list gives index -1, passed on as 0, and an
// instance that is no number counts as 0. Callers handle the CameraError of a failed opening.
void CameraPanel::connectDevice()
{
    if (!m_source)
        m_source = m_provider.Open(std::max(m_devices->currentIndex(), 0), IntOr(m_instance->text(), 0));
}

// The timer stops first, so no tick asks for a frame from a source being closed. The null checks
// make repeated calls harmless, which the callers rely on.
void CameraPanel::disconnectDevice()
{
    if (m_frames)
        m_frames->stop();
    if (m_source)
        m_source->Stop();
    m_source.reset();
}

// Runs on each change of the live button. Switching off releases the device, not just the picture.
void CameraPanel::switchLive()
{
    if (!m_live->isChecked()) {
        disconnectDevice();
        m_view->clear();
        return;
    }
    try {
        // The format is set only on a source opened here; one that is already open keeps its own.
        // The row is checked against the formats just read, since the list may be empty or have no
        // selection.
        if (!m_source) {
            connectDevice();
            const std::vector<VideoFormat> formats = m_source->Formats();
            const int chosen = m_formats->currentRow();
            if (chosen >= 0 && chosen < int(formats.size()))
                m_source->SetFormat(formats[size_t(chosen)].width, formats[size_t(chosen)].height);
        }
        // The source must run before showFrame, which returns at once for one that is not running.
        m_source->Run();
        m_frames->start();
        showFrame();
    } catch (const CameraError& fault) {
        // Unchecking the button calls this method again through toggled, which releases the device
        // and clears the view. The message is therefore set afterwards, or it would be wiped.
        m_live->setChecked(false);
        m_view->setText(fault.message());
    }
}

void CameraPanel::showFrame()
{
    if (!m_source || !m_source->Running())
        return;
    try {
        m_frame = m_source->Grab();
    } catch (const CameraError&) {
        // Stops the timer so the failure is not repeated at each tick. The source stays open and
        // the button down, so taking a picture can still try the device.
        m_frames->stop();
        m_view->setText(QStringLiteral("No Signal"));
        return;
    }
    // The zoomed size is limited to the view, and the picture keeps its proportions. A 640x480
    // frame at 50% is drawn 320x240; at 200% it asks for 1280x960, is bounded by a 640x500 view to
    // 640x500 and drawn 640x480.
    const QSize zoomed = m_frame.size() * (m_zoom->value() / 100.0);
    m_view->setPixmap(QPixmap::fromImage(m_frame.scaled(zoomed.boundedTo(m_view->size()), Qt::KeepAspectRatio)));
}

// Takes or skips the current item and moves the series on. A skip needs no camera: the series
// receives a null image and no thumbnail is added.
void CameraPanel::takePicture()
{
    const bool skip = m_skip->isChecked();
    QImage frame;
    if (!skip) {
        try {
            // Thrown so that a camera that was never opened ends the series the same way as one
            // that fails while grabbing.
            if (!m_source)
                throw CameraError(QStringLiteral("No camera is showing a picture"));
            frame = m_source->Grab();
        } catch (const CameraError& fault) {
            cameraGone(fault);
            return;
        }
        m_view->setPixmap(QPixmap::fromImage(frame.scaled(m_view->size(), Qt::KeepAspectRatio)));
        // The count is read before the item joins the list, so the first picture is labelled 1.
        // Only the icon and the view are scaled; the series gets the full frame.
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(frame.scaled(112, 84, Qt::KeepAspectRatio))),
                                         QString::number(m_thumbnails->count() + 1), m_thumbnails);
        item->setData(Qt::UserRole, QPixmap::fromImage(frame));
    }
    // A picture the store or the database refused leaves the item as it was.
    try {
        // The series must hold the property texts of this moment before it takes the picture.
        // After a refusal the return skips afterStep, so the chosen texts remain for another try.
        handPropsToSeries();
        m_series.Take(frame, skip, m_scale->text());
    } catch (const Exception& fault) {
        if (m_host.showMessage)
            m_host.showMessage(fault.message());
        return;
    }
    afterPicture();
    // Comes last, because it may emit Ended, on which the owner can close the panel.
    afterStep();
}

// The beep, then the mail sound where the computer can play it; where it cannot, the log
// says why, since a missing sound is no fault of the series.
void CameraPanel::afterPicture()
{
    QApplication::beep();
    try {
        PlaySystemSound(QStringLiteral("MailBeep"));
    } catch (const Exception& fault) {
        LogTrace(QStringLiteral("The camera's picture sound MailBeep is not played: ") + fault.message());
    }
}

void CameraPanel::handPropsToSeries()
{
    // Rebuilt on each hand-over, so pairs do not pile up from one item to the next. The text may
    // be typed by the user, as the lists are editable.
    m_series.Props.clear();
    for (int i = 0; i < m_propCount; ++i)
        m_series.Props.emplace_back(m_propLabels[size_t(i)]->text(), m_propLists[size_t(i)]->currentText());
}

void CameraPanel::SetProp(int pair, const QString& caption, const QStringList& choices)
{
    // Pair numbers count from 1 and the arrays from 0, so the range is checked before any
    // indexing.
    if (pair < 1 || pair > kCameraPropPairs)
        throw ERangeError(
            QStringLiteral("The camera window has the pairs 1 to %1, not %2").arg(kCameraPropPairs).arg(pair));
    QLabel* label = m_propLabels[size_t(pair - 1)];
    QComboBox* list = m_propLists[size_t(pair - 1)];
    label->setText(caption);
    list->clear();
    list->addItems(choices);
    // Filling an empty list selects its first entry, so the selection is removed to make the user
    // choose.
    list->setCurrentIndex(-1);
    label->show();
    list->show();
    // Holds the highest pair number set, not how many were set: pairs 1 and 4 give 4. Setting a
    // lower pair later does not shrink it.
    m_propCount = std::max(m_propCount, pair);
}

void CameraPanel::afterStep()
{
    if (m_series.Finished()) {
        // Nothing may follow the signal here, since the owner can act on the end at once; a
        // finished series also has no next item to show.
        emit Ended(true);
        return;
    }
    // The next item starts with its lists empty (back keeps them).
    for (int i = 0; i < m_propCount; ++i)
        m_propLists[size_t(i)]->setCurrentIndex(-1);
    showItem();
}

void CameraPanel::cameraGone(const CameraError& fault)
{
    // The device is released before the message appears, so the timer does not go on asking a lost
    // camera while the message waits. Ended comes last, after the user has been told.
    disconnectDevice();
    m_live->setChecked(false);
    const QString text = QStringLiteral("%1. The series ends; the %2 pictures taken are kept.")
                             .arg(fault.message())
                             .arg(m_thumbnails->count());
    if (m_host.showMessage)
        m_host.showMessage(text);
    emit Ended(false);
}

// Does not close the widget: it stores the chosen device and releases the camera, and the owner
// does the rest.
void CameraPanel::Close()
{
    // The device chosen is the next window's first; a folder that cannot keep it costs
    // the choice only.
    try {
        QDir().mkpath(m_host.series.resourcesFolder);
        // With no device in the list the index is -1, stored as 0.
        WriteIniValue(CamerasIni(m_host.series.resourcesFolder), kOptions, QStringLiteral("CAMERAID"),
                      QString::number(std::max(m_devices->currentIndex(), 0)));
    } catch (const Exception& fault) {
        if (m_host.showMessage)
            m_host.showMessage(fault.message());
    }
    // Stands outside the try block, so the camera is released even when the choice could not be
    // written.
    disconnectDevice();
}

}  // namespace zentra::devices
