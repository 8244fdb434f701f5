#pragma once
// The application's script host: the process's format settings, the log and traces, the
// parameters and sessions (a caller that names none: the desktop's main session), the lookup table TBL, and the named queries that
// "start_sql" blocks make (real queries on the session, owned by the application or a
// form, which the embedded-SQL built-ins find by name and scripts hold by handle).

#include "builtins/data/embedded_queries.h"
#include "builtins/office/office_connection.h"
#include "script/host.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

namespace zentra {

class ScriptEngine;
class ScriptFormData;
class ProcessContext;

class TApplScriptHost : public ScriptHost {
public:
    explicit TApplScriptHost(ProcessContext& context);
    ~TApplScriptHost() override;

    const FormatSettings& Format() const override;
    int Setting(const QString& name) const override;
    bool ShowCodeHistory() const override;
    bool ShowErrorHistory() const override;
    void WriteTrace(const QString& line) override;
    void ShowUserMessage(const QString& key, const QString& arg) override;
    // `message` without an output target: the user's box in the windowed client; without
    // a screen the log and standard output, so a headless run still shows the text.
    void ShowMessage(const QString& text) override;
    void RequestTerminate() override;
    bool IsGuiMode() const override;

    bool HasSchema(TZThread* session) const override;
    QStringList LoadScriptFile(const QString& name, TZThread* session) override;
    QString ResourcesFolder(TZThread* session) const override;
    QString AppParam(const QString& name) const override;
    void LogException(const QString& message) override;

    QString UserName(TZThread* session) const override;
    QString CallerType(TZThread* session) const override;
    QString GetThrVal(TZThread* session, const QString& name) const override;
    void SetThrVal(TZThread* session, const QString& name, const QString& value) override;
    QString DbModel(TZThread* session) const override;

    // Until the form layer takes over, the current form is what scripts set.
    ControlRef CurrentForm() const override { return m_currentForm.load(); }
    void SetCurrentForm(ControlRef form) override { m_currentForm.store(form); }

    // A query on the session (else the main one), owned as QueryOwner says; "*" makes an
    // unnamed query (the procedure's default query). A name the owner already uses
    // passes to the new query and the old one is freed.
    std::shared_ptr<ScriptQuery> CreateQuery(const QString& name, ControlRef form, TZThread* session) override;
    void BuildMenuBlock(bool mainMenu, const QString& name, ControlRef control, const QStringList& lines) override;
    // The owner of a block's query made while `form` is current: the application (none)
    // until forms own components of their own.
    virtual ControlRef QueryOwner(ControlRef form) const
    {
        Q_UNUSED(form);
        return nullptr;
    }

    bool ReadLookupTable(const QString& code, QString& fields, qint32& interpol, QStringList& lines,
                         TZThread* session) override;

    // "_app": the application object's handle in the engine's registry.
    QString AppHandle() const override;
    void SetAppHandle(const QString& handle) { m_appHandle = handle; }
    // "COMPONENT.FIELD": a field of a named data set (DataSetByName); "TABLE!FIELD": a
    // field of the top form's first data group (through the form data, none without it).
    bool ReadFieldRef(const QString& name, QString& value, int& typeCode) override;

    // What scripts read of the run-time forms; none until the form runtime gives it.
    ScriptFormData* FormData() const { return m_formData.load(); }
    void SetFormData(ScriptFormData* forms) { m_formData.store(forms); }
    // The handle of the data set scripts name by `name`: a named query or in-memory table
    // of the application, a named query of the current form, else a component of the
    // top form; empty when none is live.
    QString DataSetByName(const QString& name);
    // An in-memory table found by name from now on (TSetName).
    void NameDataSet(const QString& name, const QString& handle);
    // The seek list of a schema table (TSeek): field names and values in order.
    void AddSeek(const QString& tableHandle, const QString& field, const QString& value);
    QList<std::pair<QString, QString>> SeekList(const QString& tableHandle);

    ProcessContext& Context() const { return m_context; }
    // The Word and Excel servers every Word and Excel built-in of the engine shares.
    OfficeServers& Office() { return m_office; }
    TEmbeddedQueries& Queries() { return *m_queries; }
    // The handle of the query behind a "start_sql" block's query; empty for another kind.
    static QString QueryHandle(const ScriptQuery* query);

private:
    TZThread* contextOr(TZThread* session) const;

    ProcessContext& m_context;
    OfficeServers m_office;
    std::atomic<ControlRef> m_currentForm{nullptr};
    std::atomic<ScriptFormData*> m_formData{nullptr};
    QString m_appHandle = QStringLiteral("0");  // set once at start-up
    std::mutex m_namesLock;
    QHash<QString, QString> m_namedDataSets;  // name in upper case -> handle
    QHash<QString, QList<std::pair<QString, QString>>> m_seekLists;
    // Shared so that a block query a procedure still holds can tell whether the registry
    // is gone (procedures may outlive this host).
    std::shared_ptr<TEmbeddedQueries> m_queries = std::make_shared<TEmbeddedQueries>();
};

// The engine's host when it is the application's; none otherwise.
TApplScriptHost* ApplScriptHost(ScriptEngine& engine);

}  // namespace zentra
