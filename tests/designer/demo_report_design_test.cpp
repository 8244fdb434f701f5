// A demo report designed as a developer does it, offscreen with the real widgets: "Customers
// by country" opened from the Reports menu and put into design mode from the Developer
// menu; a detail cell dragged down into the group footer, the report header pulled taller
// by its bottom handle, a title typed in the inspector, a report group and a cell in it
// inserted from the Insert menu. The saved form is opened again: its report page holds the
// changes and its first page prints them.

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "designer/property_inspector.h"
#include "forms/dform.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/app_hook.h"
#include "printing/print_page.h"
#include "reports/report_design.h"
#include "reports/report_document.h"
#include "reports/report_form.h"
#include "reports/windows/report_window.h"
#include "shell/main_form.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "tests/designer/demo_design_support.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using reports::BandKind;
using reports::ReportBand;
using reports::ReportCell;
using reports::TReportBandView;
using reports::TReportCellView;
using test::click;
using test::drag;
using test::findControl;
using test::widgetOf;

TMenuItem* reportMenuItem(TDAppl& appl, const char* menu, const char* caption)
{
    auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* top = main && main->Menu() ? main->Menu()->Items()->Find(menu) : nullptr;
    return top ? top->Find(caption) : nullptr;
}

const QString kReportOpen = "call OpenFormTop(\"ptReport\",\"CUSTREP.FM;CP=Customers by country\",\"\")";

TReportBandView* bandOf(TDForm* form, BandKind kind)
{
    return findControl<TReportBandView>(form, [&](TReportBandView& b) { return b.Band.kind == kind; });
}

TReportCellView* cellOf(TDForm* form, const QString& expression)
{
    return findControl<TReportCellView>(form, [&](TReportCellView& c) { return c.Cell.expression == expression; });
}

const ReportBand* savedBand(const reports::ReportDefinition& report, BandKind kind)
{
    for (const ReportBand& band : report.bands)
        if (band.kind == kind)
            return &band;
    return nullptr;
}

const ReportCell* savedCell(const ReportBand* band, const QString& expression)
{
    if (band)
        for (const reports::BandElement& element : band->elements)
            if (const auto* cell = std::get_if<ReportCell>(&element); cell && cell->expression == expression)
                return cell;
    return nullptr;
}

// Types a value into the inspector's row as a developer does: the cell's editor opened, the
// text typed, Enter.
void typeInto(design::PropertyInspector& inspector, const QString& caption, const QString& text)
{
    const int row = inspector.RowOf(caption);
    ASSERT_GE(row, 0) << caption.toStdString();
    QTableWidget* grid = inspector.Grid();
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    // The editor open now: one closed before may not be gone yet.
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : grid->findChildren<QLineEdit*>())
        if (line->isVisible())
            editor = line;
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

TEST(DemoReportDesign, CellsMoveBetweenBandsBandsGrowGroupsAndCellsAreInsertedAndTheReportPrintsThem)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Report-Design-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(form && widgetOf(form));
        ASSERT_TRUE(TReportWindow::Of(form));
        QWidget* window = widgetOf(form)->window();
        test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
        QCoreApplication::processEvents();
        reportMenuItem(appl, "Developer", "Form Designer")->Click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->Designing()) << messages->shown.join('\n').toStdString();
        // The report's own menus: "Report Group" and "Cell" under Insert.
        ASSERT_TRUE(reportMenuItem(appl, "Insert", "Report Group"));
        ASSERT_TRUE(reportMenuItem(appl, "Insert", "Cell"));
        auto* inspector = window->findChild<design::PropertyInspector*>();
        ASSERT_TRUE(inspector);

        // The bands stand in the report's order, one under the other.
        TReportBandView* header = bandOf(form, BandKind::ReportHeader);
        TReportBandView* detail = bandOf(form, BandKind::Detail);
        TReportBandView* footer = bandOf(form, BandKind::GroupFooter);
        ASSERT_TRUE(header && detail && footer);
        ASSERT_TRUE(widgetOf(header)->isVisible());
        EXPECT_EQ(header->Top(), 0);
        EXPECT_EQ(footer->Top(), detail->Top() + detail->Height());

        // The city of the detail line dragged 340 right and 30 down: it drops over the group
        // footer and goes there, at the same place on the page.
        TReportCellView* city = cellOf(form, "=CITY");
        ASSERT_TRUE(city);
        drag(widgetOf(city), {10, 9}, {10 + 340, 9 + 30});
        EXPECT_EQ(city->Parent(), footer);
        EXPECT_EQ(QRect(city->Left(), city->Top(), city->Width(), city->Height()), QRect(640, 10, 110, 18));
        EXPECT_EQ(inspector->Inspected(), city);

        // The report header pulled 20 taller by its bottom handle: the bands below follow.
        const int detailTop = detail->Top();
        click(widgetOf(header), {700, 20});
        EXPECT_EQ(inspector->Inspected(), header);
        QWidget* handles = test::handlesOn(widgetOf(header));
        ASSERT_TRUE(handles);
        const QPoint bottom = test::handlePoint(handles, 4);
        drag(handles, bottom, bottom + QPoint(0, 20));
        EXPECT_EQ(header->Height(), 60);
        EXPECT_EQ(detail->Top(), detailTop + 20);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/designer_report_page.png"));

        // The title typed in the inspector.
        TReportCellView* title = cellOf(form, "Customers by country");
        ASSERT_TRUE(title);
        click(widgetOf(title), {10, 10});
        ASSERT_EQ(inspector->Inspected(), title);
        ASSERT_NO_FATAL_FAILURE(typeInto(*inspector, "Expression", "Customers by country and city"));
        EXPECT_EQ(widgetOf(title)->isVisible(), true);
        EXPECT_EQ(title->Caption(), "Customers by country and city");

        // Insert > Report Group: a band at the end; with it selected, Insert > Cell puts a
        // cell on it.
        reportMenuItem(appl, "Insert", "Report Group")->Click();
        TReportBandView* added =
            findControl<TReportBandView>(form, [](TReportBandView& b) { return b.Band.level == -1; });
        ASSERT_TRUE(added);
        EXPECT_EQ(added->PageView()->Bands().back(), added);
        QCoreApplication::processEvents();
        click(widgetOf(added), {700, 5});
        ASSERT_EQ(inspector->Inspected(), added);
        reportMenuItem(appl, "Insert", "Cell")->Click();
        ASSERT_EQ(added->ControlCount(), 1);
        auto* cell = dynamic_cast<TReportCellView*>(added->Controls(0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(QRect(cell->Left(), cell->Top(), cell->Width(), cell->Height()), QRect(0, 0, 100, 18));
        // A cell needs a band: with a cell selected, Insert > Cell makes nothing.
        click(widgetOf(cell), {5, 5});
        reportMenuItem(appl, "Insert", "Cell")->Click();
        EXPECT_EQ(added->ControlCount(), 1);
        // A band holds cells and drawings only (nothing else would be written with the
        // report): a note frame or a dashboard asked for on it is refused with a word why.
        click(widgetOf(added), {700, 5});
        for (const char* refused : {"Note Frame", "Dashboard"}) {
            messages->shown.clear();
            reportMenuItem(appl, "Insert", refused)->Click();
            EXPECT_EQ(added->ControlCount(), 1) << refused;
            EXPECT_TRUE(messages->shown.join('\n').contains("groups hold cells and drawings")) << refused;
        }

        // Edit > Reproduction on the credit cell: a copy beside it on its band, 5 right and
        // below. Copy, the report footer pressed, Paste: another copy stands on the footer.
        TReportCellView* credit = cellOf(form, "=CREDIT");
        ASSERT_TRUE(credit);
        click(widgetOf(credit), {5, 5});
        reportMenuItem(appl, "Edit", "Reproduction")->Click();
        const auto credits = [&](TReportBandView* band) {
            int n = 0;
            for (int i = 0; i < band->ControlCount(); ++i)
                if (auto* c = dynamic_cast<TReportCellView*>(band->Controls(i)); c && c->Cell.expression == "=CREDIT")
                    ++n;
            return n;
        };
        EXPECT_EQ(credits(detail), 2);
        auto* copy = dynamic_cast<TReportCellView*>(detail->Controls(detail->ControlCount() - 1));
        ASSERT_TRUE(copy && copy != credit);
        EXPECT_EQ(QPoint(copy->Left(), copy->Top()), QPoint(credit->Left() + 5, credit->Top() + 5));
        click(widgetOf(credit), {5, 5});
        reportMenuItem(appl, "Edit", "Copy")->Click();
        click(widgetOf(bandOf(form, BandKind::ReportFooter)), {700, 5});
        reportMenuItem(appl, "Edit", "Paste")->Click();
        EXPECT_EQ(credits(bandOf(form, BandKind::ReportFooter)), 1);

        // Edit > Delete element on the page footer: it leaves the page's bands and the report
        // footer moves up to its place.
        TReportBandView* pageFooter = bandOf(form, BandKind::PageFooter);
        TReportBandView* reportFooter = bandOf(form, BandKind::ReportFooter);
        ASSERT_TRUE(pageFooter && reportFooter);
        const int footerTop = pageFooter->Top();
        // Chosen by a click on a part of it no cell covers.
        ASSERT_EQ(test::widgetUnder(widgetOf(pageFooter), {100, 5}), widgetOf(pageFooter));
        click(widgetOf(pageFooter), {100, 5});
        reportMenuItem(appl, "Edit", "Delete element")->Click();
        EXPECT_FALSE(bandOf(form, BandKind::PageFooter));
        EXPECT_EQ(reportFooter->Top(), footerTop);

        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        ASSERT_FALSE(form->Designing()) << messages->shown.join('\n').toStdString();
        EXPECT_FALSE(findControl<TReportBandView>(form, [](TReportBandView&) { return true; }));
        const QString resources = ResolvePath(appl.MainContext->Application->ResourceFolder);
        EXPECT_TRUE(QFileInfo::exists(QDir(resources).filePath("BACKUP/CUSTREP.FM")));
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Opened again: the page holds every change.
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* again = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(again);
        const reports::TReportPage* page = reports::FindReportPage(*again);
        ASSERT_TRUE(page);
        const reports::ReportDefinition& saved = page->Definition;
        EXPECT_EQ(savedBand(saved, BandKind::ReportHeader)->height, 60);
        EXPECT_FALSE(savedCell(savedBand(saved, BandKind::Detail), "=CITY"));
        const ReportCell* moved = savedCell(savedBand(saved, BandKind::GroupFooter), "=CITY");
        ASSERT_TRUE(moved);
        EXPECT_EQ(QRect(moved->left, moved->top, moved->width, moved->height), QRect(640, 10, 110, 18));
        EXPECT_TRUE(savedCell(savedBand(saved, BandKind::ReportHeader), "Customers by country and city"));
        EXPECT_FALSE(savedBand(saved, BandKind::PageFooter));
        EXPECT_TRUE(savedCell(savedBand(saved, BandKind::ReportFooter), "=CREDIT"));
        ASSERT_FALSE(saved.bands.empty());
        EXPECT_EQ(saved.bands.back().level, -1);
        EXPECT_EQ(saved.bands.back().elements.size(), 1u);

        // Printed: the new title on the first page, the cities only at the group footer's
        // place, right of the credit column.
        TReportWindow* report = TReportWindow::Of(again);
        ASSERT_TRUE(report);
        const std::optional<printing::Page> first = report->Document().Page(0);
        ASSERT_TRUE(first);
        QStringList texts;
        QStringList inCityColumn;
        for (const printing::PageItem& item : first->items)
            if (const auto* text = std::get_if<printing::TextItem>(&item)) {
                texts << QStringLiteral("%1@%2,%3").arg(text->text).arg(text->box.left()).arg(text->box.top());
                if (qRound(text->box.left()) == saved.leftMargin + 300)
                    inCityColumn << text->text;
            }
        // The title 4 below the top margin; the page header under the taller report header.
        EXPECT_TRUE(texts.contains("Customers by country and city@20,24")) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Deutschland@20,80")) << texts.join('|').toStdString();
        EXPECT_EQ(inCityColumn, QStringList{"City"}) << "the detail lines print no city any more";

        // And the PDF the tool bar's button writes reads the same.
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        const QString pdf = out.filePath("custrep.pdf");
        EXPECT_GT(report->SavePdf(pdf), 0);
        QProcess toText;
        toText.start("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
        if (toText.waitForFinished(20000) && toText.exitCode() == 0) {
            EXPECT_TRUE(QString::fromUtf8(toText.readAllStandardOutput()).contains("Customers by country and city"));
        }
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// The bar of `box` along the given side, as the user sees it.
QScrollBar* barOf(QWidget* box, Qt::Orientation orientation)
{
    for (QScrollBar* bar : box->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (bar->orientation() == orientation && bar->isVisible())
            return bar;
    return nullptr;
}

// Clicks the bar's trough before its far arrow, then the arrow, until it stands at its end.
void scrollToEnd(QScrollBar* bar)
{
    for (int before : {24, 3}) {
        const QPoint at = bar->orientation() == Qt::Vertical ? QPoint(bar->width() / 2, bar->height() - before)
                                                             : QPoint(bar->width() - before, bar->height() / 2);
        for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    }
}

TEST(DemoReportDesign, APageLargerThanItsFormIsReachedByTheScrollBars)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Report-Scroll-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(form && widgetOf(form));
        QWidget* window = widgetOf(form)->window();
        test::SizeMainWindowAsOnAScreen(appl, 1100, 240);
        QCoreApplication::processEvents();
        reportMenuItem(appl, "Developer", "Form Designer")->Click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->Designing()) << messages->shown.join('\n').toStdString();
        auto* inspector = window->findChild<design::PropertyInspector*>();
        ASSERT_TRUE(inspector);
        auto* page = findControl<reports::TReportPageView>(form, [](reports::TReportPageView&) { return true; });
        ASSERT_TRUE(page && page->Box());
        QWidget* box = widgetOf(page->Box());
        TReportBandView* last = page->Bands().back();
        QWidget* lastWidget = widgetOf(last);
        const auto inBox = [&](QWidget* w) { return QRect(w->mapTo(box, QPoint(0, 0)), w->size()); };
        ASSERT_GT(inBox(lastWidget).bottom(), box->height()) << "the report fits: nothing to scroll";

        // Down to the end by the vertical bar: the last band's bottom shows above the
        // horizontal bar, and a press there selects it.
        QScrollBar* down = barOf(box, Qt::Vertical);
        ASSERT_TRUE(down);
        scrollToEnd(down);
        QCoreApplication::processEvents();
        ASSERT_EQ(down->value(), down->maximum());
        QScrollBar* across = barOf(box, Qt::Horizontal);
        ASSERT_TRUE(across);
        const int visibleBottom = across->geometry().top();
        EXPECT_LE(inBox(lastWidget).bottom(), visibleBottom);
        EXPECT_GE(inBox(lastWidget).top(), 0);
        const QPoint nearBottom(20, inBox(lastWidget).bottom() - 2);
        click(test::widgetUnder(box, nearBottom), test::widgetUnder(box, nearBottom)->mapFrom(box, nearBottom));
        const TControl* hit = inspector->Inspected();
        EXPECT_TRUE(hit && (hit == last || hit->Parent() == last));

        // Right to the end: the page's right edge shows left of the vertical bar.
        scrollToEnd(across);
        QCoreApplication::processEvents();
        ASSERT_EQ(across->value(), across->maximum());
        const QRect shown = inBox(widgetOf(page));
        EXPECT_LE(shown.right(), down->geometry().left());
        EXPECT_GE(shown.right(), down->geometry().left() - 2);
        EXPECT_EQ(shown.width(), page->Settings.pageWidth);

        // A band pulled taller while scrolled keeps the bands stacked from the page's top.
        const int topOfLast = last->Top();
        TReportBandView* first = page->Bands().front();
        first->SetBounds(first->Left(), first->Top(), first->Width(), first->Height() + 30);
        EXPECT_EQ(first->Top(), 0);
        EXPECT_EQ(last->Top(), topOfLast + 30);
        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        EXPECT_FALSE(form->Designing());
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

const reports::ReportShape* savedShape(const ReportBand* band)
{
    if (band)
        for (const reports::BandElement& element : band->elements)
            if (const auto* shape = std::get_if<reports::ReportShape>(&element))
                return shape;
    return nullptr;
}

TEST(DemoReportDesign, ShapesAreSelectedMovedInsideTheirBandDeletedAndSaved)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Report-Shapes-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(form && widgetOf(form));
        QWidget* window = widgetOf(form)->window();
        test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
        QCoreApplication::processEvents();
        reportMenuItem(appl, "Developer", "Form Designer")->Click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->Designing()) << messages->shown.join('\n').toStdString();
        auto* inspector = window->findChild<design::PropertyInspector*>();
        ASSERT_TRUE(inspector);
        const auto shapeOn = [&](BandKind kind) {
            TReportBandView* band = bandOf(form, kind);
            return band ? findControl<reports::TReportShapeView>(band, [](reports::TReportShapeView&) { return true; })
                        : nullptr;
        };
        TReportBandView* pageHeader = bandOf(form, BandKind::PageHeader);
        reports::TReportShapeView* line = shapeOn(BandKind::PageHeader);
        ASSERT_TRUE(pageHeader && line);
        const QRect was(line->Left(), line->Top(), line->Width(), line->Height());
        const auto lineType = line->Shape.type;  // the view goes when the design ends

        // The page header's line pressed and dragged 30 right: selected, moved on its band.
        ASSERT_GE(pageHeader->Width(), was.right() + 30);
        drag(widgetOf(line), {100, 2}, {100 + 30, 2});
        EXPECT_EQ(inspector->Inspected(), line);
        EXPECT_EQ(QRect(line->Left(), line->Top(), line->Width(), line->Height()), was.translated(30, 0));
        // Dragged far below and right of its band: it stays on it, at its bottom right.
        drag(widgetOf(line), {100, 2}, {100 + 400, 2 + 200});
        EXPECT_EQ(line->Parent(), pageHeader);
        const QRect kept(pageHeader->Width() - was.width(), pageHeader->Height() - was.height(), was.width(),
                         was.height());
        EXPECT_EQ(QRect(line->Left(), line->Top(), line->Width(), line->Height()), kept);

        // The group footer's line pressed and deleted.
        reports::TReportShapeView* footerLine = shapeOn(BandKind::GroupFooter);
        ASSERT_TRUE(footerLine);
        click(widgetOf(footerLine), {100, 2});
        ASSERT_EQ(inspector->Inspected(), footerLine);
        reportMenuItem(appl, "Edit", "Delete element")->Click();
        EXPECT_FALSE(shapeOn(BandKind::GroupFooter));

        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        ASSERT_FALSE(form->Designing()) << messages->shown.join('\n').toStdString();
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Opened again: the line at its new place, still the same kind of line; the
        // footer's gone.
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* again = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(again);
        const reports::TReportPage* page = reports::FindReportPage(*again);
        ASSERT_TRUE(page);
        const ReportBand* header = savedBand(page->Definition, BandKind::PageHeader);
        const reports::ReportShape* saved = savedShape(header);
        ASSERT_TRUE(saved);
        EXPECT_EQ(QRect(saved->left, saved->top, saved->width, saved->height), kept);
        EXPECT_EQ(saved->type, lineType);
        EXPECT_FALSE(savedShape(savedBand(page->Definition, BandKind::GroupFooter)));
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// The items of a shape's record in their order, with their bytes, but for the tags named.
std::vector<std::pair<quint16, QByteArray>> recordItems(const QByteArray& record, std::set<quint16> leftOut)
{
    std::vector<std::pair<quint16, QByteArray>> items;
    TRes res(record);
    res.SetPosition(2);
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            const qint64 start = res.Position();
                            if (!leftOut.contains(tag))
                                items.emplace_back(tag, record.mid(start - 6, size + 6));
                            res.SetPosition(start + size);
                            return true;
                        },
                        {}});
    return items;
}

// Chooses a colour in the dialog the inspector row's "..." button opens.
void chooseColour(design::PropertyInspector& inspector, const QString& caption, QColor colour)
{
    auto* button = inspector.Grid()->findChild<QPushButton*>("edit:" + caption);
    ASSERT_TRUE(button) << caption.toStdString();
    bool answered = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) {
                dialog->setCurrentColor(colour);
                QTest::keyClick(dialog, Qt::Key_Return);
                answered = true;
            }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(answered) << caption.toStdString();
}

// The colour of a widget's pixel as it shows now.
QColor pixelAt(QWidget* widget, QPoint at)
{
    QCoreApplication::processEvents();
    return widget->grab().toImage().pixelColor(at);
}

TEST(DemoReportDesign, ShapesTakeTheirLookFromTheInspectorAndAreInsertedCopiedAndPasted)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Report-Shape-Look-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(form && widgetOf(form));
        QWidget* window = widgetOf(form)->window();
        test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
        QCoreApplication::processEvents();
        reportMenuItem(appl, "Developer", "Form Designer")->Click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->Designing()) << messages->shown.join('\n').toStdString();
        auto* inspector = window->findChild<design::PropertyInspector*>();
        ASSERT_TRUE(inspector);
        const auto shapeOn = [&](BandKind kind) {
            TReportBandView* band = bandOf(form, kind);
            return band ? findControl<reports::TReportShapeView>(band, [](reports::TReportShapeView&) { return true; })
                        : nullptr;
        };
        reports::TReportShapeView* line = shapeOn(BandKind::PageHeader);
        reports::TReportShapeView* footerLine = shapeOn(BandKind::GroupFooter);
        ASSERT_TRUE(line && footerLine);
        const QByteArray lineRecord = line->Shape.record;
        const QByteArray footerRecord = footerLine->Shape.record;

        // The page header's line three pixels wide and red: it shows so at once.
        click(widgetOf(line), {100, 2});
        ASSERT_EQ(inspector->Inspected(), line);
        EXPECT_EQ(inspector->Grid()->item(inspector->RowOf("Type"), 1)->text(), "Line Down");
        ASSERT_NO_FATAL_FAILURE(typeInto(*inspector, "Pen Width", "3"));
        ASSERT_NO_FATAL_FAILURE(chooseColour(*inspector, "Pen Color", Qt::red));
        EXPECT_EQ(pixelAt(widgetOf(line), {300, line->Height() - 2}), QColor(Qt::red));

        // Insert > Drawing on the report header: a rectangle, placed, named and filled yellow
        // in the inspector.
        TReportBandView* header = bandOf(form, BandKind::ReportHeader);
        click(widgetOf(header), {700, 5});
        ASSERT_EQ(inspector->Inspected(), header);
        reportMenuItem(appl, "Insert", "Drawing")->Click();
        auto* stamp = dynamic_cast<reports::TReportShapeView*>(header->Controls(header->ControlCount() - 1));
        ASSERT_TRUE(stamp) << messages->shown.join('\n').toStdString();
        click(widgetOf(stamp), {5, 5});
        ASSERT_EQ(inspector->Inspected(), stamp);
        for (const auto& [caption, value] :
             {std::pair{"Left", "620"}, {"Top", "5"}, {"Height", "30"}, {"Name", "Stamp"}})
            ASSERT_NO_FATAL_FAILURE(typeInto(*inspector, caption, value));
        ASSERT_NO_FATAL_FAILURE(chooseColour(*inspector, "Fill Color", Qt::yellow));
        EXPECT_EQ(QRect(stamp->Left(), stamp->Top(), stamp->Width(), stamp->Height()), QRect(620, 5, 100, 30));
        EXPECT_EQ(pixelAt(widgetOf(stamp), {50, 15}), QColor(Qt::yellow));
        // Its type chosen from the pick list: a rounded rectangle.
        auto* types = qobject_cast<QComboBox*>(inspector->Grid()->cellWidget(inspector->RowOf("Type"), 1));
        ASSERT_TRUE(types);
        test::screen::Choose(types, types->itemText(types->currentIndex() + 2));
        EXPECT_EQ(stamp->Shape.type, 2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/designer_report_shapes.png"));
        // A drawing stands on a band, not on a cell or another drawing.
        messages->shown.clear();
        const int drawn = header->ControlCount();
        reportMenuItem(appl, "Insert", "Drawing")->Click();
        EXPECT_TRUE(messages->shown.join('\n').contains("groups hold cells and drawings"));
        EXPECT_EQ(header->ControlCount(), drawn);

        // Edit > Reproduction: a copy 5 right and below. Copy, the report footer pressed, Paste.
        const int onHeader = header->ControlCount();
        reportMenuItem(appl, "Edit", "Reproduction")->Click();
        ASSERT_EQ(header->ControlCount(), onHeader + 1);
        auto* copy = dynamic_cast<reports::TReportShapeView*>(header->Controls(onHeader));
        ASSERT_TRUE(copy && copy != stamp);
        EXPECT_EQ(QRect(copy->Left(), copy->Top(), copy->Width(), copy->Height()), QRect(625, 10, 100, 30));
        click(widgetOf(stamp), {5, 5});
        reportMenuItem(appl, "Edit", "Copy")->Click();
        click(widgetOf(bandOf(form, BandKind::ReportFooter)), {700, 5});
        reportMenuItem(appl, "Edit", "Paste")->Click();
        EXPECT_TRUE(shapeOn(BandKind::ReportFooter));

        // A text still being typed (no Enter yet) when the design ends is saved with it. The
        // stamp is taken by its corner the copy does not cover.
        click(widgetOf(stamp), {2, 2});
        ASSERT_EQ(inspector->Inspected(), stamp);
        QTableWidget* grid = inspector->Grid();
        grid->setCurrentCell(inspector->RowOf("Text"), 1);
        grid->editItem(grid->item(inspector->RowOf("Text"), 1));
        QLineEdit* typing = nullptr;
        for (QLineEdit* line : grid->findChildren<QLineEdit*>())
            if (line->isVisible())
                typing = line;
        ASSERT_TRUE(typing);
        QTest::keyClicks(typing, "PAID");

        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        ASSERT_FALSE(form->Designing()) << messages->shown.join('\n').toStdString();
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Opened again: the line's pen changed and nothing else of its record; the footer's
        // line untouched byte for byte; the drawings where they were put.
        appl.Services.RunScript(kReportOpen, *appl.MainContext, nullptr);
        TDForm* again = appl.Services.FindFormByResName("CUSTREP.FM");
        ASSERT_TRUE(again);
        const reports::TReportPage* page = reports::FindReportPage(*again);
        ASSERT_TRUE(page);
        const reports::ReportDefinition& saved = page->Definition;
        const reports::ReportShape* savedLine = savedShape(savedBand(saved, BandKind::PageHeader));
        ASSERT_TRUE(savedLine);
        EXPECT_EQ(savedLine->penWidth, 3);
        EXPECT_EQ(savedLine->penColor, 0x0000FF);
        EXPECT_EQ(recordItems(savedLine->record, {5, 11}), recordItems(lineRecord, {5, 11}));
        const reports::ReportShape* savedFooterLine = savedShape(savedBand(saved, BandKind::GroupFooter));
        ASSERT_TRUE(savedFooterLine);
        EXPECT_EQ(savedFooterLine->record, footerRecord);
        std::vector<QString> onSavedHeader;
        for (const reports::BandElement& element : savedBand(saved, BandKind::ReportHeader)->elements)
            if (const auto* shape = std::get_if<reports::ReportShape>(&element)) {
                onSavedHeader.push_back(QStringLiteral("%1 %2,%3 %4x%5 type %6 fill %7")
                                            .arg(shape->name)
                                            .arg(shape->left)
                                            .arg(shape->top)
                                            .arg(shape->width)
                                            .arg(shape->height)
                                            .arg(shape->type)
                                            .arg(shape->fillColor, 0, 16));
            }
        EXPECT_EQ(onSavedHeader, (std::vector<QString>{"Stamp 620,5 100x30 type 2 fill ffff",
                                                       "Stamp_dup 625,10 100x30 type 2 fill ffff"}));
        const reports::ReportShape* savedStamp = savedShape(savedBand(saved, BandKind::ReportHeader));
        ASSERT_TRUE(savedStamp);
        EXPECT_EQ(savedStamp->text, "PAID");
        const reports::ReportShape* pasted = savedShape(savedBand(saved, BandKind::ReportFooter));
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->fillColor, 0x00FFFF);

        // Printed: the stamp's rounded yellow box at its place under the top margin, the page
        // header's line red and three wide.
        TReportWindow* report = TReportWindow::Of(again);
        ASSERT_TRUE(report);
        const std::optional<printing::Page> first = report->Document().Page(0);
        ASSERT_TRUE(first);
        const QRectF stampBox(saved.leftMargin + 620, saved.topMargin + 5, 100, 30);
        bool stampPrinted = false;
        bool redLine = false;
        for (const printing::PageItem& item : first->items) {
            if (const auto* rect = std::get_if<printing::RectItem>(&item))
                stampPrinted =
                    stampPrinted
                    || (rect->rect == stampBox && rect->fill == QColor(Qt::yellow) && rect->cornerRadius > 0);
            if (const auto* rule = std::get_if<printing::LineItem>(&item))
                redLine = redLine || (rule->color == QColor(Qt::red) && rule->width == 3);
        }
        EXPECT_TRUE(stampPrinted);
        EXPECT_TRUE(redLine);
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
