// The built-ins that move tables through files and number new rows: ExportTable and
// ImportTable (commands) and AutoNum (function). Copying a document between forms and the
// event number read from the top form belong with the forms, which call the storage
// routines behind them.

#include "script/builtin_args.h"
#include "script/engine.h"
#include "storage/auto_num.h"
#include "storage/table_export.h"

namespace zentra {

void RegisterOfflineBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // ExportTable(table, folder, file name, filter): no foreign keys are carried.
    engine.commands().add(
        QStringLiteral("ExportTable"), Takes(Text, Text, Text).Optional({Text}), [](CommandCall& call) {
            ExportTable(call.args.at(0), call.args.at(1), call.args.at(2), call.args.at(3), {}, call.session);
        });
    // ImportTable(table, folder, file name).
    engine.commands().add(QStringLiteral("ImportTable"), Takes(Text, Text, Text), [](CommandCall& call) {
        ImportTable(call.args.at(0), call.args.at(1), call.args.at(2), call.session);
    });
    // AutoNum(table, field, increment): the increment must fit in 32 bits.
    engine.functions().add(QStringLiteral("AutoNum"), Takes(Text, Text, Whole).Returns(Whole), [](FunctionCall& call) {
        const qint32 increment = IntArg(call.args.at(2), 0);
        call.result = AutoNum(call.args.at(0), call.args.at(1), increment, call.session);
    });
}

}  // namespace zentra
