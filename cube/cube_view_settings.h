#pragma once
// The pivot table's display settings as a saved view keeps them: one INI section
// "SETTINGS" of 30 keys, each an integer (styles, totals placement, collapse style) or a
// switch written "1" or "0". A key missing when read takes its default: 0, except the
// background and dimension cell styles, which keep the table's current ones.
//
// Of these the table on screen follows the totals placements (0 shows no total line on
// that side) and the grid lines; the styles are kept and saved with the view unchanged.

#include <QByteArray>
#include <QString>

#include <array>

namespace zentra::cube {

enum class GridSetting {
    ColumnTotals,
    RowTotals,
    BackgroundStyle,
    DimensionStyle,
    RowHeaderStyle,
    ColumnHeaderStyle,
    RowHeaderCollapseStyle,
    ColumnHeaderCollapseStyle,
    TotalsStyle,
    PositiveStyle,
    NegativeStyle,
    ZeroStyle,
    FocusedStyle,
    SelectedStyle,
    SortStyle,
    ShowMeasureNames,
    ShowDimensionNames,
    ShowViewNames,
    ShowZero,
    Lines,
    RowSubtotals,
    ColumnSubtotals,
    RowSubtotalsExpandDown,
    ColumnSubtotalsExpandDown,
    RowSubtotalCell,
    ColumnSubtotalCell,
    RowSubtotalIncludeName,
    ColumnSubtotalIncludeName,
    RowSubtotalDisableIfOnlyOne,
    ColumnSubtotalDisableIfOnlyOne,
};
inline constexpr int kGridSettingCount = 30;

// Totals placements.
inline constexpr int kTotalsDisabled = 0, kTotalsFixed = 1, kTotalsAtEnd = 2, kTotalsAtStart = 3;
// Cell styles.
inline constexpr int kStyle3D = 1, kStyleXP = 2;

struct GridSettings {
    // A new table: totals at the end on both sides, 3D cells, grid lines.
    GridSettings();
    int& operator[](GridSetting s) { return values[std::size_t(s)]; }
    int operator[](GridSetting s) const { return values[std::size_t(s)]; }
    bool operator==(const GridSettings&) const = default;
    std::array<int, kGridSettingCount> values{};
};

// The cells' looks of the "Style" menu: "Flat" and "Ctrl3D" draw every cell kind in 3D
// (the collapse buttons as glyphs, or as buttons), "WinXP" the background in 3D and every
// other kind in XP, "Mixed" the background, positive, negative, zero and sort cells in 3D
// and the dimension, headers, totals, focused and selected cells in XP.
enum class GridLook { Flat, Ctrl3D, WinXP, Mixed };
inline constexpr int kCollapseGlyphs = 0, kCollapseButtons = 1;
void ApplyGridLook(GridSettings& settings, GridLook look);

// The key of a setting in the section ("PivotGrid1.Settings.Specific.ColumnTotals" …).
QString GridSettingKey(GridSetting setting);

// The INI text of the settings, the keys in their fixed order. It is written through the
// application's INI writer into a private temporary file, which is removed again. Raises
// zentra::Exception when that file cannot be written.
QByteArray WriteGridSettings(const GridSettings& settings);
// The settings an INI text holds; `current` gives the defaults that keep the current styles.
GridSettings ReadGridSettings(const QByteArray& ini, const GridSettings& current);

}  // namespace zentra::cube
