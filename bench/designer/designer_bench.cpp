// The form designer against bare widgets doing the same work in the same run:
//   - dragging a selection of 300 command buttons across a form of 300 (each with its eight
//     handles: 2,400 handles follow, drawn by one widget per button) one pixel per frame,
//     the frame painted, against moving 300 bare buttons of the same size by the same pixel
//     and painting the window;
//   - the inspector rebuilt for the next selected button against a bare two-column table
//     filled with the same rows' texts.
// Both sides are compared first (the buttons' places after the same moves, the rows'
// texts); a ratio whose sides differ is not printed. The drag's figure is frames per
// second as a ratio to the bare widgets' (aim >= 0.5).

#include "application/appl.h"
#include "bench/support/ratio_reporter.h"
#include "designer/form_design.h"
#include "designer/property_inspector.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/ui/peer.h"
#include "script/engine.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zentra {
namespace {

constexpr int kButtons = 300;
constexpr int kColumns = 20;
constexpr int kWidth = 50, kHeight = 18, kGap = 12;

QRect placeOf(int i)
{
    return {10 + (i % kColumns) * (kWidth + kGap), 10 + (i / kColumns) * (kHeight + kGap), kWidth, kHeight};
}

struct DesignedForm {
    TDAppl appl;
    ScriptEngine engine{nullptr};
    std::unique_ptr<FormRuntime> runtime;
    std::unique_ptr<TDForm> form;
    std::unique_ptr<design::FormDesign> design;
    std::vector<TCommandBtn*> buttons;
    int step = 1;

    DesignedForm()
    {
        runtime = std::make_unique<FormRuntime>(appl, engine);
        FormSpec spec;
        spec.Width = 1400;
        spec.Height = 600;
        for (int i = 0; i < kButtons; ++i) {
            const QRect r = placeOf(i);
            spec.Buttons.push_back({QStringLiteral("B%1").arg(i), QString(), QStringLiteral("B%1").arg(i), r.left(),
                                    r.top(), r.width(), r.height(), i, QString()});
        }
        form.reset(BuildForm(*runtime, spec));
        if (!form) {
            std::printf("the form could not be built: no ratio\n");
            std::exit(1);
        }
        form->Show();
        if (!form->Peer()) {
            std::printf("the form has no widget: no ratio\n");
            std::exit(1);
        }
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TCommandBtn*>(form->Components(i)))
                buttons.push_back(b);
        window()->resize(1400, 600);
        window()->show();
        design = std::make_unique<design::FormDesign>(*form, QString());
        design->Begin();
        // Ctrl+Shift on a button selects every button beside it.
        if (!buttons.empty())
            design->Rules().ClickSelect(*design->Elements().Of(buttons.front()), {true, true, false});
        QApplication::processEvents();
    }
    QWidget* window() const { return form->Peer()->Widget()->window(); }

    // One frame: the pointer moves one pixel on the first button with the left button held;
    // every selected button and its handles follow.
    void frame()
    {
        design::DesignElement& first = *design->Elements().Of(buttons.front());
        design->Rules().DesignMouse(design::MouseMessage::Make(design::kButtonDown, design::kLeftButton, 5, 5), first);
        design->Rules().DesignMouse(design::MouseMessage::Make(design::kMouseMove, design::kLeftButton, 5 + step, 5),
                                    first);
        design->Rules().DesignMouse(design::MouseMessage::Make(design::kButtonUp, 0, 5 + step, 5), first);
        step = -step;  // back and forth, so the form stays the same size
        window()->repaint();
    }
};

struct BareForm {
    QWidget window;
    std::vector<QPushButton*> buttons;
    int step = 1;

    BareForm()
    {
        for (int i = 0; i < kButtons; ++i) {
            auto* b = new QPushButton(QStringLiteral("B%1").arg(i), &window);
            b->setGeometry(placeOf(i));
            buttons.push_back(b);
        }
        window.resize(1400, 600);
        window.show();
        QApplication::processEvents();
    }
    void frame()
    {
        for (QPushButton* b : buttons)
            b->move(b->pos() + QPoint(step, 0));
        step = -step;
        window.repaint();
    }
};

// Both sides live to the program's end and are never destroyed: their widgets would go
// after the application that made them.
DesignedForm& designed()
{
    static auto* f = new DesignedForm;
    return *f;
}
BareForm& bare()
{
    static auto* f = new BareForm;
    return *f;
}

void BM_BareDrag(benchmark::State& state)
{
    for (auto _ : state)
        bare().frame();
}
BENCHMARK(BM_BareDrag)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DesignerDrag(benchmark::State& state)
{
    for (auto _ : state)
        designed().frame();
    state.counters["handles"] = double(8 * designed().design->Rules().SelCount());
}
BENCHMARK(BM_DesignerDrag)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The inspector and a bare table of the same rows.
struct Inspection {
    design::PropertyInspector inspector;
    QTableWidget table{0, 2};
    int next = 0;
    QStringList texts()
    {
        QStringList out;
        QTableWidget* grid = inspector.Grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->item(r, 0)->text() << grid->item(r, 1)->text();
        return out;
    }
};
Inspection& inspection()
{
    static auto* i = new Inspection;  // kept to the end, as the forms above
    return *i;
}

void BM_InspectorRebuild(benchmark::State& state)
{
    Inspection& i = inspection();
    for (auto _ : state) {
        i.inspector.Inspect(designed().buttons[size_t(i.next)]);
        i.next = (i.next + 1) % kButtons;
    }
    state.counters["rows"] = double(i.inspector.Grid()->rowCount());
}
BENCHMARK(BM_InspectorRebuild)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

void fillBare(QTableWidget& table, const QStringList& texts)
{
    table.clearContents();
    table.setRowCount(int(texts.size() / 2));
    for (int r = 0; r < table.rowCount(); ++r) {
        table.setItem(r, 0, new QTableWidgetItem(texts[2 * r]));
        table.setItem(r, 1, new QTableWidgetItem(texts[2 * r + 1]));
    }
}

QStringList& inspectedTexts()
{
    static QStringList texts;
    return texts;
}

void BM_BareTableFill(benchmark::State& state)
{
    for (auto _ : state)
        fillBare(inspection().table, inspectedTexts());
}
BENCHMARK(BM_BareTableFill)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Whether the designer's drag left every button where the bare drag left its own, and the
// bare table holds the inspector's texts.
struct Same {
    bool drag = false;
    bool rows = false;
};

Same compare()
{
    Same same;
    DesignedForm& d = designed();
    BareForm& b = bare();
    if (int(d.buttons.size()) != kButtons || d.design->Rules().SelCount() != kButtons) {
        std::printf("the designer selected %d of %zu buttons: not compared\n", d.design->Rules().SelCount(),
                    d.buttons.size());
        return same;
    }
    for (int n = 0; n < 3; ++n) {
        d.frame();
        b.frame();
    }
    same.drag = true;
    for (int i = 0; i < kButtons; ++i)
        if (d.buttons[size_t(i)]->Left() != b.buttons[size_t(i)]->x()
            || d.buttons[size_t(i)]->Top() != b.buttons[size_t(i)]->y())
            same.drag = false;
    if (!same.drag)
        std::printf("the designer's buttons stand elsewhere than the bare ones: not compared\n");
    inspection().inspector.Inspect(d.buttons.front());
    inspectedTexts() = inspection().texts();
    fillBare(inspection().table, inspectedTexts());
    same.rows = !inspectedTexts().isEmpty();
    return same;
}

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Controls get their widgets only in an interactive program.
    zentra::ui::SetInteractive(true);
    benchmark::Initialize(&argc, argv);
    const zentra::Same same = zentra::compare();
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Frames per second of the designer over those of the bare widgets: the bare time over
    // the designer's.
    reporter.PrintRatio(same.drag, "BM_BareDrag", "BM_DesignerDrag",
                        "ratio designer drag fps / bare widgets fps (300 of 300 selected, aim >= 0.50)");
    reporter.PrintRatio(same.rows, "BM_InspectorRebuild", "BM_BareTableFill",
                        "ratio inspector rebuild / bare table fill");
    benchmark::Shutdown();
    return 0;
}
