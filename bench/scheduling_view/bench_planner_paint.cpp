// One repaint of a full planner (20 resource groups over 7 days, 5 items a row, the shift
// axis and its break) against a bare QGraphicsScene holding the same number of rectangles
// with their captions, both drawn by a QGraphicsView of the same size into an image.
// Prints the ratio of the two times (aim: at most 3).

#include "bench/support/ratio_reporter.h"
#include "platform/format/marked_number.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_widget.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

using namespace zentra;

namespace {

constexpr int kGroups = 20, kDays = 7, kItemsPerRow = 5;
constexpr int kWidth = 1400, kHeight = 900;

// The schedule the server would send: two shifts, one level of one position with its
// groups, each day of each group holding five items of an hour.
QStringList scheduleReply()
{
    QStringList reply{"1",
                      "2",
                      "1",
                      "06:00",
                      "14:00",
                      "1",
                      "10:00",
                      MarkedNumberText(30),
                      "2",
                      "14:00",
                      "22:00",
                      "0",
                      "",
                      MarkedNumberText(0),
                      "1",
                      "4",
                      QString::number(kGroups)};
    for (int g = 0; g < kGroups; ++g) {
        reply += {"0", QStringLiteral("Machine %1").arg(g + 1), QString::number(100 + g), "4",
                  "0", QString::number(kDays * kItemsPerRow)};
        for (int d = 0; d < kDays; ++d)
            for (int i = 0; i < kItemsPerRow; ++i) {
                const QString date = QStringLiteral("%1/12/2026").arg(14 + d);
                reply += {QString(),
                          date,
                          QStringLiteral("Step %1").arg(i),
                          QString::number(g * 1000 + d * 10 + i),
                          "1",
                          date,
                          QStringLiteral("%1:00").arg(6 + 3 * i),
                          QStringLiteral("%1:00").arg(7 + 3 * i),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          MarkedNumberText(40),
                          MarkedNumberText(0),
                          "0",
                          "0",
                          "0",
                          "WORKING",
                          MarkedNumberText(1.0 / 24),
                          MarkedNumberText(0)};
            }
    }
    reply += "0";
    return reply;
}

int plannerItems(const QGraphicsView& view)
{
    return int(view.scene()->items().size());
}

void render(QGraphicsView& view)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.render(&painter);
    benchmark::DoNotOptimize(image.constBits());
}

struct Planner {
    TForm form{nullptr};
    TSchedulerFrame* frame = nullptr;
    PlannerView* view = nullptr;
    Planner()
    {
        form.SetBounds(0, 0, kWidth, kHeight);
        frame = new TSchedulerFrame(&form);
        frame->SetParent(&form);
        frame->SetAlign(alClient);
        const QStringList reply = scheduleReply();
        frame->Send = [reply](const QStringList&) { return reply; };
        frame->Lookup = [](const QString&, const QStringList&) { return QStringLiteral("Works"); };
        frame->SetScheduler(QStringLiteral("MODE=ACTIV_SCHED;POSID=4;DAYS=7"));
        form.SetVisible(true);
        frame->SetPickedDate(46370);  // 14 December 2026
        frame->RefreshView();
        if (auto* widget = frame->Peer() ? dynamic_cast<SchedulerWidget*>(frame->Peer()->Widget()) : nullptr)
            view = widget->Planner();
    }
};

// The same number of scene items: rectangles with a caption, on a bare scene.
struct BareScene {
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    explicit BareScene(int items)
    {
        view.resize(kWidth, kHeight);
        // Rectangles, each with a caption while items are left: as many scene items in all.
        for (int made = 0, i = 0; made < items; ++i) {
            auto* rect =
                scene.addRect(102 + (i % 40) * 30, 30 + (i / 40) * 36, 28, 30, QPen(Qt::darkGray), QColor(155, 0, 0));
            if (++made < items) {
                (new QGraphicsSimpleTextItem(QStringLiteral("Step"), rect))->setPos(rect->rect().topLeft());
                ++made;
            }
        }
        view.show();
    }
};

void BM_PlannerRepaint(benchmark::State& state)
{
    Planner planner;
    if (!planner.view) {
        state.SkipWithError("the planner has no view");
        return;
    }
    for (auto _ : state)
        render(*planner.view);
    state.counters["items"] = plannerItems(*planner.view);
}

void BM_BareSceneRepaint(benchmark::State& state)
{
    Planner planner;  // only for its item count
    BareScene bare(planner.view ? plannerItems(*planner.view) : 0);
    for (auto _ : state)
        render(bare.view);
    state.counters["items"] = plannerItems(bare.view);
}

BENCHMARK(BM_PlannerRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSceneRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::SetInteractive(true);
    return bench::RunAndPrintRatio(
        argc, argv, "BM_PlannerRepaint", "BM_BareSceneRepaint",
        "ratio planner/bare scene (one repaint of " + std::to_string(kGroups * kDays) + " rows, aim <= 3.00)", true);
}
