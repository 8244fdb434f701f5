// Building a form of 500 controls (labels, edits, panels) and rendering it to a QImage,
// against building the same widgets with Qt directly and rendering them. Prints the ratio
// of the two times (aim: at most 2).

#include "bench/support/ratio_reporter.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace zentra;

namespace {

constexpr int kControls = 500;
constexpr int kWidth = 1000, kHeight = 800;

// 50 panels, each holding 3 labels and 6 edits: 50 + 450 = 500 controls.
void BM_ModelBuildAndRender(benchmark::State& state)
{
    for (auto _ : state) {
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, kWidth, kHeight);
        form.DisableAlign();
        int made = 0;
        for (int p = 0; made < kControls; ++p) {
            auto* panel = new TPanel(&form);
            panel->SetParent(&form);
            panel->SetBounds((p % 5) * 200, (p / 5) * 80, 195, 78);
            ++made;
            for (int i = 0; i < 9 && made < kControls; ++i, ++made) {
                int x = (i % 3) * 64 + 2, y = (i / 3) * 25 + 2;
                if (i % 3 == 0) {
                    auto* label = new TLabel(&form);
                    label->SetParent(panel);
                    label->SetBounds(x, y, 60, 21);
                    label->SetCaption(QStringLiteral("Field %1").arg(made));
                } else {
                    auto* edit = new TEdit(&form);
                    edit->SetParent(panel);
                    edit->SetBounds(x, y, 60, 21);
                    edit->SetText(QStringLiteral("Value %1").arg(made));
                }
            }
        }
        form.EnableAlign();
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        form.PaintTo(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QtWidgetsBuildAndRender(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget form;
        form.resize(kWidth, kHeight);
        int made = 0;
        for (int p = 0; made < kControls; ++p) {
            auto* panel = new QFrame(&form);
            panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            panel->setGeometry((p % 5) * 200, (p / 5) * 80, 195, 78);
            ++made;
            for (int i = 0; i < 9 && made < kControls; ++i, ++made) {
                int x = (i % 3) * 64 + 2, y = (i / 3) * 25 + 2;
                if (i % 3 == 0) {
                    auto* label = new QLabel(QStringLiteral("Field %1").arg(made), panel);
                    label->setGeometry(x, y, 60, 21);
                } else {
                    auto* edit = new QLineEdit(QStringLiteral("Value %1").arg(made), panel);
                    edit->setGeometry(x, y, 60, 21);
                }
            }
        }
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        form.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_ModelBuildAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtWidgetsBuildAndRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunAndPrintRatio(argc, argv, "BM_ModelBuildAndRender", "BM_QtWidgetsBuildAndRender",
                                   "ratio model/qt (build + render " + std::to_string(kControls)
                                       + " controls, aim <= 2.00)");
}
