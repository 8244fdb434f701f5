/*
 * Builds the attendant's query texts line by line, numbering the repeated columns and parameters
 * in loops.
 */
#include "devices/attendant_queries.h"

namespace zentra::devices {

QString AttendantPromptQuery()
{
    QStringList lines;
    for (int n = 1; n <= 5; ++n) {
        if (n > 1)
            lines << QStringLiteral("UNION");
        // For n = 2 the block joins on WAV2 and binds :CODE2, so the caller passes the node's code
        // five times.
        lines << QStringLiteral("SELECT WAV.FNAME") << QStringLiteral("FROM WAV, ORVO_OPER_TREE")
              << QStringLiteral("WHERE (ORVO_OPER_TREE.WAV%1 = WAV.WAV) AND").arg(n)
              << QStringLiteral("(ORVO_OPER_TREE.CODE = :CODE%1)").arg(n);
    }
    return lines.join(u'\n');
}

QString AttendantKeyQuery()
{
    QStringList lines;
    for (int n = 1; n <= 9; ++n)
        lines << QStringLiteral("%1ORVO_OPER_TREE.KEY%2, ORVO_OPER_TREE.CODE%2, ")
                     .arg(n == 1 ? QStringLiteral("SELECT ") : QString())
                     .arg(n);
    // The tenth pair stands outside the loop because the procedure columns follow it and end the
    // list without a comma.
    lines << QStringLiteral("ORVO_OPER_TREE.KEY10, ORVO_OPER_TREE.CODE10, PR_AFTER_KEY, PR_BEFORE_WAVOUT")
          << QStringLiteral("FROM ORVO_OPER_TREE") << QStringLiteral("WHERE (ORVO_OPER_TREE.CODE = :CODE)");
    return lines.join(u'\n');
}

}  // namespace zentra::devices
