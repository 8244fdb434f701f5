#pragma once
// A day's series of pictures, one per item, as the camera window takes them: the item's
// caption and picture name, the status code built from up to three rows of status
// buttons (e_TRY_EMBR_STATUS), and for each item a picture scaled and saved as JPEG or
// BMP, stored as a document of the day's e_TRY_YPER row, whose D<n> and NUM<n> columns
// receive the picture's reference and the status code. Two capture modes exist:
// "oneembryo" (one item of a row the calling form names) and "allembryos" (items 1 to N
// of a series); any other is refused, as it would leave the row's key unknown.

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace zentra {
class TZThread;
}

namespace zentra::devices {

// The document type pictures are filed under.
extern const QString kPictureDocumentType;

struct CameraSeriesHost {
    TZThread* session = nullptr;  // where e_TRY_YPER and e_TRY_EMBR_STATUS are read and written
    QString resourcesFolder;
    // The calling form (by the handle scripts know it by) and, when given, the column of
    // its list to make current: the record number of its first data group's current row
    // (the day) and the current column of its list.
    struct CallingRecord {
        QString day;
        int column = 0;
    };
    std::function<CallingRecord(const QString& form, const QString& column)> callingRecord;
    // Files RESOURCES\TEMP\<name> as a document of the table's record; "<key>;<stored name>".
    std::function<QString(const QString& table, const QString& key, const QString& file, const QString& description,
                          const QString& type)>
        storeDocument;
};

class CameraSeries {
public:
    explicit CameraSeries(CameraSeriesHost host) : m_host(std::move(host)) {}

    // values: 0 calling form, 1 record key or series, 2 "JPG" or "BMP", 3 caption or item
    // count, 4 list column or caption. Raises for another mode, and for an item count
    // that is no whole number.
    void Prepare(const QString& mode, const QStringList& values);

    QString Mode() const { return m_mode; }
    QString Caption() const { return m_caption; }  // the window's
    QString ItemCaption() const;                   // "Ημερα <day>, Εμβρυο <item>"
    QString PictureName() const;                   // pic<v1>_<day>_<item>1.jpg
    QString RecordKey() const { return m_key; }
    QString Day() const { return m_day; }
    int ItemNumber() const { return m_item; }
    int ItemCount() const { return m_count; }
    bool Finished() const { return m_finished; }

    // Status buttons: the caption of row r (1-3), column c (1-9), empty for none.
    QString StatusCaption(int row, int column) const { return m_status[size_t(row - 1)][size_t(column - 1)]; }
    int LastStatusRow() const { return m_lastStatusRow; }
    QString Code;  // the item's status code, as typed or built by the buttons
    // Further columns written with the item: each name is a caption the script gave plus
    // the item number, each value a text. Names must be plain column names.
    std::vector<std::pair<QString, QString>> Props;
    // A status button pressed; true when its row is the last, which takes the picture.
    bool PressStatus(int row, int column);

    // The picture of the current item (a null frame with `skip`: only the status code is
    // written), scaled by `scale` percent (80 when it is no whole number); then the next
    // item. Returns the stored picture's file, empty for a skip. A copy of each picture
    // stays in RESOURCES/My Edits as <document>_<stored name>, an existing one kept.
    QString Take(const QImage& frame, bool skip, const QString& scale);
    void Back();
    // The thumbnail i (from 0) chosen: the current item's row gets an empty picture
    // (unless skipped) and its code, and item i + 1 becomes current.
    void SelectThumbnail(int index, bool skip);

private:
    void moveTo(int item);
    void update(const QString* picture);
    void keepLocalCopy(const QString& file, const QString& reference) const;
    void checkProps() const;

    CameraSeriesHost m_host;
    QString m_mode, m_format, m_caption, m_key, m_day, m_series, m_prefix;
    int m_item = 0, m_count = 1, m_index = 1, m_lastStatusRow = 0;
    bool m_finished = false;
    std::array<std::array<QString, 9>, 3> m_status;
};

}  // namespace zentra::devices
