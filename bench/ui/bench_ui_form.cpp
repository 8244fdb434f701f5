// Building a form of 500 controls (labels, edits, panels) with the Qt widgets that show
// them and rendering it to a QImage, against building the same widgets with Qt directly
// and rendering them. Prints the ratio of the two times (aim: at most 2) when both sides
// built as many widgets with the same edit texts.

#include "bench/support/ratio_reporter.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

using namespace zentra;

namespace {

constexpr int kControls = 500;
constexpr int kWidth = 1000, kHeight = 800;

// 50 panels, each holding 3 labels and 6 edits: 50 + 450 = 500 controls, shown: each gets
// the Qt widget that shows it (the model runs in interactive mode).
void buildModelForm(TForm& form)
{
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
    form.SetVisible(true);  // the window and the widgets of its controls
}

// The same 500 widgets built with Qt directly, shown.
void buildQtForm(QWidget& form)
{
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
    form.show();
}

QWidget* windowOf(TForm& form)
{
    return form.Peer() ? form.Peer()->Widget() : nullptr;
}

void render(QWidget& window)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_ModelBuildAndRender(benchmark::State& state)
{
    for (auto _ : state) {
        TForm form(nullptr);
        buildModelForm(form);
        QWidget* window = windowOf(form);
        if (!window) {
            state.SkipWithError("the form has no window");
            break;
        }
        render(*window);
    }
}

void BM_QtWidgetsBuildAndRender(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget form;
        buildQtForm(form);
        render(form);
    }
}

BENCHMARK(BM_ModelBuildAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtWidgetsBuildAndRender)->Unit(benchmark::kMillisecond);

// What a side built: its widgets, those shown, and the texts of its edits.
struct Built {
    qsizetype widgets = 0;
    qsizetype shown = 0;
    QStringList edits;
    bool operator==(const Built&) const = default;
};

Built builtUnder(const QWidget& window)
{
    Built built;
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    built.widgets = widgets.size();
    built.shown = std::count_if(widgets.begin(), widgets.end(), [](const QWidget* w) { return w->isVisible(); });
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>())
        built.edits << edit->text();
    built.edits.sort();
    return built;
}

// Whether both sides build the same widgets; says why not when they do not.
bool sameWidgets()
{
    TForm model(nullptr);
    buildModelForm(model);
    QWidget qt;
    buildQtForm(qt);
    const Built modelBuilt = windowOf(model) ? builtUnder(*windowOf(model)) : Built{};
    const Built qtBuilt = builtUnder(qt);
    if (modelBuilt == qtBuilt)
        return true;
    std::printf("the model built %lld widgets (%lld shown, %lld edits) where Qt built %lld (%lld shown, %lld edits): "
                "not compared\n",
                static_cast<long long>(modelBuilt.widgets), static_cast<long long>(modelBuilt.shown),
                static_cast<long long>(modelBuilt.edits.size()), static_cast<long long>(qtBuilt.widgets),
                static_cast<long long>(qtBuilt.shown), static_cast<long long>(qtBuilt.edits.size()));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::SetInteractive(true);
    return bench::RunAndPrintRatio(
        argc, argv, "BM_ModelBuildAndRender", "BM_QtWidgetsBuildAndRender",
        "ratio model/qt (build + render " + std::to_string(kControls) + " controls, aim <= 2.00)", sameWidgets());
}
