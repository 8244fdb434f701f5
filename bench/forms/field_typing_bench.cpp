// Typing 1,000 numbers into a form of 50 float fields through the component model: each
// value is typed into the field's editor, checked and formatted by the field's binding in
// Greek format settings (decimal comma, thousands full stop), and shown again grouped. The
// fields stand on a shown form, so each editor is a Qt widget.
// The baseline does the same with bare Qt in the same run: 50 QLineEdits, the number read
// and written by a Greek QLocale. The figure is the fields' time over the baseline's.

#include "bench/support/ratio_reporter.h"
#include "forms/edit_field.h"
#include "forms/field_format.h"
#include "platform/format/format_settings.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace zentra;

namespace {

constexpr int kFields = 50;
constexpr int kValues = 1'000;

QString typed(int i)
{
    return QString::number(1000 + i * 7) + u',' + QString::number(i % 10);
}

void BM_QtLineEdits(benchmark::State& state)
{
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    std::vector<std::unique_ptr<QLineEdit>> edits;
    for (int i = 0; i < kFields; ++i)
        edits.push_back(std::make_unique<QLineEdit>());
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            QLineEdit& edit = *edits[size_t(i % kFields)];
            edit.setText(typed(i));
            bool ok = false;
            const double value = greek.toDouble(edit.text(), &ok);
            if (!ok)
                state.SkipWithError("Qt did not read the number");
            edit.setText(greek.toString(value, 'f', 2));
        }
    }
}
BENCHMARK(BM_QtLineEdits)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FormFields(benchmark::State& state)
{
    // A shown form, so that every field's editor has its Qt widget as the baseline's edits do.
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 10 + kFields * 24);
    form.SetVisible(true);
    std::vector<TEdit1*> fields;
    for (int i = 0; i < kFields; ++i) {
        auto* field = new TEdit1(&form);
        field->SetParent(&form);
        field->SetBounds(100, 10 + i * 24, 120, 21);
        field->Source().FieldType = field_type::Float;
        field->Source().Decimals = 2;
        field->FinishLoading();
        field->SetEditorVisible(true);
        fields.push_back(field);
    }
    if (!fields.front()->Editor() || !fields.front()->Editor()->HandleAllocated())
        state.SkipWithError("the fields' editors have no widgets");
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            TEdit1& field = *fields[size_t(i % kFields)];
            field.Editor()->SetText(typed(i));
            if (!field.Source().AcceptEdit())
                state.SkipWithError("the field refused the number");
            field.Source().ShowValue();
        }
    }
}
BENCHMARK(BM_FormFields)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::SetInteractive(true);  // controls get their Qt widgets, as in the running program
    FormatSettings greek = FormatSettings::invariant();
    greek.decimalSeparator = u',';
    greek.thousandSeparator = u'.';
    SetAppFormatSettings(greek);
    return bench::RunAndPrintRatio(argc, argv, "BM_FormFields", "BM_QtLineEdits",
                                   "typing 1,000 numbers into 50 fields, over bare Qt");
}
