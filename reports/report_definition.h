#pragma once
// What a report is, as its form file holds it: the page (its setup and its bands), each band
// (its kind, group, flags and its cells and shapes in drawing order) and each cell. Plain
// data: the records (report_records.h) fill and write it, the renderer reads it and keeps a
// cell's current value in it while it renders.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace zentra::reports {

enum class BandKind : int {
    ReportHeader = 0,
    ReportFooter = 1,
    PageHeader = 2,
    PageFooter = 3,
    GroupHeader = 4,
    GroupFooter = 5,
    Detail = 6,
};
inline constexpr int kBandKindCount = 7;

// The band's name that its script events carry ("Rep_Before_" + name): from its kind, a
// group band's with its level ("GHeader2").
QString BandNameFor(BandKind kind, int level);

// The value types a cell's expression reports, in the numbering of database field types.
namespace value_type {
constexpr int Text = 1, Number = 6, Date = 9, DateTime = 11;
}

struct ReportCell {
    int top = 0, left = 0, width = 0, height = 0;
    QString expression;  // "=..." is evaluated per record; any other text is shown as it is
    QString text;        // the text shown
    QString name;
    int alignment = 0;  // 0 left, 1 right, 2 centre
    QString format;
    QString fontName;
    qint32 fontColor = 0;
    int fontSize = 0;
    int fontHeight = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int column = 0;  // of the text output, from 1
    int row = 0;     // of the text output, from 1: from the band's first line, or the page's top
    bool onForm = true;
    int memoLine = 0;
    int rowAbsolute = 0;  // non-zero: `row` counts from the top of the page
    int recordOffset = 0;
    QString description;
    int variableHeight = 0;  // 1: the text wraps and the band grows to hold it
    int printerTop = 0, printerLeft = 0;

    // While rendering: the value of the expression for the current record and its type.
    QString value;
    int valueType = value_type::Text;

    // The format the value is formatted with: an old files' shorthand for the amount format
    // is read as the amount format itself.
    QString EffectiveFormat() const;
};

// A shape drawn on a band: kept as its record (written back as read) with the fields the
// drawing needs.
struct ReportShape {
    int top = 0, left = 0, width = 0, height = 0;
    int type = 0;  // the form shapes' type numbers (forms/shape.h)
    int penWidth = 1;
    qint32 penColor = 0;
    qint32 fillColor = 0xFFFFFF;
    QString text;
    QString picture;
    QString name;
    QByteArray record;  // from its kind word to its end tag
};

using BandElement = std::variant<ReportCell, ReportShape>;

struct ReportBand {
    int top = 0, left = 0, width = 0, height = 0;
    BandKind kind = BandKind::ReportHeader;
    QString dataName;
    QString name;
    QString groupField;
    int level = 0;
    int textLines = 0;
    bool newPageAfter = false;
    int recordCount = 1;
    int xOffset = 0, yOffset = 0;
    QStringList beforeLines, afterLines, afterDispLines, beforeDispLines;  // older files' event code
    std::vector<BandElement> elements;                                     // in drawing order

    // While rendering: the group key last seen and the records of the current group.
    QString lastKey;
    int lineCount = 0;

    bool IsGroup() const { return kind == BandKind::GroupHeader || kind == BandKind::GroupFooter; }
};

struct ReportDefinition {
    int top = 0, left = 0, width = 0, height = 0;
    QString dataName;
    int pageWidth = 800, pageHeight = 1000;
    int leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;
    QString extraText;
    bool askParameters = false;
    bool useGrid = false;
    int linesPerPage = 66;
    int columnsPerPage = 80;
    QStringList startLines;  // older files' start code (read, never written)
    QString background;      // a picture under every page
    int columnCount = 1;
    int continuous = 0;  // non-zero: no report header, page headers or forced group footers
    int printRotation = 0;
    int printDateTime = 0;
    std::vector<ReportBand> bands;
};

}  // namespace zentra::reports
