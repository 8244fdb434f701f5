/*
 * Turns a layout's INI text into a Layout and back. ReadLayout first gathers the text into
 * sections with lower-case keys, then fetches the indexed keys below each checked count, and sets
 * aside the keys whose names it does not know. WriteLayout walks the same kStepKeys table, so a
 * node field added there is both read and written. The writer decides how much comes out: the
 * chart's text has all sections, the cleaned copies only the options and the nodes.
 */
#include "planning/diagrams/layout_file.h"

#include "platform/base/exception.h"

#include <QHash>
#include <QStringList>

namespace zentra::diagrams {

namespace {

enum class Kind { Text, Integer, Boolean };
// Bits to be combined: kChart | kCleaned is 3, written by both. kProjectOnly is no writer of its
// own but narrows kCleaned to the project's copy.
enum Writers : unsigned { kChart = 1, kCleaned = 2, kProjectOnly = 4 };

// A key of the node list: its section, name, kind, who writes it, and the field it is.
struct NodeKey {
    const char* name;
    Kind kind;
    unsigned writers;
    // Each row sets exactly one of these three pointers, and the reader and the writer choose the
    // conversion by it. They test text, then integer, and otherwise use flag unchecked, so a row
    // with none set would go through a null member pointer.
    QString TStep::*text = nullptr;
    int TStep::*integer = nullptr;
    bool TStep::*flag = nullptr;
};

// In the order a node's keys are written.
const NodeKey kStepKeys[] = {
    {"descr", Kind::Text, kChart | kCleaned, &TStep::descr},
    {"user", Kind::Text, kChart | kCleaned, &TStep::user},
    {"role", Kind::Text, kChart | kCleaned, &TStep::role},
    {"special_code", Kind::Text, kChart | kCleaned, &TStep::specialCode},
    {"data_id", Kind::Text, kChart | kCleaned, &TStep::dataId},
    {"lcode", Kind::Text, kChart | kCleaned, &TStep::code},
    {"level", Kind::Integer, kChart | kCleaned, nullptr, &TStep::level},
    {"step0_id", Kind::Integer, kChart | kCleaned, nullptr, &TStep::step0Id},
    {"childcount", Kind::Integer, kChart | kCleaned, nullptr, &TStep::childCount},
    {"childcount0", Kind::Integer, kCleaned | kProjectOnly, nullptr, &TStep::childCount0},
    {"deleted", Kind::Boolean, kChart, nullptr, nullptr, &TStep::deleted},
    {"left", Kind::Integer, kChart, nullptr, &TStep::left},
    {"top", Kind::Integer, kChart, nullptr, &TStep::top},
    {"width", Kind::Integer, kChart, nullptr, &TStep::width},
    {"height", Kind::Integer, kChart, nullptr, &TStep::height},
};

const char* const kOptions = "OPTIONS";
const char* const kSteps = "STEPS";
const char* const kConns = "CONNS";
const char* const kDelSteps = "DELSTEPS";
const char* const kScale = "Scale";
const char* const kStepCount = "StepCount";
const char* const kDelStepCount = "DelStepCount";
const char* const kConnCount = "ConnCount";
const char* const kSource = "Steps1";
const char* const kTarget = "Steps2";
const char* const kEndX = "EndX";
const char* const kEndY = "EndY";
const char* const kDataId = "data_id";

// The keys of one section as read: lower-case name to value, and the names as written.
struct Section {
    QHash<QString, QString> values;
    QStringList order;
};

// Blank lines, lines starting with a semicolon and lines with no name before the equals sign are
// dropped. A section that appears twice is merged into one.
QHash<QString, Section> parse(const QString& text)
{
    QHash<QString, Section> sections;
    QString current;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming removes the carriage return of a CRLF text, and with it any spaces that end a
        // value.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Upper case matches the section constants, so [Steps] and [STEPS] are the same
            // section.
            current = line.mid(1, line.size() - 2).trimmed().toString().toUpper();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        Section& section = sections[current];
        // A repeated key keeps its first spelling and place but takes the last value: Top1=5
        // followed by TOP1=9 is one key, Top1, with the value 9.
        if (!section.values.contains(key.toLower()))
            section.order << key;
        // Only the first equals sign divides the line, so descr0=a=b gives the value a=b. Spaces
        // right after the sign stay in the value.
        section.values.insert(key.toLower(), line.mid(equals + 1).toString());
    }
    return sections;
}

// A missing key, a text that is no number and a number too large for an int all give 0, so
// 3000000000 reads as 0.
int integer(const QString& value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? number : 0;
}

int count(const Section& options, const char* key)
{
    const int number = integer(options.values.value(QString::fromLatin1(key).toLower()));
    // Checked before ReadLayout sizes its lists, which bounds the memory a text can ask for: 10000
    // passes, 10001 and -1 raise. A count that is no number has already become 0 and means an
    // empty list.
    if (number < 0 || number > kMaxLayoutNodes)
        throw Exception(QStringLiteral("The layout's %1 %2 is not between 0 and %3")
                            .arg(QString::fromLatin1(key))
                            .arg(number)
                            .arg(kMaxLayoutNodes));
    return number;
}

// The index a key of `name` carries: decimal, no leading zeros; -1 when it is not one.
int indexOf(const QString& key, const QString& name)
{
    if (!key.startsWith(name, Qt::CaseInsensitive) || key.size() == name.size())
        return -1;
    const QStringView digits = QStringView(key).mid(name.size());
    // This rule tells childcount and childcount0 apart. In childcount01 the rest after childcount
    // is 01, which is refused, while the rest after childcount0 is 1, so the key is childcount0 of
    // node 1. Plain childcount0 has nothing left after the longer name and is childcount of node
    // 0.
    if (digits.size() > 1 && digits.front() == u'0')
        return -1;
    bool ok = false;
    const int index = digits.toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

bool known(const QString& section, const QString& key)
{
    QStringList names;
    if (section == QLatin1String(kOptions))
        return QStringList{kScale, kStepCount, kDelStepCount, kConnCount}.contains(key, Qt::CaseInsensitive);
    if (section == QLatin1String(kSteps))
        for (const NodeKey& k : kStepKeys)
            names << QString::fromLatin1(k.name);
    else if (section == QLatin1String(kConns))
        names = {kSource, kTarget, kEndX, kEndY};
    else if (section == QLatin1String(kDelSteps))
        names = {kDataId};
    // Only the form of the key is tested, not its count: with StepCount=2 a key top7 is known, so
    // it is dropped instead of being kept with the unknown ones. For a section outside the four
    // the list is empty, and all its keys are unknown.
    for (const QString& name : names)
        if (indexOf(key, name) >= 0)
            return true;
    return false;
}

void line(QString& out, const QString& key, const QString& value)
{
    // A value never breaks its line: the file is read a line a key.
    QString flat = value;
    // Otherwise a description with a break followed by level0=9 would be read back as a second
    // key. The break itself is lost and reads back as a space.
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    out += key + u'=' + flat + u'\n';
}

}  // namespace

Layout ReadLayout(const QString& text)
{
    if (text.size() > kMaxLayoutChars)
        throw Exception(QStringLiteral("The layout is longer than %1 characters").arg(kMaxLayoutChars));
    const QHash<QString, Section> sections = parse(text);
    const Section options = sections.value(QString::fromLatin1(kOptions));
    const Section steps = sections.value(QString::fromLatin1(kSteps));
    const Section conns = sections.value(QString::fromLatin1(kConns));
    const Section removed = sections.value(QString::fromLatin1(kDelSteps));
    Layout layout;
    layout.scale = integer(options.values.value(QString::fromLatin1(kScale).toLower()));
    const int stepCount = count(options, kStepCount);
    const int connCount = count(options, kConnCount);
    const int delCount = count(options, kDelStepCount);
    layout.coord.steps.resize(size_t(stepCount));
    for (int n = 0; n < stepCount; ++n) {
        TStep& step = layout.coord.steps[size_t(n)];
        for (const NodeKey& k : kStepKeys) {
            // The lookup does not fold case, so the names in kStepKeys must be lower-case, as
            // parse stores them.
            const QString value = steps.values.value(QString::fromLatin1(k.name) + QString::number(n));
            if (k.text)
                step.*k.text = value;
            else if (k.integer)
                step.*k.integer = integer(value);
            else
                step.*k.flag = integer(value) != 0;
        }
    }
    for (int c = 0; c < connCount; ++c) {
        // The four lists grow together, so one index names the same connection in each. A missing
        // end point reads as 0,0, which the writer takes for none.
        layout.coord.steps1.push_back(integer(conns.values.value(QStringLiteral("steps1") + QString::number(c))));
        layout.coord.steps2.push_back(integer(conns.values.value(QStringLiteral("steps2") + QString::number(c))));
        layout.coord.endX.push_back(integer(conns.values.value(QStringLiteral("endx") + QString::number(c))));
        layout.coord.endY.push_back(integer(conns.values.value(QStringLiteral("endy") + QString::number(c))));
    }
    for (int d = 0; d < delCount; ++d) {
        TStep gone;
        gone.dataId = removed.values.value(QStringLiteral("data_id") + QString::number(d));
        layout.coord.deletedSteps.push_back(gone);
    }
    // Keys of one section follow the order read, while the hash gives the sections themselves in
    // no fixed order.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        for (const QString& key : it.value().order)
            if (!known(it.key(), key))
                layout.unknown.push_back({it.key(), key, it.value().values.value(key.toLower())});
    return layout;
}

QString WriteLayout(const Layout& layout, LayoutWriter writer)
{
    const bool chart = writer == LayoutWriter::Chart;
    const unsigned who = chart ? kChart : kCleaned;
    const bool project = writer == LayoutWriter::CleanedProject;
    // Does nothing for the cleaned copies, which therefore lose the keys the reader did not know.
    const auto unknownOf = [&](const char* section, QString& out) {
        if (chart)
            for (const LayoutKey& key : layout.unknown)
                if (key.section == QLatin1String(section))
                    line(out, key.key, key.value);
    };

    // The nodes go to a text of their own first, because StepCount stands ahead of them in the
    // file and is known only once the deleted ones are skipped.
    QString stepsText;
    int written = 0;
    for (const TStep& step : layout.coord.steps) {
        if (!chart && step.deleted)
            continue;
        for (const NodeKey& k : kStepKeys) {
            // Traced for childcount0, whose bits are 2 and 4: the chart, 1, shares none and skips
            // it; the cleaned organogram, 2, passes the first test but stops at kProjectOnly; the
            // cleaned project writes it.
            if (!(k.writers & who) || ((k.writers & kProjectOnly) && !project))
                continue;
            // The index counts the nodes written, not those in the list, so keys stay without gaps
            // below StepCount: of three nodes with the middle one deleted, a cleaned copy writes
            // indexes 0 and 1 and the count 2.
            const QString key = QString::fromLatin1(k.name) + QString::number(written);
            if (k.text)
                line(stepsText, key, step.*k.text);
            else if (k.integer)
                line(stepsText, key, QString::number(step.*k.integer));
            else
                line(stepsText, key, step.*k.flag ? QStringLiteral("1") : QStringLiteral("0"));
        }
        ++written;
    }

    QString out = u'[' + QString::fromLatin1(kOptions) + QStringLiteral("]\n");
    line(out, QString::fromLatin1(kScale), QString::number(layout.scale));
    line(out, QString::fromLatin1(kStepCount), QString::number(written));
    if (chart) {
        line(out, QString::fromLatin1(kDelStepCount), QString::number(layout.coord.deletedSteps.size()));
        line(out, QString::fromLatin1(kConnCount), QString::number(layout.coord.steps1.size()));
    }
    unknownOf(kOptions, out);
    out += u'[' + QString::fromLatin1(kSteps) + QStringLiteral("]\n") + stepsText;
    unknownOf(kSteps, out);
    if (chart) {
        out += u'[' + QString::fromLatin1(kConns) + QStringLiteral("]\n");
        for (size_t c = 0; c < layout.coord.steps1.size(); ++c) {
            line(out, QString::fromLatin1(kSource) + QString::number(c), QString::number(layout.coord.steps1[c]));
            // The lists are separate vectors and may differ in length in a Layout not filled by
            // ReadLayout; a connection without a target entry is written as -1.
            line(out, QString::fromLatin1(kTarget) + QString::number(c),
                 QString::number(c < layout.coord.steps2.size() ? layout.coord.steps2[c] : -1));
            // A line that ends on no block keeps where it ends.
            if (c < layout.coord.endX.size() && c < layout.coord.endY.size()
                && (layout.coord.endX[c] != 0 || layout.coord.endY[c] != 0)) {
                // Both are written when either is not 0, so an end at 0,120 keeps its zero. A pair
                // left out reads back as 0,0, the same values.
                line(out, QString::fromLatin1(kEndX) + QString::number(c), QString::number(layout.coord.endX[c]));
                line(out, QString::fromLatin1(kEndY) + QString::number(c), QString::number(layout.coord.endY[c]));
            }
        }
        unknownOf(kConns, out);
        out += u'[' + QString::fromLatin1(kDelSteps) + QStringLiteral("]\n");
        for (size_t d = 0; d < layout.coord.deletedSteps.size(); ++d)
            line(out, QString::fromLatin1(kDataId) + QString::number(d), layout.coord.deletedSteps[d].dataId);
        unknownOf(kDelSteps, out);
        // Sections the chart does not know, whole.
        QStringList others;
        // Gathers each foreign section name once, in order of first appearance, so that its keys
        // come out under a single header.
        for (const LayoutKey& key : layout.unknown)
            if (!QStringList{kOptions, kSteps, kConns, kDelSteps}.contains(key.section)
                && !others.contains(key.section))
                others << key.section;
        for (const QString& section : others) {
            out += u'[' + section + QStringLiteral("]\n");
            for (const LayoutKey& key : layout.unknown)
                if (key.section == section)
                    line(out, key.key, key.value);
        }
    }
    return out;
}

}  // namespace zentra::diagrams
