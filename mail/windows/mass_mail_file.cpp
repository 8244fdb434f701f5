/*
 * Writes and reads the mass-mail query as a tagged resource stream. Both directions must agree on
 * the order of version byte and kind word, on the tag numbers, and on which records are plain
 * strings and which are Ansi strings. A change to one side needs the same change to the other.
 */
#include "mail/windows/mass_mail_file.h"

#include "platform/base/exception.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <QFile>

namespace zentra {

void WriteMassMailQuery(const QString& path, const MassMailQueryFile& file)
{
    TRes res;
    res.WriteVersionByte(1);
    res.WriteKindWord(kMassMailQueryKind);
    res.WriteString(1, file.title);
    res.WriteAnsiString(2, file.designedSql);
    res.WriteAnsiString(3, file.querySql);
    res.WriteAnsiString(4, file.layout);
    // Closes the list of records; it has to follow the last one.
    res.WriteEndTag();
    res.SaveToFile(path);
}

MassMailQueryFile ReadMassMailQuery(const QString& path)
{
    QFile data(path);
    if (!data.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The query file \"%1\" cannot be read").arg(path));
    TRes res(data.readAll());
    // The version is not checked, but it must be read to get to the kind word behind it.
    res.ReadVersionByte();
    if (res.ReadKindWord() != kMassMailQueryKind)
        throw EInOutError(QStringLiteral("\"%1\" is no mass-mail query file").arg(path));
    MassMailQueryFile file;
    // Records are matched by tag, not by position, and a record that is absent leaves its field
    // empty.
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                      switch (tag) {
                      case 1: file.title = res.ReadString(size); return true;
                      case 2: file.designedSql = res.ReadAnsiString(size); return true;
                      case 3: file.querySql = res.ReadAnsiString(size); return true;
                      case 4: file.layout = res.ReadAnsiString(size); return true;
                      default: return false;
                      }
                  }});
    return file;
}

}  // namespace zentra
