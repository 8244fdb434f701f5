/*
 * Fills the parameter list in two passes, base rows first and then one user's overrides of the
 * second value, and answers lookups by code from it. An index from code to first row serves both
 * the overrides and the lookups, so they reach the same item. The holder's reload publishes a list
 * only after its load has ended, and the two free functions read through a pointer that may be
 * null.
 */
#include "core/config/parameters.h"

#include "core/config/parameters_row_source.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/format/number_text.h"

namespace zentra {

QStringList TZParameters::ParameterQueryLines()
{
    return {QStringLiteral("SELECT OV_PARAM.*"), QStringLiteral("FROM OV_PARAM")};
}

// A row of OV_PARAM_USPOS applies when it names the user directly and has no position
// holder, or names a position whose holder in OV_ORGAN is the user and has no direct user.
QStringList TZParameters::OverrideQueryLines(const QString& loginName)
{
    // The name lands in the statement twice, each time between single quotes, so its own quotes
    // are doubled once here.
    const QString name = SqlQuotedBody(loginName);
    return {
        QStringLiteral("SELECT OV_PARAM.PCODE, OV_PARAM_USPOS.PVAL2"),
        QStringLiteral("FROM (((OV_PARAM RIGHT JOIN OV_PARAM_USPOS ON OV_PARAM.OV_PARAM = OV_PARAM_USPOS.OV_PARAM)"),
        QStringLiteral("LEFT JOIN OV_ORGAN ON OV_PARAM_USPOS.OV_POS = OV_ORGAN.OV_POS)"),
        QStringLiteral("LEFT JOIN OV_USER ON OV_ORGAN.KUSER = OV_USER.OV_USER)"),
        QStringLiteral("LEFT JOIN OV_USER AS OV_USER_1 ON OV_PARAM_USPOS.OV_USER = OV_USER_1.OV_USER"),
        QStringLiteral("WHERE (((OV_USER.NUNAME) Is Null) AND ((OV_USER_1.NUNAME)='") + name + QStringLiteral("'))"),
        QStringLiteral("OR (((OV_USER.NUNAME)='") + name + QStringLiteral("') AND ((OV_USER_1.NUNAME) Is Null))"),
    };
}

void TZParameters::Load(RowSource& source, const QString& loginName)
{
    m_items.clear();
    m_firstIndex.clear();

    source.Run(ParameterQueryLines(), [this](const TextRow& row) {
        TZParameter item{row.Value(QStringLiteral("PCODE")), row.Value(QStringLiteral("PVAL")),
                         row.Value(QStringLiteral("PVAL2"))};
        // With a repeated code the first row keeps the index; the size taken before the append is
        // the position the new item gets.
        if (!m_firstIndex.contains(item.PCODE))
            m_firstIndex.insert(item.PCODE, m_items.size());
        m_items.append(std::move(item));
    });

    // No rank between direct and position overrides: the row the database returns later wins.
    source.Run(OverrideQueryLines(loginName), [this](const TextRow& row) {
        // An override whose code has no row in the list is dropped. An empty override value is
        // stored too, and the effective value is then PVAL again.
        const auto it = m_firstIndex.constFind(row.Value(QStringLiteral("PCODE")));
        if (it != m_firstIndex.constEnd())
            m_items[*it].PVAL2 = row.Value(QStringLiteral("PVAL2"));
    });
}

// The pointer leads into the list's own storage and holds only until the next Load.
const TZParameter* TZParameters::find(const QString& code) const
{
    const auto it = m_firstIndex.constFind(code);
    return it == m_firstIndex.constEnd() ? nullptr : &m_items[*it];
}

QString TZParameters::GetValue(const QString& code) const
{
    const TZParameter* item = find(code);
    return item ? item->EffectiveValue() : QString();
}

int TZParameters::GetInt(const QString& code) const
{
    const TZParameter* item = find(code);
    if (!item)
        return 0;
    // The unsigned casts keep the low 32 bits: 4294967297 gives 1, and 2147483648 gives
    // -2147483648.
    return int(quint32(quint64(StrToInt64Safe(item->EffectiveValue(), 0))));
}

QString TZParametersHolder::Reload(RowSource& source, const QString& loginName)
{
    auto parameters = std::make_shared<TZParameters>();
    QString error;
    try {
        parameters->Load(source, loginName);
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    Set(std::move(parameters));
    return error;
}

QString AppParamValue(const TZParameters* parameters, const QString& code)
{
    return parameters ? parameters->GetValue(code) : QString();
}

int AppParamInt(const TZParameters* parameters, const QString& code)
{
    // A stored 0 and an absent value look alike here, so a grid row height saved as 0 comes back
    // as 28.
    const int value = parameters ? parameters->GetInt(code) : 0;
    if (value != 0)
        return value;
    if (code == QLatin1String("OV_UI_GRID_ROW_CAPTION_HEIGHT"))
        return 40;
    if (code == QLatin1String("OV_UI_GRID_ROW_HEIGHT"))
        return 28;
    return 0;
}

}  // namespace zentra
