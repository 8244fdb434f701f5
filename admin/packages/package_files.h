#pragma once
// The files that describe a package: its membership rule (the prefix "P<n>_" at the start
// of a name; "P<n>" at the end of an action's description), PACKAGE.INI with the package's
// fields and five lists, the download description HTTP_UPDATE.INF and the fixed list of
// its cabinets. Texts are INI text as our INI writer writes it ("[SECTION]" and "key=value"
// lines, CR LF, code page 1253).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentra {

inline constexpr char kPackageIni[] = "PACKAGE.INI";
inline constexpr char kPackageDownloadInf[] = "HTTP_UPDATE.INF";
inline constexpr char kPackageIconCabinet[] = "ZENTRAICO.CAB";

// "P12_" for package 12.
QString PackagePrefix(const QString& number);
// Whether the name begins with the prefix, the underscore taken literally and letter case
// ignored: package 1 never takes "P10_..." and never "P1X...".
bool HasPackagePrefix(const QString& name, const QString& number);
// Whether an action's description ends with "P" and the number ("... P12"). Like the
// builder's LIKE '%P1', package 1 also takes a description ending in "P11": descriptions
// are the developer's to choose.
bool HasPackageSuffix(const QString& description, const QString& number);

struct PackageDescription {
    QString title;                  // PTITLE0
    QString comment;                // PCOMM
    QString number;                 // PID
    QString exportLink;             // EXPORT_LINK
    QStringList systemTables;       // TABLES0: system tables the package extends with fields
    QStringList applicationTables;  // TABLES1: the package's own tables
    QStringList agents;
    QStringList files;
    QStringList actions;  // "<description>$#@<command>"

    // number, one blank, title
    QString FullTitle() const { return number + u' ' + title; }
};

inline constexpr char kActionSeparator[] = "$#@";

QByteArray PackageIniText(const PackageDescription& package);
// Reads the text as the import does: "?" for a missing field, empty lists for missing
// sections, a missing item empty.
PackageDescription ReadPackageIni(const QByteArray& text);

// The cabinets in the order the build makes them: ZENTRAICO.CAB, then one per extension.
QStringList PackageCabinetNames();
// The extensions that travel, in cabinet order ("FM", "RT", ..., "INI").
QStringList PackageCabinetExtensions();

// HTTP_UPDATE.INF of package `number` published under `siteAddress`.
QByteArray PackageDownloadInfText(const QString& siteAddress, const QString& number);

}  // namespace zentra
