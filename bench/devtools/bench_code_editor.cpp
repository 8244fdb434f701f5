// The code editor on a 20,000-line script against a bare QPlainTextEdit with the same
// text: opening it and painting its first page, and one keystroke typed into its middle
// with the repaint that follows. Prints both ratios (aim: at most 3) when both editors
// ended with the same text.

#include "bench/support/ratio_reporter.h"
#include "devtools/code_editor.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zentra;

namespace {

constexpr int kLines = 20000;
constexpr int kWidth = 900, kHeight = 700;

// A script of procedures with blocks, strings, numbers and comments, repeated.
const QString& scriptText()
{
    static const QString text = [] {
        QStringList lines;
        for (int i = 0; lines.size() < kLines; ++i) {
            lines << QStringLiteral("proc Work%1(a, b)").arg(i) << QStringLiteral("  { the %1th block }").arg(i)
                  << QStringLiteral("  total = a * %1 + b // running").arg(i) << QStringLiteral("  if total > 100 then")
                  << QStringLiteral("    call message(\"big\", total)") << QStringLiteral("  endif")
                  << QStringLiteral("  for k = 1 to 10") << QStringLiteral("    total = total + k")
                  << QStringLiteral("  next") << QStringLiteral("end");
        }
        lines.resize(kLines);
        return lines.join(u'\n');
    }();
    return text;
}

void paint(QPlainTextEdit& editor)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    editor.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

template <class Editor>
void openAndPaint(benchmark::State& state)
{
    for (auto _ : state) {
        Editor editor;
        editor.resize(kWidth, kHeight);
        editor.setPlainText(scriptText());
        paint(editor);
    }
}

// Typing into the middle: a character inserted at line 10,000 and the view repainted.
template <class Editor>
void keystroke(benchmark::State& state)
{
    Editor editor;
    editor.resize(kWidth, kHeight);
    editor.setPlainText(scriptText());
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(kLines / 2 + 2)));
    editor.centerCursor();
    paint(editor);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&editor, &press);
        paint(editor);
    }
    state.counters["chars"] = static_cast<double>(editor.document()->characterCount());
}

void BM_CodeEditorOpen(benchmark::State& state)
{
    openAndPaint<CodeEditor>(state);
}
void BM_BareEditorOpen(benchmark::State& state)
{
    openAndPaint<QPlainTextEdit>(state);
}
void BM_CodeEditorKeystroke(benchmark::State& state)
{
    keystroke<CodeEditor>(state);
}
void BM_BareEditorKeystroke(benchmark::State& state)
{
    keystroke<QPlainTextEdit>(state);
}

BENCHMARK(BM_CodeEditorOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEditorOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeEditorKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_BareEditorKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Both editors typed the same: the same text after the same keys.
bool sameWork()
{
    QPlainTextEdit bare;
    CodeEditor code;
    for (QPlainTextEdit* e : {&bare, static_cast<QPlainTextEdit*>(&code)}) {
        e->setPlainText(scriptText());
        e->setTextCursor(QTextCursor(e->document()->findBlockByNumber(kLines / 2 + 2)));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(e, &press);
    }
    return bare.toPlainText() == code.toPlainText() && bare.blockCount() == kLines;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (sameWork()) {
        const auto ratio = [&](const char* a, const char* b) { return reporter.times[a] / reporter.times[b]; };
        std::printf("open and first paint vs bare editor (aim <= 3): %.2f\n",
                    ratio("BM_CodeEditorOpen", "BM_BareEditorOpen"));
        std::printf("keystroke in the middle vs bare editor (aim <= 3): %.2f\n",
                    ratio("BM_CodeEditorKeystroke", "BM_BareEditorKeystroke"));
    }
    benchmark::Shutdown();
    return 0;
}
