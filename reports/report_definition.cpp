/*
 * Derives two texts from a report's plain data: a band's name and the format a cell's value uses.
 */
#include "reports/report_definition.h"

namespace zentra::reports {

QString BandNameFor(BandKind kind, int level)
{
    // The level matters for group bands alone: a group footer of level 2 is "GFooter2".
    switch (kind) {
    case BandKind::ReportHeader: return QStringLiteral("RepHeader");
    case BandKind::ReportFooter: return QStringLiteral("RepFooter");
    case BandKind::PageHeader: return QStringLiteral("PgHeader");
    case BandKind::PageFooter: return QStringLiteral("PgFooter");
    case BandKind::GroupHeader: return QStringLiteral("GHeader%1").arg(level);
    case BandKind::GroupFooter: return QStringLiteral("GFooter%1").arg(level);
    case BandKind::Detail: return QStringLiteral("Detail");
    }
    return {};
}

QString ReportCell::EffectiveFormat() const
{
    // Only this exact text is replaced, and the stored format stays as read.
    return format == u"=GetActiveVadod(\"FORMAT_VAL1\")" ? QStringLiteral("%12.2n") : format;
}

}  // namespace zentra::reports
