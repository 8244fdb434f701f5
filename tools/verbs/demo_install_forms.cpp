#include "tools/verbs/demo_install_forms.h"

#include "admin/system_forms/form_description.h"
#include "application/appl.h"
#include "controls/register_controls.h"
#include "forms/form_runtime.h"
#include "scheduling/view/scheduler_frame.h"
#include "script/engine.h"

#include <QDir>
#include <QFile>

namespace zentra::demo {

QStringList WriteDemoForms(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    QFile file(QDir(descriptionFolder).filePath(QStringLiteral("forms.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};  // a description without forms
    // The writer needs the form runtime, which needs an application object and an engine;
    // the demo's forms may hold the planner element.
    TDAppl appl;
    ScriptEngine engine(nullptr);
    FormRuntime runtime(appl, engine);
    RegisterFormControls(runtime);
    RegisterSchedulerView(runtime);
    return WriteDescribedForms(file.readAll(), QStringLiteral("forms.json"), runtime, resourceFolder, rewrite);
}

}  // namespace zentra::demo
