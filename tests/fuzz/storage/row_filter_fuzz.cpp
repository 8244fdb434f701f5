// Row filters of file imports are texts a script passes: any text either parses or is
// refused with EDatabaseError, and a filter that parses is a logical condition: its
// negation, "NOT (text)", selects exactly the other rows.

#include "platform/db/db_error.h"
#include "storage/tables/flat_row_filter.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace zentra;

// Texts, a number column with an empty row, a float and a date.
TZFlatTable& table()
{
    static TZFlatTable* t = [] {
        auto* made = new TZFlatTable;
        made->addFieldDef("CODE", db::FieldType::String, 10);
        made->addFieldDef("FLAG", db::FieldType::String, 1);
        made->addFieldDef("N", db::FieldType::Integer);
        made->addFieldDef("F", db::FieldType::Float);
        made->open();
        const char* rows[][4] = {
            {"a", "1", "5", "0.5"}, {"B", "0", "10", ""}, {"", "", "", "-3"}, {"it's", "1", "-2", "1000"}};
        for (const auto& row : rows) {
            made->append();
            const char* names[] = {"CODE", "FLAG", "N", "F"};
            for (int i = 0; i < 4; ++i)
                if (*row[i])
                    made->fieldByName(names[i]).setAsString(row[i]);
            made->post();
        }
        return made;
    }();
    return *t;
}

std::optional<std::vector<bool>> selection(const QString& expression)
{
    std::unique_ptr<TFlatRowFilter> filter;
    try {
        filter = std::make_unique<TFlatRowFilter>(expression, table());
    } catch (const db::EDatabaseError&) {
        return std::nullopt;
    }
    std::vector<bool> rows;
    for (table().first(); !table().eof(); table().next())
        rows.push_back(filter->Matches());
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString expression = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto rows = selection(expression);
    if (!rows)
        return 0;
    const auto others = selection(QStringLiteral("NOT (") + expression + u')');
    if (!others)
        return 0;  // the wrapping itself went past the nesting limit
    for (size_t i = 0; i < rows->size(); ++i)
        if ((*rows)[i] == (*others)[i])
            __builtin_trap();
    return 0;
}
