/*
 * Keeps one layout's script in memory, compiles it and lets the planner run its events and read
 * its variables. SetPath names the file, Load reads and compiles it and then fires "Form_Start",
 * and Fire, Var and Evaluate work on the compiled procedure. SetScriptText changes the text in
 * memory only; Save writes that text to the file. Script errors are logged and do not reach the
 * caller.
 */
#include "scheduling/view/scheduler_layout.h"

#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "scheduling/view/scheduler_layout_file.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra::sched {

// Both kinds of slash count as separators: "plans\week.lay" gives "week.lay", a bare name comes
// back unchanged and a path ending in a slash gives an empty name.
QString LayoutFileName(const QString& path)
{
    QString name = path;
    name.replace(u'\\', u'/');
    return name.section(u'/', -1);
}

SchedulerLayout::SchedulerLayout(ScriptEngine& engine, TZThread& session) : m_engine(engine), m_session(session) {}

SchedulerLayout::~SchedulerLayout() = default;

void SchedulerLayout::SetPath(const QString& path, bool fullPath)
{
    m_path = path;
    m_fullPath = fullPath;
}

void SchedulerLayout::Load(const QString& identity)
{
    // Cleared first, so a file that cannot be read leaves an empty script instead of the previous
    // layout's; that empty script is still compiled and the layout counts as loaded.
    m_script.clear();
    if (!m_path.isEmpty()) {
        try {
            // A path the user picked is read where it lies; a layout name comes from the
            // application's folder, fetched from its server when needed.
            bool created = false;
            std::unique_ptr<TRes> file =
                m_fullPath ? (QFileInfo::exists(ResolvePath(m_path)) ? TRes::OpenFile(ResolvePath(m_path))
                                                                     : std::make_unique<TRes>())
                           : OpenResourceFile(m_path, false, created, m_session);
            m_script = ReadSchedulerLayout(*file);
            file->Handle = -1;  // read only: never written back
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
    compile();
    // Must follow compile, which is what makes the event known; a layout without "Form_Start" is
    // simply skipped.
    Fire(QStringLiteral("Form_Start"), {identity});
    m_loaded = true;
}

void SchedulerLayout::compile()
{
    // The procedure object is made once and given new source on later compiles.
    if (!m_code)
        m_code = std::make_unique<TProcedure>(m_engine);
    m_code->SetName(LayoutFileName(m_path));
    m_code->SetSource(m_script.split(u'\n'));
    try {
        m_code->Compile(&m_session);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// Unlike Load, this catches nothing, so a failed write reaches the caller.
void SchedulerLayout::Save()
{
    if (m_path.isEmpty())
        return;
    std::unique_ptr<TRes> file = CreateResourceFile(m_path, m_fullPath, m_session);
    WriteSchedulerLayout(*file, m_script);
    file->Close();
}

void SchedulerLayout::BackupAndSave()
{
    if (m_path.isEmpty())
        return;
    const QString folder = ResolvePath(ResourceFolderOf(m_session));
    const QString name = LayoutFileName(m_path);
    const QString source = QDir(folder).filePath(name);
    if (QFileInfo::exists(source)) {
        QDir(folder).mkpath(QStringLiteral("BACKUP"));
        const QString backup = QDir(QDir(folder).filePath(QStringLiteral("BACKUP"))).filePath(name);
        // QFile::copy does not overwrite, so the old backup has to go first. One backup per layout
        // is kept, and it must be taken before Save replaces the source.
        QFile::remove(backup);
        QFile::copy(source, backup);
    }
    Save();
}

void SchedulerLayout::Publish()
{
    if (m_path.isEmpty())
        return;
    // Only the file name is passed, not the script in memory, so edits have to be saved before
    // they can be published.
    SaveResourceToServer(LayoutFileName(m_path), QString(), m_session);
}

void SchedulerLayout::SetScriptText(const QString& text)
{
    m_script = text;
    compile();
}

bool SchedulerLayout::HasEvent(const QString& name) const
{
    return m_code && m_code->IndexOfSubProcedure(name) >= 0;
}

// True means that the event exists, not that it succeeded: an error inside it is logged and still
// gives true.
bool SchedulerLayout::Fire(const QString& name, const QStringList& arguments)
{
    if (!HasEvent(name))
        return false;
    TProcedure* event = m_code->subProcedures()[std::size_t(m_code->IndexOfSubProcedure(name))].get();
    Arguments args;
    for (int i = 0; i < arguments.size(); ++i)
        args[i] = arguments[i];
    try {
        event->SetParams(int(arguments.size()), args);
        event->ExecLine(&m_session);
    } catch (const std::exception& e) {
        LogError(e);
    }
    return true;
}

QString SchedulerLayout::Var(const QString& name) const
{
    if (!m_code)
        return {};
    QString value;
    int type = 0;
    // The layout's own variables win over those of "Form_Start"; a name found in neither gives an
    // empty text, just like a variable that is empty.
    if (m_code->GetVar(name, value, type, 0))
        return value;
    // A layout sets its settings in "Form_Start", whose variables are its own.
    const int start = m_code->IndexOfSubProcedure(QStringLiteral("Form_Start"));
    if (start >= 0 && m_code->subProcedures()[std::size_t(start)]->GetVar(name, value, type, 0))
        return value;
    return {};
}

QString SchedulerLayout::Evaluate(const QString& expression)
{
    if (!m_code)
        return {};
    QString result;
    int type = 0;
    try {
        m_engine.EvaluateExpression(m_code.get(), expression, false, result, &m_session, nullptr, type);
    } catch (const std::exception& e) {
        LogError(e);
    }
    return result;
}

}  // namespace zentra::sched
