#pragma once
// What a form file says of a data list (record kind 10010): its settings and its columns,
// as the list's record reader fills them and its writer writes them back. Plain data: the
// page the list shows, the sort and the search texts typed are the list's own run state.

#include <QString>

#include <vector>

namespace zentra {

// One column of a list: grid column index + 1 (grid column 0 is the indicator column).
struct TListColumn {
    QString Caption;        // tag 8; translated when shown
    qint32 Width = 0;       // tag 9; a stored 0 reads as 5
    qint32 TableIndex = 0;  // tag 10
    qint32 Color = 0;       // tag 11; kept
    QString EditForm;       // tag 20
    QString Function;       // tag 21: an expression shown instead of a field
    qint32 Decimals = 0;    // tag 24
    QString LookupList;     // tag 25
    QString DataField;      // tag 28: the field of the group's rows
    QString Table;          // tag 29
    QString Format;         // tag 30: a display format or a cell kind ("BOOL" ...)
    qint32 Group = 0;       // tag 31: 1 hides a value equal to the row above's
    quint8 Alignment = 0;   // tag 32: 0 left, 1 right, 2 centre
    // Run-time state.
    qint32 SortState = 0;  // 0 none, 1 ascending, 2 descending
    QString SearchText;
    bool operator==(const TListColumn& o) const;
};

// The settings (record tags in brackets) and the columns.
struct TListDescription {
    quint8 SearchFields = 1;      // [1] a search field above each column; title clicks sort
    quint8 ShowCaptions = 1;      // [2] one fixed title row
    quint8 VerticalScroll = 1;    // [3]
    quint8 HorizontalScroll = 0;  // [4]
    qint32 ListColor = 0;         // [19]
    qint32 KeptValue = -1;        // [22] kept and written back
    qint32 RowHeight = 0;         // [26] the height rows are counted with
    quint8 ListAlign = 0;         // [44]
    qint32 TitleHeight = 0;       // [45]
    quint8 UseLines = 1;          // [46]
    quint8 WrapText = 1;          // [47]
    quint8 GroupLines = 0;        // [48] kept
    quint8 CellSelect = 0;        // [51]
    qint32 StretchPercent = 0;    // [52]
    qint32 UniformColWidth = 0;   // [53]
    qint32 FixedRowCount = 0;     // [54]
    quint8 GroupBox = 1;          // [55] show the caption strip
    qint32 CaptionHeight = 50;
    bool HideLastField = false;
    std::vector<TListColumn> Columns;
};

}  // namespace zentra
