/*
 * Converts the pivot grid's display settings to INI text and back, and applies ready-made looks to
 * them. One index ties everything together: GridSetting, the values array and kKeys must keep the
 * same order, or values would be stored under another setting's key. Writing goes through a
 * temporary file because WriteIniValue works on a path, while reading takes the bytes directly.
 */
#include "cube/cube_view_settings.h"

#include "platform/base/exception.h"
#include "platform/base/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

namespace zentra::cube {

namespace {

const QString kSection = QStringLiteral("SETTINGS");

// In the order the keys are written, which is the order of GridSetting.
constexpr const char* kKeys[kGridSettingCount] = {
    "PivotGrid1.Settings.Specific.ColumnTotals",
    "PivotGrid1.Settings.Specific.RowTotals",
    "PivotGrid1.Settings.Specific.Background.Style",
    "PivotGrid1.Settings.Specific.Dimension.Style",
    "PivotGrid1.Settings.RowHeader.Style",
    "PivotGrid1.Settings.ColumnHeader.Style",
    "PivotGrid1.Settings.RowHeader.CollapseStyle",
    "PivotGrid1.Settings.ColumnHeader.CollapseStyle",
    "PivotGrid1.Settings.Totals.Style",
    "PivotGrid1.Settings.Cells.Positive.Style",
    "PivotGrid1.Settings.Cells.Negative.Style",
    "PivotGrid1.Settings.Cells.Zero.Style",
    "PivotGrid1.Settings.Cells.Focused.Style",
    "PivotGrid1.Settings.Cells.Selected.Style",
    "PivotGrid1.Settings.Cells.Sort.Style",
    "PivotGrid1.Settings.Specific.ShowMeasureNames",
    "PivotGrid1.Settings.Specific.ShowDimensionNames",
    "PivotGrid1.Settings.Specific.ShowViewNames",
    "PivotGrid1.Settings.Specific.ShowZero",
    "PivotGrid1.Settings.Specific.Lines",
    "PivotGrid1.Settings.RowSubtotalSettings.Enabled",
    "PivotGrid1.Settings.ColumnSubtotalSettings.Enabled",
    "PivotGrid1.Settings.RowSubtotalSettings.ExpandDown",
    "PivotGrid1.Settings.ColumnSubtotalSettings.ExpandDown",
    "PivotGrid1.Settings.RowSubtotalSettings.SubtotalCell",
    "PivotGrid1.Settings.ColumnSubtotalSettings.SubtotalCell",
    "PivotGrid1.Settings.RowSubtotalSettings.IncludeName",
    "PivotGrid1.Settings.ColumnSubtotalSettings.IncludeName",
    "PivotGrid1.Settings.RowSubtotalSettings.DisableIfOnlyOne",
    "PivotGrid1.Settings.ColumnSubtotalSettings.DisableIfOnlyOne",
};

// Switches are written "1" or "0" whatever value they hold.
bool isSwitch(int index)
{
    // Relies on the switches being the last settings: ShowMeasureNames (index 15 in kKeys) and
    // everything after it. A numeric setting added behind them would be cut down to 0 or 1.
    return index >= int(GridSetting::ShowMeasureNames);
}

}  // namespace

GridSettings::GridSettings()
{
    (*this)[GridSetting::ColumnTotals] = kTotalsAtEnd;
    (*this)[GridSetting::RowTotals] = kTotalsAtEnd;
    // The range runs over the two collapse styles as well, so their zeros must be set after this
    // loop.
    for (int s = int(GridSetting::BackgroundStyle); s <= int(GridSetting::SortStyle); ++s)
        values[std::size_t(s)] = kStyle3D;
    (*this)[GridSetting::RowHeaderCollapseStyle] = 0;
    (*this)[GridSetting::ColumnHeaderCollapseStyle] = 0;
    (*this)[GridSetting::ShowMeasureNames] = 1;
    (*this)[GridSetting::Lines] = 1;
}

QString GridSettingKey(GridSetting setting)
{
    return QString::fromLatin1(kKeys[std::size_t(setting)]);
}

// Returns the settings as INI bytes, each key written in the order of kKeys. It raises an
// Exception when the temporary folder cannot be made or the file cannot be read back.
QByteArray WriteGridSettings(const GridSettings& settings)
{
    // A private folder of its own: two windows saving at once never share a file.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Exception(QStringLiteral("No temporary folder for the view's settings: %1").arg(folder.errorString()));
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    for (int i = 0; i < kGridSettingCount; ++i) {
        const int value = settings.values[std::size_t(i)];
        WriteIniValue(path, kSection, QString::fromLatin1(kKeys[i]),
                      QString::number(isSwitch(i) ? (value != 0 ? 1 : 0) : value));
    }
    // Declared after the folder and so destroyed before it: the file is closed by the time the
    // folder is removed. readAll has copied the bytes by then.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The view's settings cannot be read back: %1").arg(file.errorString()));
    return file.readAll();
}

// A key that is missing or holds no whole number reads as 0, not as the default the constructor
// sets. Only the background and dimension styles fall back to `current` instead.
GridSettings ReadGridSettings(const QByteArray& ini, const GridSettings& current)
{
    GridSettings read;
    for (int i = 0; i < kGridSettingCount; ++i) {
        const bool keepsCurrent = i == int(GridSetting::BackgroundStyle) || i == int(GridSetting::DimensionStyle);
        const int fallback = keepsCurrent ? current.values[std::size_t(i)] : 0;
        bool ok = false;
        // For a switch, " 7 " is trimmed, parsed and stored as 1; "abc" leaves ok false and gives
        // the fallback.
        const int value = IniTextValue(ini, kSection, QString::fromLatin1(kKeys[i])).trimmed().toInt(&ok);
        read.values[std::size_t(i)] = !ok ? fallback : isSwitch(i) ? (value != 0 ? 1 : 0) : value;
    }
    return read;
}

// Overwrites the styles a look defines and leaves the other settings, such as totals and switches,
// as they were.
void ApplyGridLook(GridSettings& settings, GridLook look)
{
    using enum GridSetting;
    // Two groups follow different rules: these header, total and selection styles are 3D for Flat
    // and Ctrl3D only, while the value and sort styles below are 3D for every look but WinXP.
    const int cells3D = look == GridLook::Flat || look == GridLook::Ctrl3D ? kStyle3D : kStyleXP;
    for (GridSetting s : {DimensionStyle, RowHeaderStyle, ColumnHeaderStyle, TotalsStyle, FocusedStyle, SelectedStyle})
        settings[s] = cells3D;
    for (GridSetting s : {PositiveStyle, NegativeStyle, ZeroStyle, SortStyle})
        settings[s] = look == GridLook::WinXP ? kStyleXP : kStyle3D;
    settings[BackgroundStyle] = kStyle3D;
    // Only these two looks choose how collapsing is drawn; any other keeps the collapse styles
    // already in the settings.
    if (look == GridLook::Flat || look == GridLook::Ctrl3D)
        settings[RowHeaderCollapseStyle] = settings[ColumnHeaderCollapseStyle] =
            look == GridLook::Flat ? kCollapseGlyphs : kCollapseButtons;
}

}  // namespace zentra::cube
