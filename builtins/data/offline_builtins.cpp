// The built-ins that move tables through files and number new rows: ExportTable and
// ImportTable (commands) and AutoNum (function). Copying a document between forms and the
// event number read from the top form belong with the forms, which call the storage
// routines behind them.

#include "script/builtin_args.h"
#include "script/engine.h"
#include "storage/query/auto_num.h"
#include "storage/tables/table_export.h"

#include <algorithm>
#include <utility>

namespace zentra {

void RegisterOfflineBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // The script commands take the export file whole: ExportTable(table, file, filter,
    // option) and ImportTable(file, table, option); no foreign keys are carried and the
    // option is not read. The operations take the file as a folder (with its separator)
    // and a name.
    const auto splitFile = [](const QString& file) {
        const qsizetype cut = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\')) + 1;
        return std::pair{file.left(cut), file.mid(cut)};
    };
    engine.commands().add(QStringLiteral("ExportTable"), Takes(Text, Text).Optional({Text, Text}),
                          [splitFile](CommandCall& call) {
                              const auto [folder, name] = splitFile(call.args.at(1));
                              ExportTable(call.args.at(0), folder, name, call.args.at(2), {}, call.session);
                          });
    engine.commands().add(QStringLiteral("ImportTable"), Takes(Text, Text).Optional({Text}),
                          [splitFile](CommandCall& call) {
                              const auto [folder, name] = splitFile(call.args.at(0));
                              ImportTable(call.args.at(1), folder, name, call.session);
                          });
    // AutoNum(table, field, increment): the increment must fit in 32 bits.
    engine.functions().add(QStringLiteral("AutoNum"), Takes(Text, Text).Optional({Whole}).Returns(Whole),
                           [](FunctionCall& call) {
                               const qint32 increment = IntArg(call.args.at(2), 0);
                               call.result = AutoNum(call.args.at(0), call.args.at(1), increment, call.session);
                           });
}

}  // namespace zentra
