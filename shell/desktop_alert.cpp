/*
 * Shows short messages in a small frameless window at the lower right of the primary screen,
 * without taking the focus. Show puts the newest message on top, drops the oldest beyond
 * kKeptMessages, and starts the timer that hides the window.
 */
#include "shell/desktop_alert.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace zentra {

DesktopAlert::DesktopAlert()
    : m_window(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                                      | Qt::WindowDoesNotAcceptFocus))
{
    m_window->setObjectName(QStringLiteral("AlertWindow"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setStyleSheet(QStringLiteral("#AlertWindow { background: #fff8dc; border: 1px solid #a08040; }"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(10, 8, 10, 8);
    m_text = new QLabel(m_window.get());
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text);
    m_window->setFixedWidth(280);
    m_hide = new QTimer(m_window.get());
    m_hide->setSingleShot(true);
    QObject::connect(m_hide, &QTimer::timeout, m_window.get(), &QWidget::hide);
}

DesktopAlert::~DesktopAlert() = default;

void DesktopAlert::Show(const QString& text)
{
    m_messages.prepend(text);
    while (m_messages.size() > kKeptMessages)
        m_messages.removeLast();
    m_text->setText(m_messages.join(QStringLiteral("\n\n")));
    // The width is fixed, so this fits the height to the text. It must precede the move, which
    // computes the position from that height.
    m_window->adjustSize();
    // The corner of the screen's working area, clear of the task bar.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_window->move(area.right() - m_window->width() - 8, area.bottom() - m_window->height() - 8);
    }
    m_window->show();
    m_window->raise();
    // Starting a running timer restarts it, so a new message gets the full time.
    m_hide->start(kShownMs);
}

}  // namespace zentra
