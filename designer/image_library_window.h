#pragma once
// The editor of a user image library: its images in a grid ("Image#", "Image", "File") with
// one spare row, "New Expression" adding an image and "Save Changes" writing the library
// where the developer says. While it is open the main menu holds only "Edit" with "Exit
// Designing", which saves the library and closes the window.

#include "designer/image_library.h"

#include <QWidget>

#include <functional>

class QTableWidget;

namespace zentra {
class TZThread;
}

namespace zentra::design {

class ImageLibraryWindow : public QWidget {
    Q_OBJECT
public:
    // Reads the library `fileName` of the application's resources (a missing one is empty);
    // raises the stream's error for a damaged file.
    ImageLibraryWindow(TZThread& session, const QString& fileName);

    const UserImages& Library() const { return m_library; }
    QTableWidget* Grid() const { return m_grid; }
    void NewExpression();
    // Asks where to save (the library's name offered) and writes what the grid holds. False
    // when the developer cancelled.
    bool SaveChanges();
    // Told when the window closes, however it is closed.
    std::function<void()> Closed;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillGrid();

    TZThread& m_session;
    UserImages m_library;
    QTableWidget* m_grid;
};

}  // namespace zentra::design
