/*
 * Turns the cube designs described in cubes.json into report files in the resource folder.
 * WriteDemoCubes parses the whole JSON first, then takes the cubes one at a time: it fills a
 * CubeDesign, has the script generated from it and writes the file before it reads the next entry.
 * A malformed entry therefore stops the run with the earlier cubes already written.
 */
#include "tools/verbs/demo_install_cubes.h"

#include "cube/cube_report_file.h"
#include "cube/cube_script.h"
#include "platform/base/exception.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zentra::demo {

namespace {

[[noreturn]] void cubesFault(const QString& text)
{
    throw Exception(QStringLiteral("cubes.json: %1").arg(text));
}

// A row of four texts: a dimension's or a measure's entries.
QStringList fourTexts(const QJsonValue& value, const QString& what)
{
    const QJsonArray row = value.toArray();
    // A value that is not an array reads as an empty one and fails here too. Callers index t[0] to
    // t[3], so no other length may pass.
    if (row.size() != 4)
        cubesFault(QStringLiteral("a %1 is not four texts").arg(what));
    QStringList texts;
    for (const QJsonValue& v : row)
        texts << v.toString();
    return texts;
}

}  // namespace

QStringList WriteDemoCubes(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    QFile file(QDir(descriptionFolder).filePath(QStringLiteral("cubes.json")));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        cubesFault(file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        cubesFault(error.errorString());
    QStringList written;
    for (const QJsonValue& entry : document.object().value(QStringLiteral("cubes")).toArray()) {
        const QJsonObject c = entry.toObject();
        const QString name = c.value(QStringLiteral("file")).toString();
        if (name.isEmpty())
            cubesFault(QStringLiteral("a cube without \"file\""));
        const QString path = QDir(resourceFolder).filePath(name);
        // Skipped before the design is read, so a kept file's entry is not checked beyond its
        // name.
        if (QFile::exists(path) && !rewrite)
            continue;
        cube::CubeDesign design;
        design.title = c.value(QStringLiteral("title")).toString();
        for (const QJsonValue& line : c.value(QStringLiteral("sql")).toArray())
            design.sql << line.toString();
        for (const QJsonValue& d : c.value(QStringLiteral("dimensions")).toArray()) {
            const QStringList t = fourTexts(d, QStringLiteral("dimension"));
            design.dimensions.push_back({t[0], t[1], t[2], t[3]});
        }
        for (const QJsonValue& m : c.value(QStringLiteral("measures")).toArray()) {
            const QStringList t = fourTexts(m, QStringLiteral("measure"));
            design.measures.push_back({t[0], t[1], t[2], t[3]});
        }
        // The design must be complete here, as its script lines become the file's text, parted by
        // line feeds.
        cube::WriteCubeReportFile(path, cube::CubeScriptLines(design).join(u'\n'));
        written << name;
    }
    return written;
}

}  // namespace zentra::demo
