/*
 * Converts a package description to INI text and back, and derives the names that tie objects to a
 * package. The writer and the reader are a pair: both rely on the same section and key names, and
 * the reader walks the COUNT and numbered keys that the writer lays out. The cabinet names are
 * made from the list of extensions, and the download description is made from those names. The
 * functions work on the values they are given and share no state.
 */
#include "admin/packages/package_files.h"

#include "platform/base/codepage.h"
#include "platform/base/ini_file.h"

namespace zentra {

namespace {

// Writes INI text in the layout of our INI writer, section after section.
class IniText {
public:
    void section(const QString& name) { m_lines << u'[' + name + u']'; }
    void value(const QString& key, const QString& value)
    {
        // A line break inside a value would end its line and let the rest be read as another key
        // or section. CR is dropped and LF becomes a blank, so "a\r\nb" is stored as "a b";
        // reading does not restore the break.
        m_lines << key + u'=' + QString(value).remove(u'\r').replace(u'\n', u' ');
    }
    void list(const QString& name, const QStringList& items)
    {
        section(name);
        // Two items give COUNT=2, 0=first, 1=second. An empty list still gets its section, with
        // COUNT=0.
        value(QStringLiteral("COUNT"), QString::number(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            value(QString::number(i), items.at(i));
    }
    QByteArray bytes() const { return cp1253::encode(m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

private:
    QStringList m_lines;
};

QStringList readList(const QByteArray& text, const QString& section)
{
    bool ok = false;
    const int count = IniTextValue(text, section, QStringLiteral("COUNT")).trimmed().toInt(&ok);
    QStringList items;
    // A missing or non-numeric COUNT leaves ok false and the list empty, and a negative one reads
    // nothing. The cap of 100000 bounds the loop whatever number the text claims.
    for (int i = 0; ok && i < count && i < 100000; ++i)
        items << IniTextValue(text, section, QString::number(i));
    return items;
}

// A field that is present but empty becomes "?" too. Import looks for this "?" before it compares
// package numbers.
QString orUnknown(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}

}  // namespace

QString PackagePrefix(const QString& number)
{
    return u'P' + number.trimmed() + u'_';
}

bool HasPackagePrefix(const QString& name, const QString& number)
{
    return name.startsWith(PackagePrefix(number), Qt::CaseInsensitive);
}

bool HasPackageSuffix(const QString& description, const QString& number)
{
    return description.endsWith(u'P' + number.trimmed(), Qt::CaseInsensitive);
}

QByteArray PackageIniText(const PackageDescription& package)
{
    IniText ini;
    ini.section(QStringLiteral("PACKAGE"));
    ini.value(QStringLiteral("PTITLE0"), package.title);
    ini.value(QStringLiteral("PCOMM"), package.comment);
    // PTITLE is derived, so ReadPackageIni does not read it: number 12 with title Stock gives "12
    // Stock", and FullTitle() builds it again from the two parts.
    ini.value(QStringLiteral("PTITLE"), package.FullTitle());
    ini.value(QStringLiteral("PID"), package.number);
    ini.value(QStringLiteral("EXPORT_LINK"), package.exportLink);
    ini.list(QStringLiteral("TABLES0"), package.systemTables);
    ini.list(QStringLiteral("TABLES1"), package.applicationTables);
    ini.list(QStringLiteral("AGENTS"), package.agents);
    ini.list(QStringLiteral("FILES"), package.files);
    ini.list(QStringLiteral("ACTMAPS"), package.actions);
    return ini.bytes();
}

PackageDescription ReadPackageIni(const QByteArray& text)
{
    const auto field = [&](const char* key) {
        return orUnknown(IniTextValue(text, QStringLiteral("PACKAGE"), QLatin1String(key)));
    };
    PackageDescription package;
    package.title = field("PTITLE0");
    package.comment = field("PCOMM");
    package.number = field("PID");
    package.exportLink = IniTextValue(text, QStringLiteral("PACKAGE"), QStringLiteral("EXPORT_LINK"));
    package.systemTables = readList(text, QStringLiteral("TABLES0"));
    package.applicationTables = readList(text, QStringLiteral("TABLES1"));
    package.agents = readList(text, QStringLiteral("AGENTS"));
    package.files = readList(text, QStringLiteral("FILES"));
    package.actions = readList(text, QStringLiteral("ACTMAPS"));
    return package;
}

QStringList PackageCabinetExtensions()
{
    // Each entry is both the extension to collect and the base name of its cabinet: files ending
    // in .FM travel in FM.CAB. A new entry also raises the number of cabinets that Import accepts.
    return {QStringLiteral("FM"),  QStringLiteral("RT"),  QStringLiteral("MN"),   QStringLiteral("DB"),
            QStringLiteral("CD"),  QStringLiteral("APL"), QStringLiteral("TH"),   QStringLiteral("LNG"),
            QStringLiteral("QR"),  QStringLiteral("QD"),  QStringLiteral("CHM"),  QStringLiteral("DAT"),
            QStringLiteral("ICO"), QStringLiteral("BMP"), QStringLiteral("JPG"),  QStringLiteral("DOC"),
            QStringLiteral("XLS"), QStringLiteral("SCH"), QStringLiteral("BSCH"), QStringLiteral("SQL"),
            QStringLiteral("MI"),  QStringLiteral("HTM"), QStringLiteral("INI")};
}

QStringList PackageCabinetNames()
{
    QStringList names{QString::fromLatin1(kPackageIconCabinet)};
    for (const QString& extension : PackageCabinetExtensions())
        names << extension + QStringLiteral(".CAB");
    return names;
}

QByteArray PackageDownloadInfText(const QString& siteAddress, const QString& number)
{
    IniText ini;
    ini.section(QStringLiteral("update"));
    ini.value(QStringLiteral("date"), QString());
    const QStringList cabinets = PackageCabinetNames();
    ini.section(QStringLiteral("files"));
    // The count covers the whole fixed list, including cabinets the build had nothing to put in.
    // Import skips those by looking them up in the manifest.
    ini.value(QStringLiteral("count"), QString::number(cabinets.size()));
    for (qsizetype i = 0; i < cabinets.size(); ++i) {
        const QString& cabinet = cabinets.at(i);
        // Sections count from 1 while the list counts from 0, so the first cabinet is in "file1";
        // Import reads them with the same numbering.
        ini.section(QStringLiteral("file%1").arg(i + 1));
        ini.value(QStringLiteral("url"), siteAddress + u'/' + number + u'\\' + cabinet);
        ini.value(QStringLiteral("descr"), cabinet);
        // These two targets must stay in step with targetFolder in the jobs, which refuses other
        // text.
        ini.value(QStringLiteral("targetdir"), cabinet == QLatin1String(kPackageIconCabinet)
                                                   ? QStringLiteral("{APP}")
                                                   : QStringLiteral("{APP}\\RESOURCES\\PACKAGES"));
        ini.value(QStringLiteral("compressed"), QStringLiteral("1"));
    }
    ini.section(QStringLiteral("application"));
    ini.value(QStringLiteral("appupdate"), QStringLiteral("0"));
    return ini.bytes();
}

}  // namespace zentra
