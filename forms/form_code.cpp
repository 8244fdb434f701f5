// A form's own code and its events. The code is a library of procedures stored in the
// form file; it is compiled once while the form loads, and a form event is the procedure
// of that name, run with the form as its control.

#include "core/config/appl_settings.h"
#include "forms/dform.h"
#include "forms/form_host.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/procedure.h"

namespace zentra {

namespace {

// Files of version 2 and older kept the start and end code as two bare blocks.
void ConvertOldBlock(QStringList& code, QStringList block, const QString& banner, const QString& header)
{
    if (block.isEmpty())
        return;
    block.insert(0, header);
    block.insert(0, banner);
    block << QStringLiteral("end") << QString();
    code << block;
}

}  // namespace

void TDForm::CompileFormCode(int fileVersion)
{
    if (fileVersion <= 2) {
        ConvertOldBlock(Desc.CodeLines, Desc.OldStartLines, QStringLiteral("*---------------- Form_Start -----------"),
                        QStringLiteral("proc Form_Start()"));
        ConvertOldBlock(Desc.CodeLines, Desc.OldEndLines, QStringLiteral("*---------------- Form_End --------------"),
                        QStringLiteral("proc Form_End()"));
    }
    if (Desc.CodeLines.isEmpty() || !m_host)
        return;
    if (!m_formCode) {
        m_formCode = std::make_unique<TProcedure>(m_host->Engine());
        m_formCode->SetName(m_resName);
    }
    if (fileVersion <= 2)
        Desc.CodeLines.insert(0, QStringLiteral("lib"));
    m_formCode->SetSource(Desc.CodeLines);
    m_formCode->Compile(Session());
    // The code sees the open arguments but the last as "_PARAM" and "__params", from 1.
    for (int i = 0; i + 1 < m_openArgs.size(); ++i) {
        m_formCode->SetVar(QStringLiteral("_PARAM"), m_openArgs[i], 1, i + 1);
        m_formCode->SetVar(QStringLiteral("__params"), m_openArgs[i], 1, i + 1);
    }
}

bool TDForm::HasFormEvent(const QString& name) const
{
    if (name.isEmpty() || Desc.CodeLines.isEmpty() || !m_formCode)
        return false;
    return m_formCode->IndexOfSubProcedure(name) >= 0;
}

TProcedure* TDForm::FireFormEvent(const QString& name, int count, const Arguments& arguments)
{
    if (!m_host || m_host->Settings().SaveForm == 1 || NoUserInterface())
        return nullptr;
    return runEvent(name, count, arguments);
}

void TDForm::RunPageStartEvents()
{
    if (!m_pageSession)
        return;
    Arguments arguments;
    arguments[0] = QString::number(reinterpret_cast<quintptr>(this));
    // A line that fails is skipped by the engine; the page notes it in the log, since no
    // one sees the form.
    const auto run = [&](const QString& name, int count) {
        ScriptRunState& state = RunState();
        const int errors = state.ErrorCount;
        runEvent(name, count, arguments);
        if (state.ErrorCount != errors)
            LogNotice(QStringLiteral("The web page of %1: %2 failed in %3 line(s), the last: %4")
                          .arg(m_resName, name)
                          .arg(state.ErrorCount - errors)
                          .arg(state.LastError));
    };
    run(QStringLiteral("Panels_Start"), 0);
    run(QStringLiteral("Form_Start"), 1);
}

TProcedure* TDForm::runEvent(const QString& name, int count, const Arguments& arguments)
{
    const Arguments copy = arguments;
    if (name.isEmpty() || Desc.CodeLines.isEmpty() || !m_formCode)
        return nullptr;
    const int index = m_formCode->IndexOfSubProcedure(name);
    if (index < 0)
        return nullptr;
    TProcedure* event = m_formCode->subProcedures()[std::size_t(index)].get();
    // A failing event never reaches the code that fired it; the engine has reported it.
    try {
        event->SetParams(count, copy);
        event->SetControl(static_cast<TDForm*>(this));
        // The form an event runs for is the one its code acts on: the queries it declares
        // belong to it (a group over "QRY.<name>" finds them there), as a call's do.
        if (m_host && m_host->Engine().host().IsGuiMode())
            m_host->Engine().host().SetCurrentForm(static_cast<TDForm*>(this));
        event->ExecLine(Session());
        return event;
    } catch (const std::exception& e) {
        LogError(e);
        return nullptr;
    }
}

}  // namespace zentra
