#pragma once
// Translations of user-interface texts: the rows of OV_UMESSAGE of one language, looked
// up by the key the code and the resources ask for ("Close All Forms", "DLG_ATTENTION").
//
// A table is filled once by Load and then only read. Reloads build a new table and swap
// it in whole (TUMessagesHolder), so a reader on another thread never sees half of one.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace zentra {

class RowSource;

struct TUMessage {
    QString MNUMBER;  // message number, read as text
    QString MSG1;     // the key the code asks for
    QString MSG2;     // English; also used when MSG3 is empty
    QString MSG3;     // the text in the table's language
};

class TUMessages {
public:
    // Refills the table with the rows of the main session's `language` and rewrites the
    // file <resourceFolder>\<language>.LNG with their MSG1=MSG3 lines. "GREEK", "HELLENIC"
    // and "ENGLISH" all read the HELLENIC rows (English in MSG2, Greek in MSG3).
    // A failing query raises and leaves the rows read so far, writing no file; a file that
    // cannot be written raises after the table is complete.
    void Load(RowSource& source, const QString& language, const QString& resourceFolder);

    // The display text of `key` formatted with the first four `args`: MSG3 unless the
    // language is exactly "ENGLISH" or MSG3 is empty, then MSG2. Without a row for the key,
    // the key followed by a blank and each argument. A template that does not fit text
    // arguments raises EConvertError.
    QString Translate(const QString& key, const QStringList& args = {}) const;

    // Whether the table has a row for `key`.
    bool Has(const QString& key) const { return m_firstIndex.contains(key); }
    int Count() const { return int(m_items.size()); }
    const QList<TUMessage>& Items() const { return m_items; }
    // The main session's language the table was loaded for; it chooses MSG2 or MSG3.
    const QString& Language() const { return m_language; }

    // The language whose rows a session language reads.
    static QString RowLanguage(const QString& sessionLanguage);
    static QStringList QueryLines(const QString& rowLanguage);
    static QString LngFilePath(const QString& resourceFolder, const QString& language);

private:
    QList<TUMessage> m_items;
    QHash<QString, qsizetype> m_firstIndex;  // key -> index of its first row
    QString m_language;
};

using TUMessagesPtr = std::shared_ptr<const TUMessages>;

// The table a session context translates with. Get and Set may be called from any
// thread; a table, once set, is never changed.
class TUMessagesHolder {
public:
    TUMessagesPtr Get() const { return m_current.load(std::memory_order_acquire); }
    void Set(TUMessagesPtr messages) { m_current.store(std::move(messages), std::memory_order_release); }

    // Loads a new table and swaps it in for the old one, even when the load failed partway
    // (the session goes on with what was read); the error is returned, not raised (empty
    // text when the load succeeded).
    QString Reload(RowSource& source, const QString& language, const QString& resourceFolder);

private:
    std::atomic<TUMessagesPtr> m_current;
};

// The session service's translation of a user-interface text: empty stays empty; without
// a table, or when the translation is empty, the text itself. The template is formatted
// with no arguments, so one that asks for an argument raises EConvertError.
QString TranslateWith(const TUMessages* messages, const QString& text);

// ".LNG" files: one "key=text" line per row, CR LF line ends, code page 1253.
// Written through a temporary file and a rename; raises EFCreateError or EInOutError.
void WriteLngFile(const QString& path, const QList<QPair<QString, QString>>& lines);
// Each line split at its first "="; a line without one is a key with an empty text.
// Raises EInOutError when the file cannot be read.
QList<QPair<QString, QString>> ReadLngFile(const QString& path);

}  // namespace zentra
