// The coordinator's diagram of an agent of 500 blocks (jobs in three lanes, conditions,
// loops and code between them), against plain work in the same run:
//   - measured: the layout of the read blocks, its items put on a new scene and the scene
//     rendered into an image;
//   - baseline: as many plain rectangle and line items (one per shape and per line) put on
//     a bare QGraphicsScene and rendered into an image of the same size.
// The code is read once before; its reading is the script compiler's work, not the
// diagram's.

#include "bench/support/ratio_reporter.h"
#include "script/engine.h"
#include "workflow/coordinator/block_model.h"
#include "workflow/coordinator/diagram_items.h"
#include "workflow/coordinator/layout.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace coordinator;

// An action code of `blocks` blocks or a few more.
QStringList agentCode(int blocks)
{
    QStringList code{"start_action"};
    const char* users[] = {"admin", "anna", "maria"};
    int made = 1;
    for (int n = 0; made < blocks - 1; ++n) {
        code << QStringLiteral("if amount > %1 then").arg(n) << QStringLiteral("   x = %1").arg(n)
             << QStringLiteral("   callwait bpm_assign_job ( \"Job %1\", \"%2\" , \"Desk\" , 0 , x )")
                    .arg(n)
                    .arg(QString::fromLatin1(users[n % 3]))
             << QStringLiteral("else") << QStringLiteral("   for i = 1 to %1").arg(n) << QStringLiteral("      y = i")
             << QStringLiteral("   next") << QStringLiteral("endif")
             << QStringLiteral("callwait bpm_event ( \"Paid %1\", x )").arg(n);
        made += 9;
    }
    code << "end_action";
    return code;
}

struct Fixture {
    zentra::ScriptEngine engine;
    TCoord coord;
    DiagramLayout layout;
    QSize imageSize;

    Fixture()
    {
        coord = ParseActionCode(engine, agentCode(500));
        layout = LayOut(coord);
        QGraphicsScene scene;
        DrawLayout(scene, layout);
        imageSize = scene.itemsBoundingRect().size().toSize() / 4;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void render(QGraphicsScene& scene, QImage& image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter);
}

void BM_CoordinatorLayOutAndDraw(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage image(f.imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const DiagramLayout layout = LayOut(f.coord);
        QGraphicsScene scene;
        DrawLayout(scene, layout);
        render(scene, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CoordinatorLayOutAndDraw)->Unit(benchmark::kMillisecond);

void BM_BareSceneItems(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage image(f.imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QGraphicsScene scene;
        for (const ShapeSpec& shape : f.layout.shapes)
            scene.addRect(shape.rect);
        for (const LineSpec& line : f.layout.lines)
            scene.addLine(
                QLineF(ConnectionPoint(f.layout.shapes[static_cast<std::size_t>(line.fromShape)], line.fromPoint),
                       ConnectionPoint(f.layout.shapes[static_cast<std::size_t>(line.toShape)], line.toPoint)));
        render(scene, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BareSceneItems)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture& f = fixture();
    std::printf("blocks: %d, shapes: %zu, lines: %zu\n", f.coord.CodeBlockCount(), f.layout.shapes.size(),
                f.layout.lines.size());
    return zentra::bench::RunAndPrintRatio(
        argc, argv, "BM_CoordinatorLayOutAndDraw", "BM_BareSceneItems",
        "coordinator layout and drawing of 500 blocks / bare scene items (aim <= 3)");
}
