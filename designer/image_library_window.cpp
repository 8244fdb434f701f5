/*
 * Shows a user image library as an editable table and saves it under a file name the user chooses.
 * The constructor loads the library and fills the grid from it; from then on typed text lives in
 * the grid alone, and saving copies it back into the library before writing. Grid row and library
 * index must therefore stay equal. The session is held by reference and has to outlive the window.
 */
#include "designer/image_library_window.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_stream.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace zentra::design {

namespace {

// A cell that was never filled has no item and reads as empty text.
QString textAt(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

ImageLibraryWindow::ImageLibraryWindow(TZThread& session, const QString& fileName) : m_session(session)
{
    setObjectName(QStringLiteral("UImagesForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    m_library.Name = QFileInfo(fileName).fileName();
    QString name = m_library.Name;
    // With an empty name or a file that does not exist, the window starts with an empty library
    // instead of failing.
    if (!name.isEmpty() && ResourceFileExists(name, m_session)) {
        bool created = false;
        std::unique_ptr<TRes> res = OpenResourceFile(name, false, created, m_session);
        res->Handle = -1;  // read only
        m_library.Items = ReadUserImages(*res);
    }
    setWindowTitle(QStringLiteral("User Images : ") + m_library.Name);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    const auto button = [&](const QString& hint) {
        auto* b = new QPushButton(hint, this);
        b->setObjectName(hint);
        b->setToolTip(hint);
        tools->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("New Expression")), &QPushButton::clicked, this, [this] { NewExpression(); });
    button(QStringLiteral("Delete Expression"));
    connect(button(QStringLiteral("Save Changes")), &QPushButton::clicked, this, [this] {
        // An exception must not escape into Qt's event delivery, so the button shows it as a
        // message; direct callers of SaveChanges get the exception itself.
        try {
            SaveChanges();
        } catch (const Exception& e) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), e.message());
        }
    });
    button(QStringLiteral("What Is This ?"));
    layout->addLayout(tools);
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Image#"), QStringLiteral("Image"), QStringLiteral("File")});
    m_grid->verticalHeader()->hide();
    const int widths[] = {10, 40, 200, 200};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    layout->addWidget(m_grid);
    fillGrid();
    resize(480, 360);
}

void ImageLibraryWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The callback is taken out of the member before it runs, so it is called at most once even if
    // the window gets a second close event.
    if (event->isAccepted() && Closed)
        std::exchange(Closed, nullptr)();
}

void ImageLibraryWindow::fillGrid()
{
    // One row per image and a spare one, where the next image's file can be typed.
    m_grid->setRowCount(int(m_library.Items.size()) + 1);
    // Only columns 1 and 3 get items, and saving reads the same two back.
    for (int i = 0; i < int(m_library.Items.size()); ++i) {
        m_grid->setItem(i, 1, new QTableWidgetItem(m_library.Items[size_t(i)].Key));
        m_grid->setItem(i, 3, new QTableWidgetItem(m_library.Items[size_t(i)].FileName));
    }
}

void ImageLibraryWindow::NewExpression()
{
    // The new image takes the spare row; a new spare row follows it.
    m_library.Items.push_back({});
    // Growing the row count keeps the existing cells, so text already typed in the spare row
    // becomes the new image's. With 2 images there are 3 rows; after the push, 3 images and 4
    // rows, and row 2 belongs to the new image.
    m_grid->setRowCount(int(m_library.Items.size()) + 1);
}

bool ImageLibraryWindow::SaveChanges()
{
    // The role is tested first, so a user without it gets the exception before any file dialog
    // appears.
    if (!MayDevelop(&m_session))
        throw Exception(QStringLiteral("You must have the \"Developer\" role!"));
    FileQuestion question;
    question.Save = true;
    question.Title = QStringLiteral("Save User Images");
    question.Filter = QStringLiteral("User Images (*.UI)");
    question.DefaultExt = QStringLiteral("UI");
    question.FileName = m_library.Name;
    question.InitialDir = m_session.Application ? ResolvePath(m_session.Application->ResourceFolder) : QString();
    const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
    // Cancelling leaves the library and its name as they were, and the typed text stays in the
    // grid.
    if (!chosen || chosen->isEmpty())
        return false;
    m_library.Name = *chosen;
    // A value still in its cell's editor (the developer ended with "Exit Designing") is
    // taken too: leaving the cell hands it to the grid.
    m_grid->setCurrentIndex(QModelIndex());
    // The loop runs over the images, not the rows, so the spare row is left out.
    for (int i = 0; i < int(m_library.Items.size()); ++i) {
        m_library.Items[size_t(i)].Key = textAt(m_grid, i, 1);
        m_library.Items[size_t(i)].FileName = textAt(m_grid, i, 3);
    }
    std::unique_ptr<TRes> res = CreateResourceFile(m_library.Name, true, m_session);
    WriteUserImages(*res, m_library);
    res->Close();
    return true;
}

}  // namespace zentra::design
