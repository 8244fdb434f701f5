#pragma once
// The demo installed and its client started in process, offscreen with the real widgets and
// every service of the running program, for the tests of the report and dashboard windows:
// a scenario runs where the message loop would, and drives keys and the mouse.

#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zentra {

class TControl;
class TDAppl;
class TMenuItem;

namespace reports_test {

// The person at the screen: names the PDF file a report is saved to, keeps the rest.
class Person : public test::MessageKeeper {
public:
    QString pdfFile;
    std::optional<QString> ChooseFile(const FileQuestion& question) override
    {
        asked << question.Title;
        return pdfFile.isEmpty() ? std::nullopt : std::optional<QString>(pdfFile);
    }
    QStringList asked;
};

struct DemoRun {
    test::DemoFolder demo;
    QString database, resources;
    std::shared_ptr<Person> person = std::make_shared<Person>();
};

void sendKey(TControl* control, int key, const QString& text = {});
void clickAt(TControl* control, QPoint at, bool twice = false);
void clickButton(TControl* button);
// The item of the main window's menu under the path of captions.
TMenuItem* menuItem(TDAppl& appl, const QStringList& path);
// What a command-line tool prints.
QString runTool(const QString& program, const QStringList& arguments);
// The main window, and so the forms docked in it, at the size of a window on a desk, for
// the pictures.
void windowSized(TDAppl& appl);
void RunDemo(const char* password, const std::function<void(TDAppl&, DemoRun&)>& scenario);

}  // namespace reports_test
}  // namespace zentra
