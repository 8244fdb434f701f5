#include "storage/tables/ztable.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/connection.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_rewrite.h"
#include "storage/sql/sql_table.h"

#include <algorithm>

namespace zentra {

std::atomic<int> PostTraceFlag{0};

void RaiseSessionError(TZThread* session, const QString& text)
{
    if (session)
        session->LastError = text;
    throw Exception(text);
}

TZTable::TZTable(TZThread* session) : Session(session)
{
    if (Session) {
        Dialect = Session->SqlFlavour;
        m_data.setConnection(Session->Connection.get());
    }
}

TZTable::~TZTable()
{
    OfflineCopy.reset();
    DeletedKeys.clear();
}

void TZTable::SetTableName(const QString& name)
{
    if (IsActive())
        return;
    SourceTable = name;
    const QString text = sql::TableCommandText(Dialect, name);
    if (Dialect == dialect::MsAccess)
        m_data.setTableName(name);
    else if (!text.isEmpty())
        CommandText = text;
}

void TZTable::Activate(bool open)
{
    m_seekRead.valid = false;
    if (!open) {
        m_data.close();
        return;
    }
    if (Dialect == dialect::MsSqlServer && Tag && Tag->roschema)
        CommandText = sql::StripTableBrackets(CommandText, Tag->name);
    try {
        if (Session && !m_data.connection())
            m_data.setConnection(Session->Connection.get());
        if (Dialect != dialect::MsAccess)
            m_data.setCommandText(CommandText);
        m_data.open();
        if (Dialect == dialect::MsAccess && !CurIndex.isEmpty())
            m_data.setIndexName(CurIndex);
    } catch (const std::exception& error) {
        m_data.close();
        LogError(error);
        LogTrace(Dialect == dialect::MsAccess ? SourceTable : CommandText);
    }
}

void TZTable::SetKeyedOnly(bool on)
{
    m_seekRead.valid = false;
    m_keyedOnly = on && Dialect == dialect::MsAccess;
    if (m_keyedOnly)
        m_data.setRowFilter({}, {});  // nothing is read until a seek names its rows
    else
        m_data.clearRowFilter();
}

// A keyed table reads only the rows the seek can match: those whose leading index fields
// equal the values. Only plain numbers in number fields compare in the database as the
// seek compares them; any other value (the seek reads numbers out of texts leniently),
// a text field (folded by the seek, not always by the column) or a date (sought by its
// shown text) leaves the keyed mode, and the table is read whole from then on.
void TZTable::narrowToSeek(const QVariantList& values)
{
    const QStringList& fields = m_data.indexFields();
    const qsizetype count = std::min(values.size(), fields.size());
    bool comparable = count > 0;
    for (qsizetype i = 0; i < count && comparable; ++i) {
        const TSField* field = Tag ? Tag->FindFieldDef(fields[i]) : nullptr;
        bool plainNumber = false;
        values[i].toString().trimmed().toDouble(&plainNumber);
        comparable = field && ftype::IsNumericKey(field->dtype) && plainNumber;
    }
    if (!comparable) {
        SetKeyedOnly(false);
        return;
    }
    m_data.setRowFilter(fields.mid(0, count), values.mid(0, count));
}

bool TZTable::ReadKeyedRows(const QStringList& columns, const QVariantList& values)
{
    Activate(false);
    m_data.setRowFilter(columns, values);
    Activate(true);
    return IsActive() && !m_data.isEmpty();
}

void TZTable::ChangeIndex(const QString& name)
{
    if (name == CurIndex)
        return;
    CurIndex = name;
    if (Dialect == dialect::MsAccess && IsActive())
        m_data.setIndexName(name);
}

bool TZTable::seekStillRead(const QVariantList& values) const
{
    const db::Connection* connection = m_data.connection();
    return m_keyedOnly && m_seekRead.valid && connection && m_data.state() == db::Dataset::State::Browse
           && m_seekRead.index == CurIndex && m_seekRead.values == values
           && m_seekRead.stamp == connection->writeStamp(SourceTable);
}

bool TZTable::SeekValues(const QVariantList& values)
{
    if (Dialect == dialect::MsAccess) {
        // The lines of one event seek their event again and again: the rows read for it
        // stand while nothing wrote the table.
        if (seekStillRead(values))
            return m_data.seek(values);
        Activate(false);
        m_data.setIndexName(CurIndex);
        if (m_keyedOnly)
            narrowToSeek(values);
        m_data.open();
        if (m_keyedOnly && m_data.connection())
            m_seekRead = {true, values, CurIndex, m_data.connection()->writeStamp(SourceTable)};
        return m_data.seek(values);
    }
    if (Dialect != dialect::MsSqlServer && Dialect != dialect::Oracle)
        return false;

    QStringList texts;
    for (const QVariant& value : values)
        texts << value.toString();
    QList<sql::SeekField> fields;
    const bool schemaIndex = Tag != nullptr;
    if (!schemaIndex) {
        int type = 1;
        if (db::Field* field = m_data.isActive() ? m_data.findField(CurIndex) : nullptr)
            type = field->typeCode();
        fields << sql::SeekField{CurIndex, type};
    } else {
        TSIndex* index = Tag->FindIndex(CurIndex);
        if (!index)
            throw Exception(QStringLiteral("Index '%1' not found").arg(CurIndex));
        for (const QString& name : index->fields.split(u';', Qt::SkipEmptyParts)) {
            TSField* field = Tag->FindFieldDef(name);
            fields << sql::SeekField{name, field ? int(field->dtype) : 1};
        }
    }
    const QString statement = sql::SeekStatement(Dialect, SourceTable, fields, texts, schemaIndex);
    Activate(false);
    CommandText = statement;
    Activate(true);
    if (!m_data.isActive() || m_data.isEmpty())
        return false;
    m_data.first();
    return true;
}

db::Dataset& TZTable::browsed()
{
    return Offline && OfflineCopy ? static_cast<db::Dataset&>(*OfflineCopy) : m_data;
}

const db::Dataset& TZTable::browsed() const
{
    return Offline && OfflineCopy ? static_cast<const db::Dataset&>(*OfflineCopy) : m_data;
}

void TZTable::append()
{
    PostKind = 3;
    db::Dataset::append();
}

void TZTable::insert()
{
    PostKind = 3;
    db::Dataset::insert();
}

void TZTable::edit()
{
    PostKind = 2;
    db::Dataset::edit();
}

void TZTable::post()
{
    PostTraceFlag = 1;
    try {
        db::Dataset::post();
    } catch (const std::exception& error) {
        // The failure of this post is raised, never an error an earlier statement of the
        // session left behind; a table event's own refusal keeps the words it gave.
        const QString caught = ExceptionMessage(error);
        if (Session && !caught.isEmpty() && caught == Session->LastError)
            RaiseSessionError(Session, caught);
        RaiseSessionError(Session, SourceTable + QStringLiteral(": ") + caught + u' ');
    }
}

}  // namespace zentra
