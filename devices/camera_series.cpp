#include "devices/camera_series.h"

#include "platform/base/exception.h"
#include "platform/format/number_text.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <limits>

namespace zentra::devices {

const QString kPictureDocumentType = QStringLiteral("ΕΙΚΟΝΕΣ ΕΜΒΡΥΩΝ");

namespace {

const QString kOne = QStringLiteral("oneembryo");
const QString kAll = QStringLiteral("allembryos");

qint64 WholeOr(const QString& text, qint64 otherwise)
{
    qint64 value = 0;
    return TryStrToInt64(text.trimmed(), value) ? value : otherwise;
}

}  // namespace

void CameraSeries::Prepare(const QString& mode, const QStringList& values)
{
    if (mode != kOne && mode != kAll)
        throw Exception(QStringLiteral("The camera takes pictures in the modes \"%1\" and \"%2\", not \"%3\"")
                            .arg(kOne, kAll, mode));
    if (!m_host.session)
        throw Exception(QStringLiteral("The camera has no database session"));
    m_mode = mode;
    m_format = values.value(2);
    m_prefix = QStringLiteral("pic") + values.value(1);
    const CameraSeriesHost::CallingRecord calling =
        m_host.callingRecord ? m_host.callingRecord(values.value(0), mode == kOne ? values.value(4) : QString())
                             : CameraSeriesHost::CallingRecord{};
    m_day = calling.day;
    if (mode == kOne) {
        m_key = values.value(1);
        m_caption = values.value(3);
        m_count = 1;
        moveTo(calling.column - 1);
    } else {
        m_series = values.value(1);
        qint64 count = 0;
        if (!TryStrToInt64(values.value(3).trimmed(), count) || count < 1 || count > 999)
            throw EConvertError(QStringLiteral("'%1' is not a valid item count").arg(values.value(3)));
        m_count = int(count);
        m_caption = values.value(4);
        m_key = QueryValue(m_host.session,
                           QStringLiteral("SELECT TRY_YPER FROM e_TRY_YPER WHERE (EDAY = :DAY) AND (TRY = :TRY)"),
                           {m_day, m_series});
        moveTo(1);
    }
    for (auto& row : m_status)
        row.fill(QString());
    m_lastStatusRow = 0;
    const QList<ServiceRow> status =
        QueryRows(m_host.session, QStringLiteral("SELECT * FROM e_TRY_EMBR_STATUS WHERE (EDAY = :DAY)"), {m_day});
    if (status.size() == 1) {
        ServiceRow row;
        for (auto it = status.front().begin(); it != status.front().end(); ++it)
            row.insert(it.key().toUpper(), it.value());
        for (int r = 1; r <= 3; ++r) {
            const QString line = row.value(QStringLiteral("LINE%1").arg(r));
            if (line.isEmpty())
                continue;
            const QStringList items = line.split(u',');
            for (int c = 0; c < 9 && c < items.size(); ++c)
                m_status[size_t(r - 1)][size_t(c)] = items[c].trimmed();
            m_lastStatusRow = r;
        }
    }
}

QString CameraSeries::ItemCaption() const
{
    return QStringLiteral("Ημερα %1, Εμβρυο %2").arg(m_day).arg(m_item);
}

QString CameraSeries::PictureName() const
{
    const bool bitmap = m_format.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0;
    return QStringLiteral("%1_%2_%3%4").arg(m_prefix, m_day).arg(m_item).arg(bitmap ? "1.bmp" : "1.jpg");
}

void CameraSeries::moveTo(int item)
{
    m_index = item;
    m_item = item;
    Code.clear();
}

bool CameraSeries::PressStatus(int row, int column)
{
    if (row == 1)
        Code.clear();
    Code += StatusCaption(row, column);
    return row == m_lastStatusRow;
}

QString CameraSeries::Take(const QImage& frame, bool skip, const QString& scale)
{
    if (m_finished)
        return {};
    checkProps();
    QString stored;
    if (!skip) {
        const qint64 percent = WholeOr(scale, 80);
        if (percent < std::numeric_limits<qint32>::min() || percent > std::numeric_limits<qint32>::max())
            throw ERangeError(QStringLiteral("The scale %1 is out of range").arg(scale));
        const QSize size(int(qint64(frame.width()) * percent / 100), int(qint64(frame.height()) * percent / 100));
        // A scale that leaves no picture keeps the frame as it is.
        const QImage scaled =
            size.isEmpty() ? frame : frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QDir temp(QDir(m_host.resourcesFolder).filePath(QStringLiteral("TEMP")));
        QDir().mkpath(temp.path());
        const QString name = PictureName();
        if (!scaled.save(temp.filePath(name), name.endsWith(QLatin1String(".bmp")) ? "BMP" : "JPG"))
            throw EInOutError(QStringLiteral("The picture %1 cannot be saved").arg(temp.filePath(name)));
        if (!m_host.storeDocument)
            throw Exception(QStringLiteral("The camera has no document store"));
        const QString reference = m_host.storeDocument(QStringLiteral("e_TRY_YPER"), m_key, temp.filePath(name),
                                                       ItemCaption(), kPictureDocumentType);
        update(&reference);
        stored = temp.filePath(name);
        keepLocalCopy(stored, reference);
    } else {
        update(nullptr);
    }
    if (m_mode == kOne || m_index + 1 == m_count + 1)
        m_finished = true;
    else
        moveTo(m_index + 1);
    return stored;
}

void CameraSeries::Back()
{
    if (m_mode == kAll && m_index > 1)
        moveTo(m_index - 1);
}

void CameraSeries::SelectThumbnail(int index, bool skip)
{
    checkProps();
    const QString none;
    update(skip ? nullptr : &none);
    if (m_mode == kOne || index + 1 == m_count + 1)
        m_finished = true;
    else
        moveTo(index + 1);
}

// The copy is the user's own: nothing reads it, so a file that cannot be copied costs
// only the copy.
void CameraSeries::keepLocalCopy(const QString& file, const QString& reference) const
{
    const QDir edits(QDir(m_host.resourcesFolder).filePath(QStringLiteral("My Edits")));
    const QString target = edits.filePath(reference.section(u';', 0, 0) + u'_' + reference.section(u';', 1));
    if (QDir().mkpath(edits.path()) && !QFile::exists(target))
        QFile::copy(file, target);
}

// Checked before anything is stored, so that a pair that cannot be written leaves no
// picture behind either.
void CameraSeries::checkProps() const
{
    static const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const auto& prop : Props) {
        const QString column = prop.first + QString::number(m_item);
        if (!kPlainName.match(column).hasMatch())
            throw Exception(QStringLiteral("\"%1\" is no column name").arg(column));
    }
}

// The item's columns are named by its number, which the series counts itself, and by the
// captions of the script's pairs (checkProps); the key and the values are bound.
void CameraSeries::update(const QString* picture)
{
    const QString item = QString::number(m_item);
    QString set = QStringLiteral("NUM%1 = :NUM").arg(item);
    QStringList values = {Code};
    if (picture) {
        set = QStringLiteral("D%1 = :D, ").arg(item) + set;
        values.prepend(*picture);
    }
    for (size_t i = 0; i < Props.size(); ++i) {
        set += QStringLiteral(", %1%2 = :P%3").arg(Props[i].first, item).arg(i);
        values << Props[i].second;
    }
    values << m_key;
    ExecuteStatement(m_host.session, QStringLiteral("UPDATE e_TRY_YPER SET %1 WHERE (TRY_YPER = :KEY)").arg(set),
                     values);
}

}  // namespace zentra::devices
