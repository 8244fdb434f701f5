/*
 * Moves a document's master and child rows between forms through one flat-table file per table.
 * Copying saves each offline copy as it stands. Pasting first loads the files into tables of their
 * own, then writes over the master's current row, rebuilds each child copy and finally adjusts the
 * key columns to the form's mode. Columns are matched by name, so the two forms may order them
 * differently. Both directions reach the rows through the same check, which raises when a table
 * has no offline copy.
 */
#include "storage/resources/offline_copy.h"

#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"
#include "storage/tables/ztable.h"

#include <memory>

namespace zentra {

namespace {

TZFlatTable& offlineCopyOf(const TTransTable& part)
{
    // The message reads the table's name only when there is a table, so a null pointer ends in
    // this exception too.
    if (!part.table || !part.table->Offline || !part.table->OfflineCopy)
        throw Exception(QStringLiteral("Table %1 has no offline copy")
                            .arg(part.table ? part.table->SourceTable : QStringLiteral("(none)")));
    return *part.table->OfflineCopy;
}

bool isProtected(const TTransTable& part, const QString& column)
{
    // An empty function object means that no column is protected; calling it untested would throw
    // std::bad_function_call.
    return part.isProtected && part.isProtected(column);
}

// Writes the source's current row into the target's row being edited, column by name.
void writeRow(TZFlatTable& target, TZFlatTable& source, const TTransTable& part)
{
    // The caller puts the target into edit or append state before and posts after. Source columns
    // the target lacks are skipped, and target columns the source lacks keep their value.
    for (int i = 0; i < source.fieldCount(); ++i) {
        TZFlatField& from = source.field(i);
        TZFlatField* to = target.findField(from.fieldName());
        if (!to || isProtected(part, to->fieldName()))
            continue;
        // A null goes over as a null, not as whatever text asString gives for it.
        if (from.isNull())
            to->clear();
        else
            to->setAsString(from.asString());
    }
}

// Sets the key column of every row: empty, or the given text.
void setKeys(TZTable& table, const QString& key)
{
    TZFlatTable& copy = *table.OfflineCopy;
    TZFlatField* field = table.KeyField.isEmpty() ? nullptr : copy.findField(table.KeyField);
    if (!field)
        return;
    // A row order over the key would move rows while they are walked.
    const QString fieldNames = copy.indexFieldNames();
    const QString indexName = copy.indexName();
    copy.setIndexFieldNames(QString());
    for (copy.first(); !copy.eof(); copy.next()) {
        copy.edit();
        if (key.isEmpty())
            field->clear();
        else
            field->setAsString(key);
        copy.post();
    }
    // Both values were saved before the order was cleared. A named index wins; otherwise the field
    // list goes back, which may be empty.
    if (!indexName.isEmpty())
        copy.setIndexName(indexName);
    else
        copy.setIndexFieldNames(fieldNames);
    copy.first();
}

std::unique_ptr<TZFlatTable> loadCopyFile(const TTransTable& part, const TZThread& context)
{
    // Called for its exception alone: a table that cannot take the paste is found while the files
    // are still being loaded.
    offlineCopyOf(part);
    auto file = std::make_unique<TZFlatTable>();
    file->loadFromFile(OfflineCopyFile(*part.table, context));
    SetDataSetActive(*file, true);
    return file;
}

}  // namespace

QString OfflineCopyFile(const TZTable& table, const TZThread& context)
{
    const QString name = QStringLiteral("_") + table.SourceTable;
    // The empty name needs a test of its own, because "_" alone would pass as a plain file name. A
    // table "ORDERS" gives "_ORDERS".
    if (table.SourceTable.isEmpty() || !IsPlainFileName(name))
        throw EInOutError(QStringLiteral("\"%1\" cannot name a copy file").arg(name));
    return ResolvePath(JoinStoredPath(ResourceFolderOf(context), name));
}

void CopyTrans(const TTransDocument& document, TZThread& context)
{
    offlineCopyOf(document.master).saveToFile(OfflineCopyFile(*document.master.table, context));
    for (const TTransTable& child : document.children)
        offlineCopyOf(child).saveToFile(OfflineCopyFile(*child.table, context));
}

void PasteTrans(TTransDocument& document, TZThread& context)
{
    const std::unique_ptr<TZFlatTable> masterFile = loadCopyFile(document.master, context);
    std::vector<std::unique_ptr<TZFlatTable>> childFiles;
    for (const TTransTable& child : document.children)
        childFiles.push_back(loadCopyFile(child, context));

    TZFlatTable& master = offlineCopyOf(document.master);
    SetDataSetActive(master, true);
    // The loop does not move the master, so each file row lands on the same current row, and a
    // null in a later row clears what an earlier one wrote. An empty file leaves the row as it
    // was.
    for (masterFile->first(); !masterFile->eof(); masterFile->next()) {
        master.edit();
        writeRow(master, *masterFile, document.master);
        master.post();
    }

    // childFiles was filled in the order of document.children, so one index pairs a file with its
    // table.
    for (size_t i = 0; i < document.children.size(); ++i) {
        const TTransTable& child = document.children[i];
        TZTable& table = *child.table;
        TZFlatTable& copy = offlineCopyOf(child);
        SetDataSetActive(copy, true);
        if (copy.recordCount() > 0 && document.mode == kFormModeEdit) {
            // Saving the form deletes the rows the paste replaces. A row never saved has
            // no key and nothing to delete.
            QStringList keys;
            if (TZFlatField* key = table.KeyField.isEmpty() ? nullptr : copy.findField(table.KeyField))
                for (copy.first(); !copy.eof(); copy.next())
                    if (!key->isNull() && !key->asString().isEmpty())
                        keys << key->asString();
            table.DeletedKeys = keys;
            table.DeletedKeyCount = qint32(keys.size());
        }
        // Has to follow the gathering of the keys above, which reads them from the rows removed
        // here.
        EmptyFlatTable(copy);
        TZFlatTable& file = *childFiles[i];
        for (file.first(); !file.eof(); file.next()) {
            copy.append();
            writeRow(copy, file, child);
            copy.post();
        }
    }

    // Runs after the rows are written, because writeRow also brings over the key column when it is
    // not protected, and those keys belong to the copied document. With mode edit and editedKey
    // "17" the master rows get 17 and the child rows an empty key; in any other mode than these
    // two the keys stay as pasted.
    if (document.mode == kFormModeAppend) {
        setKeys(*document.master.table, QString());
        for (const TTransTable& child : document.children)
            setKeys(*child.table, QString());
    } else if (document.mode == kFormModeEdit) {
        setKeys(*document.master.table, document.editedKey);
        for (const TTransTable& child : document.children)
            setKeys(*child.table, QString());
    }
}

}  // namespace zentra
