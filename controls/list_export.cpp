/*
 * Describes a browse list for a spreadsheet and runs the export over the group's rows.
 * BrowseListOf gathers titles, fields, widths and alignments without reading a row;
 * ExportListToFile adds a progress callback and hands both to the office exporter. The export
 * moves the cursor the list itself uses, so the record, the counter text and the mouse cursor are
 * put back by a local object's destructor.
 */
#include "controls/list_export.h"

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "platform/db/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/std_controls.h"

#include <QCoreApplication>

namespace zentra {

office::BrowseListExport BrowseListOf(TDList& list, const QString& option)
{
    office::BrowseListExport exported;
    TDForm* form = list.Form();
    exported.formCaption = form ? form->Caption() : QString();
    if (TDPanel* panel = list.Panel())
        exported.panelFontSize = panel->Font()->Size();
    exported.option = option;
    for (int c = 0; c < list.ColCount(); ++c) {
        const TListColumn& column = list.Desc.Columns[size_t(c)];
        office::BrowseListColumn out;
        out.caption = column.Caption;
        out.field = column.DataField;
        // Grid column 0 is the indicator, so list column 0 takes its width from grid column 1.
        // Without a grid the width stored in the description serves.
        out.pixelWidth = list.Grid() ? list.Grid()->ColWidths(c + 1) : column.Width;
        out.align = column.Alignment == 1   ? office::HAlign::Right
                    : column.Alignment == 2 ? office::HAlign::Center
                                            : office::HAlign::Left;
        exported.columns.push_back(out);
    }
    if (TDataPanel* group = list.Group()) {
        TDataGroupHost* host = &group->Host();
        // The callback keeps a plain pointer to the group's host, so the description must not be
        // used after the group is gone.
        exported.translate = [host](const QString& caption) { return TranslateOrKeep(host, caption); };
    }
    return exported;
}

bool ExportListToFile(TDList& list, const QString& option, const QString& path)
{
    TDataPanel* group = list.Group();
    db::Dataset* rows = list.Rows();
    if (!group || group->Task != TTask::ptBrowse || !rows || !rows->isActive())
        return false;
    office::BrowseListExport exported = BrowseListOf(list, option);
    const int total = rows->recordCount();
    TLabel* counter = list.Counter();
    const QString counted = counter ? counter->Caption() : QString();
    // It captures locals by reference and so may run only while this function does. After 40 of
    // 200 rows the counter reads "40 / 200".
    exported.progress = [&](int written) {
        if (!counter)
            return;
        counter->SetCaption(QStringLiteral("%1 / %2").arg(written).arg(total));
        counter->Invalidate();
        // Lets the counter repaint, while clicks and keys are held back so that they cannot act on
        // the rows in the middle of the export.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The hourglass and the counter go back also when the export fails.
    struct Restore {
        TLabel* counter;
        QString caption;
        int record;
        db::Dataset& rows;
        ~Restore()
        {
            Screen()->SetCursor(crDefault);
            if (counter)
                counter->SetCaption(caption);
            // The rows may have been closed while events ran, and a record number of 0 or less
            // names no place to return to.
            if (record > 0 && rows.isActive())
                rows.setRecNo(record);
        }
    } restore{counter, counted, rows->recNo(), *rows};
    Screen()->SetCursor(crHourGlass);
    office::ExportBrowseList(exported, *rows, path);
    return true;
}

}  // namespace zentra
