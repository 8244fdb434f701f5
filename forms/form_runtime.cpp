#include "forms/form_runtime.h"
#include "forms/missing_form.h"
#include "forms/record_menu.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/form_dock.h"
#include "core/users/user_interaction.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/default_file.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_buttons.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "forms/form_file.h"
#include "forms/form_records.h"
#include "forms/shape.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/format/number_text.h"
#include "platform/ui/application.h"
#include "platform/ui/peer.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

constexpr int kMaxOpenArguments = 31;
constexpr qint64 kOpenFormTag = -111;  // the message hook acts only on forms with it
constexpr TColor kSkyBlue = TColor(0xF0CAA6);

// The key field of the group's main table; empty before the group has its tables.
QString mainKeyField(const TDataPanel& group)
{
    const TSTable* main = group.TableAt(0);
    return main && main->keyField ? main->keyField->name : QString();
}

// A keyed item of an option text ("X.FM;CP=Title;EMP=1"): the text after the first
// "KEY=" up to the next ";"; empty when the key is absent.
QString OptionValue(const QString& options, const QString& key)
{
    const QString marker = key + QLatin1Char('=');
    const qsizetype at = options.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = at + marker.size();
    const qsizetype end = options.indexOf(QLatin1Char(';'), from);
    return options.mid(from, end < 0 ? -1 : end - from);
}

bool ReportLike(TTask task)
{
    return task == TTask::ptReport || task == TTask::ptPrint || task == TTask::ptGeneral;
}

// A form names only what the schema has: the tables of its groups and the fields, link
// fields and lookup tables of its data-entry fields. Names that reach SQL are checked here
// before any group opens.
void CheckSchema(TDForm& form, const TRdb& schema)
{
    auto table = [&](const QString& name) {
        TSTable* found = schema.FindTable(name);
        if (!found)
            throw EFormData(QStringLiteral("the table %1 is not in the schema").arg(name));
        return found;
    };
    auto field = [](TSTable* owner, const QString& name) {
        if (!name.isEmpty() && !owner->FindFieldDef(name))
            throw EFormData(QStringLiteral("the field %1.%2 is not in the schema").arg(owner->name, name));
    };
    for (TEdit1* edit : form.DataFields()) {
        const TDSource& source = edit->Source();
        if (!source.Group || source.Group->SourceKind == TGroupSource::Query || source.Group->Table.isEmpty())
            continue;
        TSTable* main = table(source.Group->Table);
        field(main, source.GroupFieldName);
        field(source.TableName.isEmpty() ? main : table(source.TableName), source.FieldName);
    }
}

bool IsPlainForm(const TCustomForm* form)
{
    return form && form->ClassName() == u"TDForm";
}

}  // namespace

FormRuntime::FormRuntime(ProcessContext& context, ScriptEngine& engine) : FormHost(context, engine)
{
    // The runtime's own elements; the layers above add theirs.
    Elements.AddClass<TEdit1>(form_kind::EditField, ElementOwner::Panel, false);
    AddShapeElements(Elements);
    Elements.AddClass<TCommandBtn>(form_kind::CommandButton, ElementOwner::Form, true);
}

FormRuntime::~FormRuntime()
{
    // Forms still open go before the engine their code was compiled with. A process
    // without a screen (a server, a tool) has no forms.
    TScreen* screen = Screen();
    for (int i = screen ? screen->FormCount() - 1 : -1; i >= 0; --i)
        if (auto* form = dynamic_cast<TDForm*>(screen->Forms(i)); form && form->Runtime() == this)
            delete form;
}

void CompileReadFormCode(TDForm& form)
{
    if (!form.Desc.CodeCut) {
        form.CompileFormCode(form.Desc.FileVersion);
        return;
    }
    // The lines read after the first data group are set aside while the code compiles and
    // follow what the compile step added, as they did when the files were read.
    const TFormDescription::CodeAtFirstGroup cut = *form.Desc.CodeCut;
    const auto setAside = [](QStringList& lines, qsizetype keep) {
        QStringList later = lines.mid(keep);
        lines.resize(keep);
        return later;
    };
    const QStringList laterCode = setAside(form.Desc.CodeLines, cut.codeLines);
    const QStringList laterStart = setAside(form.Desc.OldStartLines, cut.oldStartLines);
    const QStringList laterEnd = setAside(form.Desc.OldEndLines, cut.oldEndLines);
    form.CompileFormCode(cut.fileVersion);
    form.Desc.CodeLines << laterCode;
    form.Desc.OldStartLines << laterStart;
    form.Desc.OldEndLines << laterEnd;
    form.FireFormEvent(QStringLiteral("Panels_Start"));
}

bool FormRuntime::dispatch(int event, TDForm& form)
{
    return !TableEvent || TableEvent(event, form);
}

void FormRuntime::refuse(TDForm* form, const QString& file, const QString& fault)
{
    const QString text = QStringLiteral("The form %1 cannot open: %2").arg(file, fault);
    LogNotice(text);
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    if (OpenedLast() == form)
        OpenedLast() = nullptr;
    delete form;
}

bool FormRuntime::showList(TDataPanel& group)
{
    auto* panel = dynamic_cast<TDPanel*>(group.View());
    if (group.DisplayType != 1 || !panel)
        return false;
    TDataListPort* list = FindGroupList(*panel);
    if (!list && Lists)
        list = Lists(group, *panel);
    if (!list)
        return false;
    list->ShowGroupRows();
    return true;
}

void FormRuntime::showChildLists(TDataPanel& group)
{
    for (TDataPanel* child : group.Children()) {
        showList(*child);
        showChildLists(*child);
    }
}

void FormRuntime::showFields(TDataPanel& group)
{
    // A group shown as a grid pages through its rows in its list; the others show their
    // fields, a browse without a list on the record lines of its panel. Child groups
    // shown as grids (the lines of a record edited in a list) show theirs after their
    // parent's fields.
    if (showList(group)) {
        showChildLists(group);
        return;
    }
    auto* panel = dynamic_cast<TDPanel*>(group.View());
    group.ResetFields(1);
    db::Dataset* rows = group.MainRows();
    if (group.Task == TTask::ptBrowse && panel && rows && group.MaxLine() > 0)
        panel->SetRowRange(rows->recordCount() - 1);
    showChildLists(group);
}

TDForm* FormRuntime::OpenForm(const FormOpenRequest& request)
{
    const QStringList& s = request.Arguments;
    if (s.size() > kMaxOpenArguments || s.size() < 2)
        throw ERangeError();
    ScreenUpdateScope bracket(*this);
    if (Ports.FormsStarted)
        Ports.FormsStarted();
    const std::optional<TTask> mode = TaskFromModeWord(s[0]);
    const QString resourceName = s[1].section(QLatin1Char(';'), 0, 0);
    if (!mode) {
        // A word that names no mode opens nothing.
        refuse(nullptr, resourceName, QStringLiteral("\"%1\" is not a mode").arg(s[0]));
        return nullptr;
    }
    // The main window's forms live on its thread: a script run elsewhere (a web page's
    // start event on a daemon thread) cannot dock one into it.
    if (HasMainWindow() && ui::IsInteractive() && !ui::CanCreatePeers())
        throw EScriptError(QStringLiteral("The form %1 cannot open here: forms open on the main window's thread only")
                               .arg(resourceName));
    TDForm* top = FindTopForm();
    if (!request.Modal)
        if (FormDock* dock = Dock())
            dock->ChooseDockSide(request.Right ? DockSide::Right : DockSide::Main);
    auto* form = new TDForm(Application(), this);
    if (request.Session)
        form->SetSession(request.Session);
    form->m_modal = request.Modal;
    form->SetBorderStyle(bsNone);
    form->SetBorderIcons(biSystemMenu);
    if (IsPlainForm(top))
        form->m_callerForm = top;
    form->SetTag(kOpenFormTag);
    // The step an agent window's action item left waits for the next form that adds a
    // record, whichever item opens it.
    if (*mode == TTask::ptAppend && Ports.TakePendingStep)
        if (std::optional<QString> step = Ports.TakePendingStep())
            form->m_pendingAppendValue = *step;
    form->m_callerProcedure = request.CallerProcedure;
    form->m_openArgs = s;
    const QString& options = s[1];
    form->SetCaption(OptionValue(options, QStringLiteral("CP")));
    form->m_resName = resourceName;
    form->m_dsValue = OptionValue(options, QStringLiteral("DS"));
    form->m_reportParamsFlag = qint32(StrToInt64Safe(OptionValue(options, QStringLiteral("RF")), 0));
    form->m_procedureParamsFlag = qint32(StrToInt64Safe(OptionValue(options, QStringLiteral("CF")), 0));
    form->m_emp = qint32(StrToInt64Safe(OptionValue(options, QStringLiteral("EMP")), 0));
    if (form->m_reportParamsFlag == 1)
        form->m_callerForm = OpenedLast();
    form->m_task = *mode;
    form->SetColor(kSkyBlue);
    OpenedLast() = form;
    const TRef<TDForm> alive(form);
    try {
        form->m_opening = true;
        openSteps(*form, request, *mode);
        if (alive)
            form->m_opening = false;
    } catch (const EFormFileError& e) {
        LogError(e);  // the log keeps where the fault was found
        refuse(alive.get(), e.File(), e.Fault());
        return nullptr;
    } catch (const EFormData& e) {
        LogError(e);
        refuse(alive.get(), resourceName, e.message());
        return nullptr;
    }
    return alive.get();
}

namespace {

ScriptAgent* stepAgentOf(void* procedure)
{
    return procedure ? static_cast<TProcedure*>(procedure)->stepAgent() : nullptr;
}

}  // namespace

// The open runs as a fixed sequence of steps, each a function of its own; a step that
// returns false has seen the form go (closed by its own start events) and ends the open.
void FormRuntime::openSteps(TDForm& form, const FormOpenRequest& request, TTask task)
{
    readForm(form, request, task);
    openDataGroups(form, request.Arguments);
    bindStepAgent(form, request);
    startForm(form, task);
    Arguments arguments;
    arguments[0] = QString::number(reinterpret_cast<quintptr>(&form));
    if (!runStartEvents(form, arguments))
        return;
    if (!prepareForm(form, task))
        return;
    askParametersAndFocus(form, request, task);
    showOpenedForm(form, request, task);
}

void FormRuntime::readForm(TDForm& form, const FormOpenRequest& request, TTask task)
{
    const QStringList& s = request.Arguments;
    const bool reportLike = ReportLike(task);
    TZThread* session = form.Session();
    const FormFileLocation location = SessionFormLocation(session, form.m_resName);
    const QStringList groupArguments = reportLike ? QStringList{QString()} : s.mid(2);
    // A form the project does not have yet is offered to a developer to be made from its
    // table or a query; declined or refused, the open says the file is missing.
    FormFileLocation::Files files = location.Find();
    if (files.Form.isEmpty()) {
        const QString work = s.value(2);
        const QString table = work.startsWith(QLatin1String("WORK."), Qt::CaseInsensitive) ? work.mid(5) : QString();
        OfferMissingForm(*this, s[0], form.m_resName, table, session);
        files = location.Find();
    }
    LoadFormResource(form, location, files);
    LinkReadGroups(form, reportLike ? QString() : s.value(4), groupArguments);
    CompileReadFormCode(form);
    if (session && session->Application && session->Application->Schema)
        CheckSchema(form, *session->Application->Schema);
}

void FormRuntime::openDataGroups(TDForm& form, const QStringList& s)
{
    // Data groups open, fetch and show; a fault of the data is logged and the form opens
    // with what it has, but a form that names what the schema lacks does not open.
    try {
        for (TDataPanel* group : form.m_dataGroups) {
            if (group->OpenArgumentList().isEmpty()) {
                QStringList arguments = s.mid(2);
                arguments << QString() << QString();
                group->SetOpenArguments(arguments);
            }
            group->OpenData(true, false, s.value(4), group->OpenArgumentList(), QString());
        }
        FetchRecords(form);
        for (TDataPanel* group : form.m_dataGroups)
            group->ShowData(true, false);
    } catch (const EFormData&) {
        throw;
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void FormRuntime::bindStepAgent(TDForm& form, const FormOpenRequest& request)
{
    // "next" hands a workflow step on: only a form serving a step still open keeps it. Its
    // step's agent is the one of the procedure that opened it, or of the procedure that
    // opened the browse it was opened from; the step is open until "FINISHED" reads 1.
    ScriptAgent* stepAgent = stepAgentOf(request.CallerProcedure);
    if (const TDForm* caller = form.m_callerForm.get(); !stepAgent && caller && caller->m_task == TTask::ptBrowse)
        stepAgent = stepAgentOf(caller->m_callerProcedure);
    form.SetAgent(stepAgent);
    QString finished;
    if (!stepAgent || (stepAgent->GetVar(QStringLiteral("FINISHED"), finished, 0) && finished.trimmed() == u"1"))
        QueueOpenOption(QStringLiteral("HideControl;next"));
}

void FormRuntime::startForm(TDForm& form, TTask task)
{
    form.BuildTabs(false);
    form.MarkStarted();
    if (!NoUserInterface()) {
        for (TDataPanel* group : form.m_dataGroups)
            showFields(*group);
        // A new record starts with the values saved as the form's default content.
        if (task == TTask::ptAppend)
            ApplyFormDefaults(form);
    }
    form.TrackFieldEditing();
    OpenedLast() = &form;
    if (task == TTask::ptEdit && TakeRecordLock && !NoUserInterface())
        takeRecordLock(form);
}

void FormRuntime::takeRecordLock(TDForm& form)
{
    // The answer comes before the user can type: a form that did not get the lock says so
    // now and will not save, so two users never both save one record.
    QString refusal;
    try {
        const QString holder = TakeRecordLock(form);
        if (holder.isEmpty()) {
            form.m_holdsRecordLock = true;
            return;
        }
        refusal = QStringLiteral("Form is locked by user ") + holder;
    } catch (const std::exception& e) {
        refusal = ExceptionMessage(e);
        LogError(e);
    }
    form.LoseRecordLock();
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), refusal);
}

bool FormRuntime::closeRequestedByStart(TDForm& form)
{
    // A start event may ask for the close: the form goes at once, before anything else runs.
    if (!form.m_closeRequest)
        return false;
    form.m_opening = false;
    CloseForm(&form, FormCloseRequest{});
    return true;
}

bool FormRuntime::runStartEvents(TDForm& form, const Arguments& arguments)
{
    const TRef<TDForm> alive(&form);
    form.FireFormEvent(QStringLiteral("Form_Start"), 1, arguments);
    if (!alive)
        return false;
    form.m_modified = false;
    if (closeRequestedByStart(form))
        return false;
    form.FireFormEvent(QStringLiteral("Rep_Start"), 0, arguments);
    return alive && !closeRequestedByStart(form);
}

bool FormRuntime::prepareForm(TDForm& form, TTask task)
{
    const TRef<TDForm> alive(&form);
    if (int(task) < int(TTask::ptSelect))
        SetCurrentPanel(form.GroupPanel(0));
    if (int(task) < int(TTask::ptSelect))
        form.ShowAllGroups();
    form.ApplyOpenOptions();
    dispatch(form_event::Opened, form);
    if ((task == TTask::ptEdit || task == TTask::ptDelete) && !NoUserInterface()) {
        try {
            LoadEditFields(&form, -1);
        } catch (...) {
            // The form opens with the values it read; a computed field that failed is logged.
            LogCurrentError();
        }
    }
    if (!NoUserInterface())
        form.FireFormEvent(QStringLiteral("Form_Prepared"), 0, Arguments{});
    if (!alive)
        return false;
    form.m_modified = false;
    return true;
}

void FormRuntime::askParametersAndFocus(TDForm& form, const FormOpenRequest& request, TTask task)
{
    if (form.m_procedureParamsFlag == 1)
        form.ShowProcedureParams(static_cast<TProcedure*>(request.CallerProcedure));
    else if (form.m_reportParamsFlag == 1)
        form.ShowReportParams();
    if (int(task) < int(TTask::ptSelect))
        if (TDPanel* first = form.GroupPanel(0)) {
            bool handled = false;
            try {
                form.FocusFirstField(*first, handled);
                // A browse shown as a list: its rows take the keys, so the arrows move at once.
                if (TDataListPort* list = handled ? nullptr : FindGroupList(*first))
                    list->FocusRows();
            } catch (const std::exception& e) {
                LogError(e);
            }
        }
}

void FormRuntime::showOpenedForm(TDForm& form, const FormOpenRequest& request, TTask task)
{
    const TRef<TDForm> alive(&form);
    if (FormMenus)
        FormMenus(form);
    AddRecordMenu(form);
    if (request.Modal) {
        try {
            form.ShowModal();
        } catch (...) {
            LogCurrentError();
        }
        return;
    }
    const bool shown = int(task) <= int(TTask::ptDelete) || task == TTask::ptReport || task == TTask::ptGeneral;
    if (shown) {
        form.SetWindowState(wsMaximized);
        form.SetVisible(true);
    }
    if ((task == TTask::ptReport || task == TTask::ptPrint) && OpenReport) {
        OpenReport(form);
        if (!alive)
            return;
    }
    if (task == TTask::ptPrint) {
        // A print form has printed its report: it closes.
        form.m_opening = false;
        CloseForm(&form, FormCloseRequest{});
        return;
    }
    form.m_opened = true;
    if (NoUserInterface())
        form.SetVisible(true);
}

// The close runs as a fixed sequence of steps, each a function of its own: the questions
// and checks that may keep the form open, the field being edited, the save, the end
// events, the release of the form, and the calling browse shown again.
bool FormRuntime::CloseForm(TDForm* form, const FormCloseRequest& request)
{
    if (!form)
        return false;
    if (form->m_opening) {
        // Its own start closes it: the open service does so once the event has returned.
        form->m_closeRequest = true;
        return false;
    }
    ScreenUpdateScope bracket(*this);
    const TRef<TDForm> alive(form);
    if (form->m_designMode && EndDesign)
        EndDesign(*form);
    if (!alive)
        return false;
    form->m_designMode = false;
    TRef<TDForm> caller = form->m_callerForm.get();
    const std::optional<bool> save = decideClose(*form, request);
    if (!save)
        return false;
    if (*save && !takeCurrentEdit(*form))
        return false;
    // A parameter dialog hands its values back whether its data are saved or not.
    if (form->m_procedureParamsFlag == 1)
        form->SaveProcedureParams();
    else if (form->m_reportParamsFlag == 1)
        form->SaveReportParams();
    QString key;
    if (*save && !saveForm(*form, key))
        return false;
    const bool savedNow = *save;
    const bool stay = request.Stay && form->m_task == TTask::ptAppend;
    // What the calling browse needs of the saved form once its groups have closed.
    const TTask savedTask = form->m_task;
    const QString savedKeyField = form->m_dataGroups.empty() ? QString() : mainKeyField(*form->m_dataGroups.front());
    // The lock goes back while the form still shows its record; its groups close next.
    if (!stay && form->m_holdsRecordLock && GiveBackRecordLock) {
        form->m_holdsRecordLock = false;
        try {
            GiveBackRecordLock(*form);
        } catch (const std::exception& e) {
            // The lock lapses with the session that took it.
            LogError(e);
        }
    }
    endForm(*form, request, *save, stay, key);
    if (!alive)
        return true;
    form->BeforeCloseHook();
    if (stay) {
        form->m_saved = false;
        caller = nullptr;
    } else {
        releaseForm(*form);
    }
    // A form opened by a field's "..." button gives its saved record's key to that field.
    if (savedNow && caller)
        ReturnForeignKey(*caller, key);
    if (savedNow && caller)
        showSavedInCaller(*caller, key, savedTask, savedKeyField);
    return true;
}

std::optional<bool> FormRuntime::decideClose(TDForm& form, const FormCloseRequest& request)
{
    UserInteraction& user = UserAtScreen();
    bool save = request.Save;
    // Unsaved edits: one question, save them, let them go, or keep the form open.
    bool letGo = false;
    if (!save && !request.Ask && form.HasUnsavedChanges() && !form.m_postDisabled) {
        switch (user.AskSaveChanges(form.Caption().isEmpty() ? form.m_resName : form.Caption())) {
        case UnsavedChanges::Save: save = true; break;
        case UnsavedChanges::Discard: letGo = true; break;
        case UnsavedChanges::Cancel:
            LogNotice(QStringLiteral("Form %1 stays open: its data is not saved").arg(form.m_resName));
            return std::nullopt;
        }
    }
    if (save && form.m_postDisabled) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                         form.Translate(QStringLiteral("Does not permitted data saving!")));
        return std::nullopt;
    }
    if (save && !form.m_started) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                         QStringLiteral("Data will not saved, because they are not locked for that!"));
        save = false;
    }
    if (request.Ask
        && !user.Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("QUESTION_TO_CLOSE_FORM"), {},
                     QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
        return std::nullopt;
    const bool confirmed = save || letGo || form.ConfirmClose();
    if (save && form.m_saved) {
        user.Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("FORM_HAS_UPDATED_DATABASE"), {},
                 QStringLiteral("DLG_CONTINUE"), QString());
        return std::nullopt;
    }
    if (!confirmed)
        return std::nullopt;
    if (form.m_task == TTask::ptDelete && save && !request.DeletionAgreed)
        save = user.Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("QUESTION_TO_PROCEED_DELETION"), {},
                        QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO"));
    return save;
}

bool FormRuntime::takeCurrentEdit(TDForm& form)
{
    if (form.m_currentEdit && !form.m_currentEdit->Source().AcceptEdit()) {
        // The field being edited refuses its text: saving the rest would drop that change
        // silently, so the form stays open and the user learns why.
        const QString name = form.Caption().isEmpty() ? form.m_resName : form.Caption();
        const QString text =
            QStringLiteral("The changes to %1 were not saved. %2").arg(name, form.m_currentEdit->RefusalText());
        LogNotice(text);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        return false;
    }
    if (TEdit1* field = form.CurrentEdit()) {
        // The text just taken moves the computed fields as leaving the field would: the
        // totals saved are those of what the user typed last.
        const TFieldUiState& ui = form.FieldUi();
        if (ui.Entered.get() == field && field->EditorText() != ui.EnteredText)
            RunFormFunctions(form, field->Source().LineNumber);
    }
    return true;
}

bool FormRuntime::saveForm(TDForm& form, QString& key)
{
    if (!dispatch(form_event::CloseQuery, form))
        return false;
    QString resultText;
    const bool saved = SaveRecords(form, key, resultText);
    form.m_saved = saved;
    if (saved)
        return true;
    // The form stays open with its data. The save has shown what the server refused; a
    // save that never reached it says so here, so the user hears of it once.
    const QString name = form.Caption().isEmpty() ? form.m_resName : form.Caption();
    const QString text = QStringLiteral("The data of %1 was not saved: %2").arg(name, resultText);
    LogNotice(text);
    if (resultText.isEmpty())
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QStringLiteral("The data of %1 was not saved.").arg(name));
    return false;
}

void FormRuntime::endForm(TDForm& form, const FormCloseRequest& request, bool saved, bool stay, const QString& key)
{
    const TRef<TDForm> alive(&form);
    Arguments keyArgument;
    keyArgument[0] = key;
    if (saved && request.Forward)
        form.FireFormEvent(QStringLiteral("Form_AfterForward"), 1, keyArgument);
    if (!stay)
        for (auto it = form.m_dataGroups.rbegin(); it != form.m_dataGroups.rend(); ++it)
            (*it)->CloseData();
    if (saved)
        dispatch(form_event::ClosedSaved, form);
    dispatch(form_event::Closed, form);
    if (saved && alive)
        form.FireFormEvent(QStringLiteral("Form_End"), 1, keyArgument);
    if (stay && alive) {
        form.FireFormEvent(QStringLiteral("Form_AfterStay"), 0, Arguments{});
        // The form stays for the next record: the user types it from the first field.
        if (TDPanel* first = alive ? form.GroupPanel(0) : nullptr) {
            bool handled = false;
            try {
                form.FocusFirstField(*first, handled);
            } catch (const std::exception& e) {
                LogError(e);
            }
        }
    }
}

void FormRuntime::releaseForm(TDForm& form)
{
    TCloseAction action = caFree;
    form.FormClose(action);
    form.SetVisible(false);
    if (OpenedLast() == &form)
        OpenedLast() = nullptr;
    if (CurrentPanel() && CurrentPanel()->Owner() == &form)
        SetCurrentPanel(nullptr);
    // A form whose own script is running goes when the script has returned.
    if (RunState().ScriptRunning)
        form.Release();
    else
        delete &form;
}

void FormRuntime::showSavedInCaller(TDForm& caller, const QString& key, TTask savedTask, const QString& savedKeyField)
{
    // A browse of the same records that called the form shows what was saved: its marks
    // cleared, a new or deleted record's neighbours newest first, an edited record current.
    if (!caller.Visible() || !IsPlainForm(&caller) || caller.m_task != TTask::ptBrowse || caller.m_dataGroups.empty()
        || savedKeyField.isEmpty()
        || mainKeyField(*caller.m_dataGroups.front()).compare(savedKeyField, Qt::CaseInsensitive) != 0)
        return;
    TDataPanel* group = caller.m_dataGroups.front();
    try {
        group->ClearMarks();
        group->CloseData();
        group->OpenData(true, false, caller.m_openArgs.value(4), group->OpenArgumentList(), QString());
        group->ShowData(true, false);
        showFields(*group);
        if (TDataListPort* list = caller.GroupPanel(0) ? FindGroupList(*caller.GroupPanel(0)) : nullptr)
            list->ShowSavedRecord(key, savedTask == TTask::ptAppend || savedTask == TTask::ptDelete);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void FormRuntime::RereadBrowses()
{
    for (int i = 0; i < Screen()->FormCount(); ++i) {
        auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
        if (!form || !IsPlainForm(form) || form->m_task != TTask::ptBrowse || form->m_dataGroups.empty())
            continue;
        TDataPanel* group = form->m_dataGroups.front();
        try {
            group->CloseData();
            group->OpenData(true, false, form->m_openArgs.value(4), group->OpenArgumentList(), QString());
            group->ShowData(true, false);
            showFields(*group);
            if (TDataListPort* list = form->GroupPanel(0) ? FindGroupList(*form->GroupPanel(0)) : nullptr)
                list->ReloadRows();
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
}

namespace {

// A docked form counts as seen only on the page in front: the pages behind it are hidden,
// and a command the user gives from the menu means the form they look at.
bool inFront(const TDForm& form)
{
    return form.Visible() && (!form.Parent() || form.Showing());
}

}  // namespace

TDForm* FormRuntime::FindTopForm() const
{
    // A form being opened is the current form for its own start scripts and computed
    // fields, though it shows only at the end of its opening.
    if (TDForm* last = const_cast<FormRuntime*>(this)->OpenedLast();
        last && IsPlainForm(last) && (inFront(*last) || last->m_opening))
        return last;
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)); form && IsPlainForm(form) && inFront(*form))
            return form;
    return nullptr;
}

TDForm* FormRuntime::FByResName(const QString& name) const
{
    const QString upper = name.toUpper();
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)); form && form->m_resName.toUpper() == upper)
            return form;
    return nullptr;
}

namespace {

void storeListCells(TDataPanel& group)
{
    if (auto* panel = dynamic_cast<TDPanel*>(group.View()); panel && group.DisplayType == 1)
        if (TDataListPort* list = FindGroupList(*panel))
            list->StoreEditedCells();
    for (TDataPanel* child : group.Children())
        storeListCells(*child);
}

}  // namespace

void FormRuntime::LoadEditFields(TDForm* form, int line)
{
    if (!form)
        return;
    // The computed columns of lists edited in place first: the fields may read them.
    for (TDataPanel* group : form->m_dataGroups)
        storeListCells(*group);
    RunFormFunctions(*form, line);
}

// The offer of a missing form (missing_form.h), one per program.
namespace {

MissingFormOffer& registeredMissingFormOffer()
{
    static MissingFormOffer registered;
    return registered;
}

}  // namespace

void SetMissingFormOffer(MissingFormOffer o)
{
    registeredMissingFormOffer() = std::move(o);
}

bool OfferMissingForm(FormRuntime& runtime, const QString& modeWord, const QString& resourceName, const QString& table,
                      TZThread* session)
{
    const MissingFormOffer& offer = registeredMissingFormOffer();
    return offer && offer(runtime, modeWord, resourceName, table, session);
}

}  // namespace zentra
