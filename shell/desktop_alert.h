#pragma once
// The main window's desktop alert: a small frameless window at the bottom right corner of
// the screen that shows the newest short messages (a chat line arrived, a job came in)
// without taking the focus from what the user is typing, and hides itself after a while.
// Without a display (the offscreen platform) it still keeps and lays out its lines.

#include <QStringList>

#include <memory>

class QLabel;
class QTimer;
class QWidget;

namespace zentra {

class DesktopAlert {
public:
    DesktopAlert();
    ~DesktopAlert();
    DesktopAlert(const DesktopAlert&) = delete;
    DesktopAlert& operator=(const DesktopAlert&) = delete;

    // Adds the text (its lines) as the newest message and shows the window.
    void Show(const QString& text);
    QStringList Messages() const { return m_messages; }
    QWidget* Window() const { return m_window.get(); }

    // How many messages the window keeps, and how long it stays.
    static constexpr int kKeptMessages = 5;
    static constexpr int kShownMs = 8000;

private:
    std::unique_ptr<QWidget> m_window;
    QLabel* m_text = nullptr;
    QTimer* m_hide = nullptr;
    QStringList m_messages;
};

}  // namespace zentra
