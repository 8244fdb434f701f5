// A browse window resized by its user: the list fills the panel again, its search fields
// stand over their columns, and a script the application hooked on "Form_Resize" runs.

#include "core/context/gui_mode.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/controls/list_fixture.h"

#include <QApplication>
#include <QWidget>

namespace zentra::test {
namespace {

class ListResize : public ListFixture {
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        ui::SetInteractive(true);
        SetGuiMode(true);
    }
    void TearDown() override
    {
        SetGuiMode(false);
        ui::SetInteractive(false);
        ListFixture::TearDown();
    }
};

TEST_F(ListResize, ResizingTheWindowFitsTheColumnsAndRunsTheFormsResizeScript)
{
    groupAlign = 5;  // the panel fills the window, as a browse's does
    TDList* list =
        openBrowse({{"NAME", {}}, {"CITY", {}}}, {"lib", "proc Form_Resize()", "  call Note(\"resized\")", "end"});
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(form->Peer() && form->Peer()->Widget());
    QWidget* window = form->Peer()->Widget()->window();
    window->resize(600, 500);
    window->show();
    QCoreApplication::processEvents();
    events.clear();

    window->resize(900, 650);
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.contains("resized")) << events.join(", ").toStdString();
    TListGrid* grid = list->Grid();
    ASSERT_NE(grid, nullptr);
    const TDPanel* panel = list->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(panel->Width(), 800);
    EXPECT_GT(grid->Width(), 800);
    // Each search field starts just right of its column's left edge and is as wide as
    // the column less the grid lines.
    int x = grid->Left() + grid->ColWidths(0) + 1;
    for (int c = 0; c < list->ColCount(); ++c) {
        TEdit* search = list->SearchField(c);
        ASSERT_NE(search, nullptr) << c;
        EXPECT_EQ(search->Left(), x + 1) << c;
        EXPECT_EQ(search->Width(), grid->ColWidths(c + 1) - 3) << c;
        EXPECT_LT(search->Top(), grid->Top()) << c;
        x += grid->ColWidths(c + 1) + 1;
    }
}

}  // namespace
}  // namespace zentra::test
