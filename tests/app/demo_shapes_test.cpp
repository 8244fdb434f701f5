// The demo's customer card, the way a user reaches it in process and offscreen: logged in,
// the "Customer card" item of the main window's new menu opens the first customer with
// its shapes; the form's code puts the digits of the customer's code into the bar code, a value on the
// meter and the sales on the pie chart. A picture of the form and its HTML print are kept
// in the test output folder (the print is also the page the browser screenshot is taken of).

#include "application/appl.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_html_print.h"
#include "forms/shape.h"
#include "forms/shape_barcode.h"
#include "forms/shape_chart.h"
#include "forms/shape_instrument.h"
#include "tests/support/demo_client.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// A shape on the panel or on a panel nested in it (a chart stands on a panel of its own).
TShape1* shapeNamed(TWinControl& panel, const QString& name)
{
    for (int i = 0; i < panel.ControlCount(); ++i) {
        if (auto* shape = dynamic_cast<TShape1*>(panel.Controls(i)); shape && shape->ElementName == name)
            return shape;
        if (auto* nested = dynamic_cast<TDPanel*>(panel.Controls(i)))
            if (TShape1* shape = shapeNamed(*nested, name))
                return shape;
    }
    return nullptr;
}

// The rectangle a control covers, in the coordinates of `ancestor`'s client area.
TRect placeIn(TControl& control, TWinControl& ancestor)
{
    const TPoint at = control.ClientToParent({0, 0}, &ancestor);
    return Bounds(at.X, at.Y, control.Width(), control.Height());
}

TEST(DemoShapes, TheCustomerCardShowsItsCodeAsABarCodeWithAMeterAndAPieChart)
{
    test::RunDemoClient(QStringLiteral("Demo-Shapes-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper&) {
        if (!test::ClickMainWindowItem(appl, QStringLiteral("Customer card"))) {
            ADD_FAILURE() << "no \"Customer card\" item in the main window";
            return;
        }
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_S.FM");
        TDPanel* panel = form ? form->GroupPanel(0) : nullptr;
        if (!panel) {
            ADD_FAILURE() << "the customer card did not open";
            return;
        }
        TShape1* code = shapeNamed(*panel, "CODE");
        TShape1* meter = shapeNamed(*panel, "LOAD");
        TShape1* sales = shapeNamed(*panel, "SALES");
        EXPECT_TRUE(shapeNamed(*panel, "BADGE") && shapeNamed(*panel, "FRAME") && shapeNamed(*panel, "ACTIVE"));
        if (!code || !meter || !sales) {
            ADD_FAILURE() << "the card's shapes are missing";
            return;
        }
        auto* bars = dynamic_cast<TBarCode1*>(code->InnerControl());
        auto* gauge = dynamic_cast<TInstrument1*>(meter->InnerControl());
        auto* pie = dynamic_cast<TChart1*>(sales->InnerControl());
        if (!bars || !gauge || !pie) {
            ADD_FAILURE() << "the bar code, the meter or the chart was not made";
            return;
        }
        // The code's digits: an interleaved 2 of 5 bar code carries digits only.
        EXPECT_EQ(bars->Text(), "001") << "the form's code gave the bar code the customer's code";
        EXPECT_TRUE(bars->Problem().isEmpty()) << bars->Problem().toStdString();
        EXPECT_DOUBLE_EQ(gauge->Value(), 64);
        EXPECT_EQ(ChartPointsOf(pie->Text(), pie->Kind()).size(), 4u);
        // A chart fills the panel it stands on: it keeps its drawn place, and the bar code's
        // frame and the meter stay uncovered beside it.
        EXPECT_TRUE(pie->Showing()) << "the chart's panel shows, the chart on it not";
        const TRect chartPlace = placeIn(*pie, *panel);
        EXPECT_NEAR(chartPlace.Left, 470, 4);
        EXPECT_NEAR(chartPlace.Top, 120, 4);
        EXPECT_NEAR(chartPlace.Width(), 280, 8);
        for (TShape1* other : {code, meter, shapeNamed(*panel, "FRAME"), shapeNamed(*panel, "BADGE")}) {
            const TRect r = placeIn(*other, *panel);
            EXPECT_TRUE(r.Right <= chartPlace.Left || r.Bottom <= chartPlace.Top || r.Left >= chartPlace.Right
                        || r.Top >= chartPlace.Bottom)
                << other->ElementName.toStdString() << " lies under the chart";
        }
        EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_customer_card.png"));

        const QStringList page = FormHtmlPage(*form);
        EXPECT_EQ(page.filter("<IMG style=\"position:absolute;").size(), 7) << page.join('\n').left(3000).toStdString();
        QFile html(test::outputFolder() + "/demo_customer_card.html");
        EXPECT_TRUE(html.open(QIODevice::WriteOnly));
        html.write(page.join("\r\n").toUtf8());
        html.close();
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
    });
}

}  // namespace
}  // namespace zentra
