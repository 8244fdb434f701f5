#include "devices/camera_window.h"

#include <QVBoxLayout>

namespace zentra::devices {

namespace {

CameraWindow* g_current = nullptr;

}  // namespace

CameraWindow::CameraWindow(CameraProvider& provider, CameraWindowHost host, QWidget* parent)
    : QDialog(parent), m_panel(new CameraPanel(provider, std::move(host), CameraPanel::Kind::Window))
{
    setObjectName(QStringLiteral("CameraTwainForm"));
    setWindowTitle(QStringLiteral("Ληψη"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    connect(m_panel, &CameraPanel::Ended, this, [this](bool finished) { finished ? accept() : reject(); });
}

void CameraWindow::Prepare(const QString& mode, const QStringList& values)
{
    m_panel->Prepare(mode, values);
    setWindowTitle(m_panel->Series().Caption());
}

void CameraWindow::done(int result)
{
    m_panel->Close();
    QDialog::done(result);
}

CameraWindow* CameraWindow::Current()
{
    return g_current;
}

CurrentCameraWindow::CurrentCameraWindow(CameraWindow& window) : m_previous(g_current)
{
    g_current = &window;
}

CurrentCameraWindow::~CurrentCameraWindow()
{
    g_current = m_previous;
}

}  // namespace zentra::devices
