// A form panel printed scaled to the page: each field drawn at its bounds scaled to the
// page, a field not to be printed left white, and every field's bounds and font given
// back afterwards.

#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_panel_print.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace zentra::test {
namespace {

class PanelPrint : public FormFixture {};

// Whether every pixel of the rectangle (clipped to the image) is white.
bool white(const QImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) != Qt::white)
                return false;
    return true;
}

TEST_F(PanelPrint, FieldsAreDrawnScaledToThePageAndThoseNotPrintedAreLeftOut)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = runtime->OpenForm(
        {.Arguments = {QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("WORK.CUSTOMER"),
                       QStringLiteral("1"), QStringLiteral("1=CUST_ID")},
         .Session = ctx});
    ASSERT_TRUE(form);
    TDPanel* panel = form->GroupPanel(0);
    ASSERT_TRUE(panel);
    const std::vector<TEdit1*> fields = panel->Fields();
    ASSERT_EQ(fields.size(), 3u);
    fields[1]->Printed = 0;  // City
    int width = 0, height = 0;
    for (int c = 0; c < panel->ControlCount(); ++c) {
        const TControl* child = panel->Controls(c);
        if (dynamic_cast<const TWinControl*>(child)) {
            width = std::max(width, child->Left() + child->Width());
            height = std::max(height, child->Top() + child->Height());
        }
    }
    ASSERT_GT(width, 0);
    std::vector<QRect> before;
    for (const TEdit1* field : fields)
        before.push_back(QRect(field->Left(), field->Top(), field->Width(), field->Height()));

    QImage page(2 * width, 2 * height, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    ASSERT_TRUE(PrintPanelOn(*panel, painter, page.width(), page.height()));
    painter.end();
    page.save(zentra::test::outputFolder() + QStringLiteral("/panel_print.png"));

    auto scaled = [](const QRect& r) { return QRect(2 * r.left(), 2 * r.top(), 2 * r.width(), 2 * r.height()); };
    EXPECT_FALSE(white(page, scaled(before[0])));  // Name is drawn, twice as large
    EXPECT_TRUE(white(page, scaled(before[1])));   // City is not printed
    EXPECT_FALSE(white(page, scaled(before[2])));
    EXPECT_TRUE(white(page, QRect(0, 0, 2 * before[0].left() - 1, page.height())));  // prompts are not printed
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(QRect(fields[i]->Left(), fields[i]->Top(), fields[i]->Width(), fields[i]->Height()), before[i]);
}

TEST_F(PanelPrint, APanelWithNothingToMeasureIsNotPrinted)
{
    TDPanel panel(nullptr);
    QImage page(100, 100, QImage::Format_ARGB32);
    QPainter painter(&page);
    EXPECT_FALSE(PrintPanelOn(panel, painter, 100, 100));
}

}  // namespace
}  // namespace zentra::test
