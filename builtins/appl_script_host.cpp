/*
 * Answers what running scripts ask of the application: settings, messages, session values,
 * embedded queries and data sets found by name. Most session questions go through contextOr, which
 * falls back to the main session, and then read the session or its application. CreateQuery puts
 * the real query in the shared registry m_queries and hands the script a thin block that refers to
 * it weakly. DataSetByName searches that registry, the named in-memory tables and the form data,
 * and ReadFieldRef builds on it to read single fields. The named tables and seek lists are guarded
 * by m_namesLock.
 */
#include "builtins/appl_script_host.h"

#include "builtins/builtin_ports.h"
#include "builtins/data/table_object_handles.h"
#include "builtins/forms/menu_builtins.h"
#include "builtins/forms/script_form_data.h"

#include "builtins/count_char.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_builtins.h"

#include <QRegularExpression>
#include <QTextStream>

namespace zentra {

namespace {

// A "start_sql" block's query: its lines go straight into the real query, which lives in
// the registry and may be freed there (FreeEmbSQL, a block re-made under its name) while a
// procedure still holds this. A named query stays with the registry after the procedure
// lets go, to be found by name later; an unnamed one has nobody else to free it, so it goes
// with this (unless it was named meanwhile).
class TBlockQuery final : public ScriptQuery {
public:
    // Holds weak references only, so a block kept by a procedure prolongs the life of neither the
    // query nor the registry. `unnamed` records how the block was made and does not change later,
    // which is why the destructor leaves the final decision to FreeIfUnnamed.
    TBlockQuery(std::weak_ptr<TZQuery> query, QString handle, std::weak_ptr<TEmbeddedQueries> registry, bool unnamed)
        : m_query(std::move(query)), m_handle(std::move(handle)), m_registry(std::move(registry)), m_unnamed(unnamed)
    {}
    ~TBlockQuery() override
    {
        if (!m_unnamed)
            return;
        // When the registry has already gone with the host, there is nothing left to free.
        if (const auto registry = m_registry.lock())
            registry->FreeIfUnnamed(m_handle);
    }
    void AddLine(const QString& line) override
    {
        // Lines added after the query was freed are dropped silently.
        if (const auto query = m_query.lock())
            query->SQL.append(line);
    }
    const QString& handle() const { return m_handle; }

private:
    std::weak_ptr<TZQuery> m_query;
    QString m_handle;
    std::weak_ptr<TEmbeddedQueries> m_registry;
    bool m_unnamed;
};

}  // namespace

TApplScriptHost::TApplScriptHost(ProcessContext& context) : m_context(context) {}

TApplScriptHost::~TApplScriptHost()
{
    m_queries->FreeAll();
}

// The result is still null when no ports are registered, the MainSession port is unset or it
// returns null, so every caller has to check it.
TZThread* TApplScriptHost::contextOr(TZThread* session) const
{
    if (session)
        return session;
    const BuiltinPorts* ports = m_context.Find<BuiltinPorts>();
    return ports && ports->MainSession ? ports->MainSession() : nullptr;
}

const FormatSettings& TApplScriptHost::Format() const
{
    return AppFormatSettings();
}

int TApplScriptHost::Setting(const QString& name) const
{
    if (name.compare(QLatin1String("Show error History"), Qt::CaseInsensitive) == 0)
        return m_context.Settings.ShowErrorHistory;
    if (name.compare(QLatin1String("Show code History"), Qt::CaseInsensitive) == 0)
        return m_context.Settings.ShowCodeHistory;
    if (name.compare(QLatin1String("Compile Script"), Qt::CaseInsensitive) == 0)
        return m_context.Settings.CompileScript;
    // The three names above match in any letter case; any other name gets the base host's answer.
    return ScriptHost::Setting(name);
}

// Read on every procedure run: the fields themselves, not the lookup by name above.
bool TApplScriptHost::ShowCodeHistory() const
{
    // Only exactly 1 switches this on; another nonzero value counts as off, although Setting would
    // return it unchanged.
    return m_context.Settings.ShowCodeHistory == 1;
}

bool TApplScriptHost::ShowErrorHistory() const
{
    return m_context.Settings.ShowErrorHistory == 1;
}

void TApplScriptHost::WriteTrace(const QString& line)
{
    LogTrace(line);
}

void TApplScriptHost::ShowUserMessage(const QString& key, const QString& arg)
{
    if (const BuiltinPorts* ports = m_context.Find<BuiltinPorts>(); ports && ports->ShowUserMessage)
        ports->ShowUserMessage(key, arg);
}

void TApplScriptHost::ShowMessage(const QString& text)
{
    if (zentra::IsGuiMode()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        return;
    }
    LogNotice(QStringLiteral("message: ") + text);
    QTextStream(stdout) << text << Qt::endl;
}

void TApplScriptHost::RequestTerminate()
{
    if (const BuiltinPorts* ports = m_context.Find<BuiltinPorts>(); ports && ports->Terminate)
        ports->Terminate();
}

bool TApplScriptHost::IsGuiMode() const
{
    // The qualifier is essential: inside the class the bare name means this method, which would
    // then call itself without end.
    return zentra::IsGuiMode();
}

bool TApplScriptHost::HasSchema(TZThread* session) const
{
    const TZThread* context = contextOr(session);
    return context && context->Application && context->Application->Schema;
}

QStringList TApplScriptHost::LoadScriptFile(const QString& name, TZThread* session)
{
    QStringList lines;
    zentra::LoadScriptFile(name, lines, contextOr(session));
    return lines;
}

QString TApplScriptHost::ResourcesFolder(TZThread* session) const
{
    const TZThread* context = contextOr(session);
    return context && context->Application ? context->Application->ResourceFolder : QString();
}

QString TApplScriptHost::AppParam(const QString& name) const
{
    const TZThread* context = contextOr(nullptr);
    return context ? GetAppParam(context->Application, name) : QString();
}

void TApplScriptHost::LogException(const QString& message)
{
    LogError(Exception(message));
}

QString TApplScriptHost::UserName(TZThread* session) const
{
    const TZThread* context = contextOr(session);
    return context ? context->UserName : QString();
}

QString TApplScriptHost::CallerType(TZThread* session) const
{
    const TZThread* context = contextOr(session);
    // With no session at all, or one whose caller type is empty, scripts see "exe".
    return context && !context->CallerType.isEmpty() ? context->CallerType : QStringLiteral("exe");
}

// A missing session does not fall back to the main one here: the value comes from the base host's
// own store. SetThrVal splits the same way, so a value written without a session is read back from
// the same place.
QString TApplScriptHost::GetThrVal(TZThread* session, const QString& name) const
{
    return session ? zentra::GetThrVal(session, name) : ScriptHost::GetThrVal(session, name);
}

void TApplScriptHost::SetThrVal(TZThread* session, const QString& name, const QString& value)
{
    if (session)
        zentra::SetThrVal(session, name, value);
    else
        ScriptHost::SetThrVal(session, name, value);
}

QString TApplScriptHost::DbModel(TZThread* session) const
{
    const TZThread* context = contextOr(session);
    return context ? context->SqlFlavour : QString();
}

void TApplScriptHost::BuildMenuBlock(bool mainMenu, const QString& name, ControlRef control, const QStringList& lines)
{
    BuildScriptMenu(mainMenu, name, control, lines, [this](const QString& line) { WriteTrace(line); });
}

std::shared_ptr<ScriptQuery> TApplScriptHost::CreateQuery(const QString& name, ControlRef form, TZThread* session)
{
    auto query = std::make_shared<TZQuery>(session);
    query->UseClientMode();
    // Taken before the move below, which leaves `query` empty; from then on the registry holds the
    // query and the block only watches it.
    const std::weak_ptr<TZQuery> weak = query;
    const bool unnamed = name == QLatin1String("*");
    // "*" marks an unnamed query and reaches the registry as an empty name, while the block itself
    // keeps "*" as its name.
    const QString handle = m_queries->Add(std::move(query), QueryOwner(form), unnamed ? QString() : name, true);
    auto block = std::make_shared<TBlockQuery>(weak, handle, m_queries, unnamed);
    block->name = name;
    return block;
}

// A null pointer also gives an empty handle, since the cast passes null through.
QString TApplScriptHost::QueryHandle(const ScriptQuery* query)
{
    const auto* block = dynamic_cast<const TBlockQuery*>(query);
    return block ? block->handle() : QString();
}

// Returns false, with the output arguments untouched, when the session has no schema, the schema
// has no TBL table, the query does not open or no row carries the code. If several rows match, the
// first one is used.
bool TApplScriptHost::ReadLookupTable(const QString& code, QString& fields, qint32& interpol, QStringList& lines,
                                      TZThread* session)
{
    TZThread* context = session;
    if (!context || !context->Application || !context->Application->Schema
        || !context->Application->Schema->FindTable(QStringLiteral("TBL")))
        return false;
    TZQuery query(context);
    query.UseClientMode();
    query.SQL = QStringList{QStringLiteral("SELECT TBL_C, FIELDS, INTERPOL, VALUES1 FROM TBL WHERE TBL_C = :CODE")};
    query.ParamValues = QStringList{code};
    query.Activate(true);
    if (!query.IsOpen() || query.RecordCount() == 0)
        return false;
    query.First();
    fields = query.FieldByName(QStringLiteral("FIELDS")).asString();
    interpol = qint32(StrToInt64Safe(query.FieldByName(QStringLiteral("INTERPOL")).asString(), 0));
    QString values = query.FieldByName(QStringLiteral("VALUES1")).asString();
    // "\r\n" stands first so that a Windows line break counts as one. "a\r\nb\r\n" splits into
    // "a", "b" and "", and the last is dropped, leaving two lines. An empty text ends up as no
    // lines, and "a\n\n" keeps one blank line after "a".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    lines = values.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // a text that ends with a line break has no empty last line
    query.Close();
    return true;
}

QString TApplScriptHost::AppHandle() const
{
    return m_appHandle;
}

// The order decides which data set wins when names clash: application queries, then named
// in-memory tables, then queries of the current form, then components of the top form.
QString TApplScriptHost::DataSetByName(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString handle;
    if (m_queries->Find(nullptr, name, &handle))
        return handle;
    {
        // The lock covers only the map access and is released before FindTableObject and the form
        // lookups run.
        std::lock_guard lock(m_namesLock);
        handle = m_namedDataSets.value(name.toUpper());
    }
    if (!handle.isEmpty()) {
        // A handle is returned only while its table is live; a stale entry is removed and the
        // search goes on with the forms.
        if (FindTableObject(handle))
            return handle;
        std::lock_guard lock(m_namesLock);
        m_namedDataSets.remove(name.toUpper());  // freed since it was named
    }
    if (const ControlRef form = CurrentForm(); form && m_queries->Find(form, name, &handle))
        return handle;
    if (ScriptFormData* forms = FormData())
        return forms->ComponentDataSet(name);
    return {};
}

void TApplScriptHost::NameDataSet(const QString& name, const QString& handle)
{
    std::lock_guard lock(m_namesLock);
    // Stored in upper case to match the lookup in DataSetByName; naming a second table the same
    // replaces the first handle.
    m_namedDataSets.insert(name.toUpper(), handle);
}

// FindTableObject runs here while m_namesLock is held, and the mutex is not recursive, so that
// lookup must never call back into the naming or seek methods of this host. The list of
// `tableHandle` itself is kept without checking whether its table is live.
void TApplScriptHost::AddSeek(const QString& tableHandle, const QString& field, const QString& value)
{
    std::lock_guard lock(m_namesLock);
    // Lists of tables freed since are dropped, so the lists do not outgrow the live tables.
    for (auto it = m_seekLists.begin(); it != m_seekLists.end();)
        it = it.key() != tableHandle && !FindTableObject(it.key()) ? m_seekLists.erase(it) : std::next(it);
    m_seekLists[tableHandle].append({field, value});
}

QList<std::pair<QString, QString>> TApplScriptHost::SeekList(const QString& tableHandle)
{
    std::lock_guard lock(m_namesLock);
    // Returns a copy, so the caller can walk it without the lock; an unknown handle gives an empty
    // list and adds no entry.
    return m_seekLists.value(tableHandle);
}

// "!" is tested before ".", so a name containing both is read as a table reference. "job!title"
// asks the form data for table "JOB" and field "title".
bool TApplScriptHost::ReadFieldRef(const QString& name, QString& value, int& typeCode)
{
    if (const qsizetype bang = name.indexOf(u'!'); bang >= 0) {
        // "table!field" names one table; a second "!" names none, and the user is told so.
        if (CountChar(name, u'!') != 1) {
            ShowUserMessage(QStringLiteral("UNDEFINED_VARIABLE"), name);
            return false;
        }
        ScriptFormData* forms = FormData();
        return forms && forms->TableFieldValue(name.left(bang).toUpper(), name.mid(bang + 1), value, typeCode);
    }
    // Splits at the first dot: "Q1.NAME" reads field "NAME" of data set "Q1", and "a.b.c" looks
    // for a field called "b.c". If the data set or field is not found, `value` and `typeCode` stay
    // as they were.
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return false;
    const TableObject object = FindTableObject(DataSetByName(name.left(dot)));
    db::Dataset* rows = object ? object.Rows() : nullptr;
    db::Field* field = rows ? rows->findField(name.mid(dot + 1)) : nullptr;
    if (!field)
        return false;
    value = field->asString();
    typeCode = field->typeCode();
    return true;
}

// Gives null for an engine running on another kind of host, so callers must check before use.
TApplScriptHost* ApplScriptHost(ScriptEngine& engine)
{
    return dynamic_cast<TApplScriptHost*>(&engine.host());
}

}  // namespace zentra
