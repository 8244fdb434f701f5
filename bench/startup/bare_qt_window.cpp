// The baseline of the client's start-up benchmark: a Qt Widgets program that makes its
// application object and shows one window, reported by the same probe as the client's.

#include "app/first_window_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zentra::ReportFirstWindowWhenAsked();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zentra"));
    window.show();
    return app.exec();
}
