// The built-ins that move tables through files and number new rows: ExportTable and
// ImportTable (commands) and AutoNum (function). Copying a document between forms and the
// event number read from the top form belong with the forms, which call the storage
// routines behind them.

#include "platform/format/number_text.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/auto_num.h"
#include "storage/table_export.h"

#include <limits>

namespace zentra {

void RegisterOfflineBuiltins(ScriptEngine& engine)
{
    // ExportTable(table, folder, file name, filter): no foreign keys are carried.
    engine.commands().add(QStringLiteral("ExportTable"), [](CommandCall& call) {
        ExportTable(call.args.at(0), call.args.at(1), call.args.at(2), call.args.at(3), {}, call.session);
    });
    // ImportTable(table, folder, file name).
    engine.commands().add(QStringLiteral("ImportTable"), [](CommandCall& call) {
        ImportTable(call.args.at(0), call.args.at(1), call.args.at(2), call.session);
    });
    // AutoNum(table, field, increment): the increment must fit in 32 bits.
    engine.functions().add(QStringLiteral("AutoNum"), [](FunctionCall& call) {
        const qint64 increment = StrToInt64Safe(call.args.at(2), 0);
        if (increment < std::numeric_limits<qint32>::min() || increment > std::numeric_limits<qint32>::max())
            throw ERangeError();
        call.result = AutoNum(call.args.at(0), call.args.at(1), increment, call.session);
    });
}

}  // namespace zentra
