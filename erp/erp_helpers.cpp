#include "erp/erp_helpers.h"

#include "builtins/forms/form_access.h"
#include "core/command_text.h"
#include "core/config/erp_switches.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/erp_ports.h"
#include "erp/posting_schema.h"
#include "erp/posting_sql.h"
#include "erp/running_sums.h"
#include "erp/unit_migration.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/base/exception.h"
#include "platform/db/dialect_column_names.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/param_lookup.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/sql_literal.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <optional>

namespace zentra {

namespace {

constexpr int kMaxCompositionLines = 21;
// Bounds of one item's composition walk: levels from the item down, and items costed.
constexpr int kMaxCompositionDepth = 64;
constexpr qsizetype kMaxCompositionItems = 10000;

QString key(const QString& text)
{
    return QString::number(StrToInt64Safe(text, 0));
}

// The first column of the first row, empty when there is none.
QString selectValue(TZThread& session, const QString& sql)
{
    TZQuery q(&session);
    q.SQL = {sql};
    q.Activate(true);
    return q.isEmpty() ? QString() : q.field(0).asString();
}

qint64 fixed(double value)
{
    return static_cast<qint64>(RoundHalfEven(value * 10000.0));
}

QString numberText(double value)
{
    return FloatToStrApp(value, sql::ProcessFormatSettings());
}

double number(const QString& text)
{
    return StrToFloatApp(text, 0, sql::ProcessFormatSettings());
}

}  // namespace

qint64 GetIsotNearest(const QString& currency, const QString& base, TZThread& session)
{
    // The codes come from a client's request: bound, never written into the statement.
    const QString byCode = QStringLiteral("SELECT NOM FROM NOM WHERE ([CODE] = :C)");
    const QString from = key(QueryValue(&session, byCode, {currency}));
    const QString to = key(QueryValue(&session, byCode, {base}));
    const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    // Each dialect its own date literal and its own name of the date column.
    const QString date = QStringLiteral("ISAXIA.") + db::DialectColumnName(QStringLiteral("DATE"), session.SqlFlavour);
    TZQuery q(&session);
    q.SQL = {QStringLiteral("SELECT * FROM ISAXIA WHERE (AXIA = %1) AND (NOM = %2)").arg(from, to),
             QStringLiteral("AND (%1 <= %2)").arg(date, erp::posting_sql::DateLiteral(today, session.SqlFlavour)),
             QStringLiteral("ORDER BY %1").arg(date)};
    q.Activate(true);
    if (q.isEmpty())
        return 0;
    q.last();
    return fixed(q.fieldByName(QStringLiteral("ISOT")).asFloat());
}

namespace {

// A composed item's lines: the component keys (at most their first 10 characters) and
// quantities x 10000.
using CompositionLines = std::vector<std::pair<QString, qint64>>;

// One item read: a simple item's cost, or a composed item's lines.
struct ItemRead {
    QString cost;
    CompositionLines lines;
    bool composed = false;
};

ItemRead readItem(const QString& item, TZThread& session)
{
    TZQuery row(&session), lines(&session);
    row.SQL = {QStringLiteral("SELECT * FROM EIDH0 WHERE (EIDH0 = %1)").arg(item)};
    lines.SQL = {QStringLiteral("SELECT * FROM E_SYNT WHERE EIDH0 = %1").arg(item)};
    row.Activate(true);
    lines.Activate(true);
    ItemRead read;
    const bool simple = lines.isEmpty()
                        || lines.fieldByName(QStringLiteral("EIDH01")).asString()
                               == lines.fieldByName(QStringLiteral("EIDH0")).asString();
    if (simple) {
        const QString currency = row.isEmpty() ? QString() : row.fieldByName(QStringLiteral("NOM")).asString();
        if (currency.isEmpty()) {
            read.cost = lines.isEmpty() ? QString() : lines.fieldByName(QStringLiteral("COST")).asString();
            return read;
        }
        TZQuery nom(&session);
        nom.SQL = {QStringLiteral("SELECT [CODE] FROM NOM WHERE (NOM=%1)").arg(key(currency))};
        nom.Activate(true);
        const qint64 rate =
            GetIsotNearest(nom.isEmpty() ? QString() : nom.field(0).asString(), QStringLiteral("EU"), session);
        const double cost = row.fieldByName(QStringLiteral("LKOST")).asFloat();
        read.cost = numberText(RoundHalfEven(cost * double(rate)) / 10000.0);
        return read;
    }
    read.composed = true;
    for (; !lines.eof(); lines.next()) {
        if (int(read.lines.size()) == kMaxCompositionLines)
            throw ERangeError();
        read.lines.emplace_back(key(lines.fieldByName(QStringLiteral("EIDH01")).asString().left(10)),
                                fixed(lines.fieldByName(QStringLiteral("UN1")).asFloat()));
    }
    return read;
}

// A composed item being costed: its lines, the next one to add and the sum so far.
struct CostFrame {
    QString item;
    CompositionLines lines;
    size_t next = 0;
    qint64 sum = 0;
};

QString itemPath(const std::vector<CostFrame>& path, const QString& last)
{
    QStringList keys;
    for (const CostFrame& frame : path)
        keys << frame.item;
    return (keys << last).join(QStringLiteral(", "));
}

}  // namespace

// Compositions are rows any user writes, so the walk is a loop over an explicit path:
// every item is costed once per call (a component shared by many lines is read once),
// an item met again on its own path is a circle and refused, and the depth and the number
// of items are bounded.
QString CalcItemUnitCost(const QString& item, TZThread& session)
{
    const QString root = key(item);
    QHash<QString, QString> costs;
    QSet<QString> onPath;
    std::vector<CostFrame> path;
    qsizetype read = 0;
    // The item's cost when it is simple; a composed one is put on the path.
    const auto enter = [&](const QString& next) -> std::optional<QString> {
        if (++read > kMaxCompositionItems)
            throw Exception(QStringLiteral("The composition of item %1 has more than %2 items")
                                .arg(root)
                                .arg(kMaxCompositionItems));
        ItemRead item = readItem(next, session);
        if (!item.composed)
            return item.cost;
        if (int(path.size()) == kMaxCompositionDepth)
            throw Exception(QStringLiteral("The composition of item %1 is more than %2 levels deep: %3")
                                .arg(root)
                                .arg(kMaxCompositionDepth)
                                .arg(itemPath(path, next)));
        onPath.insert(next);
        path.push_back({next, std::move(item.lines)});
        return std::nullopt;
    };
    if (std::optional<QString> simple = enter(root))
        return *simple;
    for (;;) {
        CostFrame& frame = path.back();
        if (frame.next == frame.lines.size()) {
            const QString cost = numberText(double(frame.sum) / 10000.0);
            onPath.remove(frame.item);
            const QString done = frame.item;
            path.pop_back();
            if (path.empty())
                return cost;
            costs.insert(done, cost);
            continue;
        }
        const QString component = frame.lines[frame.next].first;
        if (onPath.contains(component))
            throw Exception(
                QStringLiteral("The composition of item %1 is circular: %2").arg(root, itemPath(path, component)));
        std::optional<QString> cost = costs.contains(component) ? costs.value(component) : enter(component);
        if (!cost)
            continue;  // its lines first
        costs.insert(component, *cost);
        CostFrame& adding = path.back();
        const qint64 quantity = adding.lines[adding.next].second;
        adding.sum = static_cast<qint64>(RoundHalfEven(number(*cost) * double(quantity) + double(adding.sum)));
        ++adding.next;
    }
}

QString CalcUnitCostInItemCurrency(const QString& item, TZThread& session)
{
    const QString currency =
        key(selectValue(session, QStringLiteral("SELECT NOM FROM EIDH0 WHERE (EIDH0=%1)").arg(key(item))));
    const QString code = selectValue(session, QStringLiteral("SELECT [CODE] FROM NOM WHERE (NOM=%1)").arg(currency));
    const QString base = selectValue(session, QStringLiteral("SELECT [CODE] FROM NOM WHERE ([CODE]='EU')"));
    const qint64 rate = GetIsotNearest(code, base, session);
    const qint64 cost = fixed(number(CalcItemUnitCost(item, session)));
    if (rate == 0)
        throw EDivByZero();
    return numberText(double(cost) / double(rate));
}

namespace {

constexpr int kMaxTelephones = 10;

// The owner's table name (as a quoted literal) and key value (as a number).
std::pair<QString, QString> ownerOf(TSessionTable& owner)
{
    TSTable& entry = owner.Entry();
    const QString keyName = entry.keyField ? entry.keyField->name : entry.name;
    const QString keyValue = owner.Table() ? owner.Table()->fieldByName(keyName).asString() : QString();
    return {SqlTextLiteral(entry.name), key(keyValue)};
}

}  // namespace

namespace {

// The column of the company's row in the first of the two tables that has it; none when
// neither has (or the name is no plain column name).
std::optional<QString> companyValue(TZThread& session, const QString& table, const QString& second,
                                    const QString& column, const QString& company)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(column).hasMatch())
        return std::nullopt;
    for (const QString& t : {table, second}) {
        TZQuery q(&session);
        // VADOD1 is found through VADOD's index, OV_COMPANY1 through its own.
        const QString keyColumn = t == u"OV_COMPANY1" ? t : table;
        q.SQL = {QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(column, t, keyColumn, key(company))};
        try {
            q.Activate(true);
        } catch (const std::exception&) {
            continue;  // no such table or column: the next one
        }
        if (!q.IsOpen() || !q.LastError.isEmpty())
            continue;
        return q.isEmpty() ? QString() : q.field(0).asString();
    }
    return std::nullopt;
}

}  // namespace

QString GetActiveVadod(const QString& column, TZThread& session)
{
    ProcessContext* context = ProcessContext::Instance();
    if (!context || context->HelpMode)
        return QString();
    const ErpPorts* ports = context->Find<ErpPorts>();
    const QString company = ports && ports->ActiveCompanyKey ? ports->ActiveCompanyKey() : QString();
    const TZServer* application = session.Application;
    QString value;
    if (application && application->State<ErpSwitches>().UseLocalERP)
        value = companyValue(session, QStringLiteral("VADOD"), QStringLiteral("VADOD1"), column, company)
                    .value_or(QString());
    if (application && application->State<ErpSwitches>().UseVudovud)
        if (auto v =
                companyValue(session, QStringLiteral("OV_COMPANY"), QStringLiteral("OV_COMPANY1"), column, company))
            value = *v;
    return value;
}

void SaveTelephons(TSessionTable& owner, const QString& numbers, const QString& name, TZThread& session)
{
    if (numbers.isEmpty())
        return;
    const auto [table, ownerKey] = ownerOf(owner);
    const QStringList items = numbers.split(u',');
    for (int i = 0; i < std::min<int>(kMaxTelephones, int(items.size())); ++i) {
        const QString& number = items[i];
        if (number.isEmpty())
            break;
        QString telef = selectValue(
            session, QStringLiteral("SELECT TELEF FROM TELEF WHERE TNUMBER = %1").arg(SqlTextLiteral(number)));
        if (telef.isEmpty()) {
            ExecuteSQL(QStringLiteral("INSERT INTO TELEF (TNUMBER) VALUES (%1)").arg(SqlTextLiteral(number)), &session);
            telef = selectValue(
                session, QStringLiteral("SELECT MAX(TELEF) FROM TELEF WHERE TNUMBER = %1").arg(SqlTextLiteral(number)));
        }
        const QString links = selectValue(
            session,
            QStringLiteral("SELECT COUNT(TELEF_OWNER.TELEF) AS CNT FROM TELEF_OWNER WHERE (TELEF_OWNER.TELEF = %1)"
                           " AND (TELEF_OWNER.OWNER_TABLE = %2) AND (TELEF_OWNER.OWNER_ID = %3)")
                .arg(key(telef), table, ownerKey));
        if (StrToInt64Safe(links, 0) == 0)
            ExecuteSQL(
                QStringLiteral("INSERT INTO TELEF_OWNER (TELEF, OWNER_TABLE, OWNER_ID, CNAME) VALUES (%1, %2, %3, %4)")
                    .arg(key(telef), table, ownerKey, SqlTextLiteral(name)),
                &session);
    }
}

void RemoveTelephons(TSessionTable& owner, TZThread& session)
{
    const auto [table, ownerKey] = ownerOf(owner);
    ExecuteSQL(
        QStringLiteral("DELETE FROM TELEF_OWNER WHERE (OWNER_TABLE = %1) AND (OWNER_ID = %2)").arg(table, ownerKey),
        &session);
}

void RegisterErpHelpers(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    erp::RegisterRunningSums(engine);
    // Takes the place of the command's bare unit copy wherever the ERP runs.
    engine.commands().add(QStringLiteral("fixabc"), Takes(), [](CommandCall& c) {
        if (!c.session)
            throw EScriptError(QStringLiteral("fixabc needs a session"));
        erp::FixAbc(*c.session);
    });
    // Both do nothing unless the handle names a working copy of a schema table.
    engine.commands().add(QStringLiteral("SaveTelephons"), Takes(Handle, Text, Text), [](CommandCall& c) {
        if (auto owner = storage_handles::Find<TSessionTable>(c.args.at(0)); owner && c.session)
            SaveTelephons(*owner, c.args.at(1), c.args.at(2), *c.session);
    });
    engine.commands().add(QStringLiteral("RemoveTelephons"), Takes(Handle), [](CommandCall& c) {
        if (auto owner = storage_handles::Find<TSessionTable>(c.args.at(0)); owner && c.session)
            RemoveTelephons(*owner, *c.session);
    });
    engine.functions().add(
        QStringLiteral("GetIsotNearest"), Takes(Text, Text).Optional({Date}).Returns(Number), [](FunctionCall& c) {
            if (!c.session)
                throw EScriptError(QStringLiteral("GetIsotNearest needs a session"));
            SetNumberResult(c, double(GetIsotNearest(c.args.at(0), c.args.at(1), *c.session)) / 10000.0);
        });
    engine.libRoutines().add(QStringLiteral("calcUNCOST"), Takes(Text).Optional({Date}).Returns(Number),
                             [](FunctionCall& c) {
                                 if (!c.session)
                                     throw EScriptError(QStringLiteral("calcUNCOST needs a session"));
                                 c.result = CalcUnitCostInItemCurrency(c.args.at(0), *c.session);
                             });
    engine.libRoutines().add(QStringLiteral("GetActiveVadod"), Takes(Text).Returns(Text),
                             [](FunctionCall& c) { c.result = GetActiveVadod(c.args.at(0), CallSession(c)); });
    // The item form's price in another currency: the price field S1 of its group EIDH0
    // through the reference rate of "Κ24" to "EU" (as the item form keeps its prices).
    engine.libRoutines().add(QStringLiteral("GetUnitLast"), Takes(Text).Returns(Number), [](FunctionCall& c) {
        c.result.clear();
        TDForm* top = TopRunForm();
        if (!top || !top->FindFieldEdit(QStringLiteral("NOM")))
            return;
        TZThread* session = &CallSession(c);
        const double reference =
            std::round(double(GetIsotNearest(QStringLiteral("Κ24"), QStringLiteral("EU"), *session)) / 10000.0);
        const double scaled = std::round(reference * 0.29312);
        if (reference == 0 || scaled == 0) {
            c.result = QStringLiteral("0");
            return;
        }
        TDataPanel* prices = top->FindDataGroup(QStringLiteral("EIDH0"));
        TEdit1* priceField = prices ? prices->FindFieldEdit(QStringLiteral("S1")) : nullptr;
        const double price = priceField ? StrToFloatApp(priceField->ShownValue(), 0, c.engine.format()) : 0;
        const double rate = double(GetIsotNearest(c.args.at(0), QStringLiteral("EU"), *session)) / 10000.0;
        c.result = FloatToStrApp(std::round(rate * (std::round(price * 10000) / scaled)) / 10000, c.engine.format());
    });
    // A value comes back unchanged; for an empty one, the next number (AUTONUM) of the
    // event type the top form shows, empty when it shows none.
    engine.libRoutines().add(
        QStringLiteral("T_EVENTAuto"), Takes().Optional({Text}).Returns(Text), [](FunctionCall& c) {
            c.result = c.args.at(0);
            if (!c.result.isEmpty())
                return;
            TDForm* top = TopRunForm();
            TEdit1* type = top ? top->FindFieldEdit(QStringLiteral("T_EVENT")) : nullptr;
            if (!type)
                return;
            const QString shown = type->Source().GetFieldText();
            if (!shown.isEmpty())
                c.result = LookUpId(QStringLiteral("T_EVENT"), shown, QStringLiteral("AUTONUM"), &CallSession(c));
        });
}

}  // namespace zentra
