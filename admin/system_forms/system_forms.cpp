#include "admin/system_forms/system_forms.h"

#include "admin/system_forms/form_description.h"
#include "controls/register_controls.h"
#include "core/context/process_context.h"
#include "forms/form_runtime.h"
#include "platform/ui/peer.h"
#include "script/engine.h"

#include <QFile>

#include <memory>

namespace zentra {

namespace {

QByteArray systemFormsDescription()
{
    QFile file(QStringLiteral(":/zentra/system_forms.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A process without its context (a tool, a test) gets one for the writing; a running
// program's own stays the process's.
class WriterContext : public ProcessContext {};

// The forms are built and saved, never shown: no widgets are made for them meanwhile.
class HeadlessScope {
public:
    HeadlessScope() : m_was(ui::IsInteractive()) { ui::SetInteractive(false); }
    ~HeadlessScope() { ui::SetInteractive(m_was); }
    HeadlessScope(const HeadlessScope&) = delete;
    HeadlessScope& operator=(const HeadlessScope&) = delete;

private:
    bool m_was;
};

}  // namespace

QStringList InstallSystemForms(const QString& resourceFolder, bool rewrite)
{
    std::unique_ptr<WriterContext> own;
    ProcessContext* context = ProcessContext::Instance();
    if (!context) {
        own = std::make_unique<WriterContext>();
        context = own.get();
    }
    const HeadlessScope headless;
    ScriptEngine engine(nullptr);
    FormRuntime runtime(*context, engine);
    RegisterFormControls(runtime);
    return WriteDescribedForms(systemFormsDescription(), QStringLiteral("system_forms.json"), runtime, resourceFolder,
                               rewrite);
}

QStringList SystemFormNames()
{
    return DescribedFormNames(systemFormsDescription());
}

}  // namespace zentra
