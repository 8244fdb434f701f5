/*
 * Works out the next code of a numbered series by reading the greatest stored code that fits a
 * mask and adding one. The mask serves twice, as the LIKE pattern and as the layout of the result.
 * Nothing is written or reserved here; the caller stores the code.
 */
#include "builtins/data/coded_numbers.h"

#include "builtins/builtin_ports.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// Table and field names are pasted into the SQL text as identifiers, so only letters, digits and
// underscores pass, with no leading digit. A dotted name such as "db.items" raises.
void requirePlainName(const QString& name, const char* what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw EScriptError(QStringLiteral("GetNextMasked: \"%1\" is no %2 name").arg(name, QString::fromLatin1(what)));
}

}  // namespace

QString GetNextMasked(const QString& current, const QString& table, const QString& field, const QString& mask,
                      const QString& start, TZThread* session)
{
    // An existing code is returned before the names are checked or the database is read.
    if (!current.isEmpty())
        return current;
    requirePlainName(table, "table");
    requirePlainName(field, "field");
    const qsizetype firstPlace = mask.indexOf(u'_');
    const QString prefix = firstPlace < 0 ? mask : mask.left(firstPlace);
    const int places = int(mask.count(u'_'));
    QString greatest;
    TZQuery query(session);
    // Each "_" matches exactly one character, so codes found by a mask without "%" have equal
    // length, and zero-padded numbers sort as text in numeric order. Apostrophes in the mask are
    // doubled to stay inside the literal.
    query.SQL = {QStringLiteral("SELECT %1 AS LST_VAL").arg(field), QStringLiteral("FROM %1").arg(table),
                 QStringLiteral("WHERE (((%1.%2) LIKE '%3' ))").arg(table, field, QString(mask).replace(u'\'', "''")),
                 QStringLiteral("ORDER BY %1.%2").arg(table, field)};
    try {
        query.Activate(true);
        if (!query.isEmpty()) {
            query.last();
            greatest = query.fieldByName(QStringLiteral("LST_VAL")).asString();
        }
    } catch (const std::exception& e) {
        // The error is logged and reported, not rethrown. greatest is still empty then, so the
        // number comes from start.
        LogError(e);
        if (const BuiltinPorts& ports = Ports(); ports.ShowUserMessage)
            ports.ShowUserMessage(QStringLiteral("ERROR_IN_DATA_RECEIVING"), QString());
    }
    qint64 next = 0;
    // With mask "AB-___" and stored "AB-009", the cut at place 3 leaves "009", and 9 + 1 gives
    // "AB-010".
    if (!greatest.isEmpty())
        next = StrToInt64Strict(greatest.mid(firstPlace < 0 ? greatest.size() : firstPlace)) + 1;
    else
        next = StrToInt64Safe(start, 0);
    return prefix + QString::number(next).rightJustified(places, u'0');
}

void RegisterCodedNumberRoutines(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.libRoutines().add(QStringLiteral("GetNextMasked"),
                             Takes(Text, Text, Text, Text).Optional({Text}).Returns(Text), [](FunctionCall& c) {
                                 c.result = GetNextMasked(c.args.at(0), c.args.at(1), c.args.at(2), c.args.at(3),
                                                          c.args.at(4), c.session);
                                 c.typeCode = 1;
                             });
}

}  // namespace zentra
