/*
 * Builds a modal form of four dependent lists and writes what is chosen into another form's
 * record. The constructor creates the controls, hooks up the change handlers and fills the first
 * list; from then on each change queries the database for the next list. The create button looks
 * up the form on top and passes it to WriteChoices, whose exceptions its click handler turns into
 * a message. The session is held by reference and must outlive the wizard.
 */
#include "reports/dashboard/kpi_wizard.h"

#include "builtins/forms/form_access.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/strings.h"
#include "storage/query/service_queries.h"

namespace zentra {

namespace {

// Puts one labelled list on the panel. The label ends at 190, ten pixels before the box at 200,
// and starts four pixels lower so that its text sits level with the box. Only the caption is
// translated; the name stays fixed.
TComboBox* addChoice(TForm& form, TWinControl& parent, const QString& name, const QString& caption, int top,
                     TZThread& session)
{
    auto* label = new TLabel(&form);
    label->SetParent(&parent);
    label->SetAlignment(taRightJustify);
    label->SetBounds(40, top + 4, 150, 18);
    label->SetCaption(TranslateText(&session, caption));
    auto* combo = new TComboBox(&form);
    combo->SetName(name);
    combo->SetParent(&parent);
    combo->SetBounds(200, top, 369, 24);
    return combo;
}

}  // namespace

// The class information is built once, on the first call, and shared from then on; the class adds
// no properties of its own.
const TClassInfo* TWizKPIForm::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TWizKPIForm, TForm>("TWizKPIForm", [](PropBuilder<TWizKPIForm>&) {});
    return info;
}

TWizKPIForm::TWizKPIForm(TComponent* owner, TZThread& session, QString suffix)
    : TForm(owner), m_session(session), m_suffix(std::move(suffix))
{
    SetName(QStringLiteral("WizKPIForm"));
    SetCaption(QStringLiteral("Data Element Wizard"));
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 799, 554);
    Font()->SetName(QStringLiteral("Verdana"));

    auto* buttons = new TPanel(this);
    buttons->SetName(QStringLiteral("Panel1"));
    buttons->SetParent(this);
    buttons->SetAlign(alBottom);
    buttons->SetHeight(41);
    auto* choices = new TPanel(this);
    choices->SetName(QStringLiteral("Panel3"));
    choices->SetParent(this);
    choices->SetAlign(alClient);

    m_proc = addChoice(*this, *choices, QStringLiteral("proc"), QStringLiteral("Procedure"), 40, session);
    m_step = addChoice(*this, *choices, QStringLiteral("step"), QStringLiteral("Activity"), 80, session);
    m_tbl = addChoice(*this, *choices, QStringLiteral("tbl"), QStringLiteral("Table"), 120, session);
    m_fld = addChoice(*this, *choices, QStringLiteral("fld"), QStringLiteral("Field"), 160, session);
    // The field list gets no handler, as it is the last of the chain and no other list depends on
    // it.
    m_proc->OnChange = [this](TObject*) { ProcedureChanged(); };
    m_step->OnChange = [this](TObject*) { StepChanged(); };
    m_tbl->OnChange = [this](TObject*) { TableChanged(); };

    auto* cancel = new TButton(this);
    cancel->SetName(QStringLiteral("Button2"));
    cancel->SetParent(buttons);
    cancel->SetBounds(8, 8, 100, 25);
    cancel->SetCaption(QStringLiteral("Cancel"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    m_create = new TButton(this);
    m_create->SetName(QStringLiteral("Button1"));
    m_create->SetParent(buttons);
    // 188 is the button's width of 180 plus the same margin of 8 that Cancel has on the left; the
    // anchors below tie it to the right edge.
    m_create->SetBounds(ClientWidth() - 188, 8, 180, 25);
    m_create->SetAnchors(AnchorBit(akRight) | AnchorBit(akTop));
    m_create->SetCaption(QStringLiteral("Create Data Element"));
    m_create->SetModalResult(mrOk);
    // The choices are written as the button is pressed, into the form on top; what cannot be
    // written is the user's to read, and the wizard closes all the same.
    m_create->OnClick = [this](TObject*) {
        try {
            TDForm* form = TopRunForm();
            if (!form)
                throw Exception(QStringLiteral("No form is open to take the data element"));
            // Whatever this raises, such as a missing field, ends in the catch below together with
            // the missing form.
            WriteChoices(*form);
        } catch (const std::exception& e) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
        }
    };

    // The first list depends on no choice, so it is filled once here; grouping by name lists an
    // agent once even if several rows carry the name.
    fill(*m_proc,
         QStringLiteral("SELECT OV_AGENT.AG_NAME FROM OV_AGENT GROUP BY OV_AGENT.AG_NAME ORDER BY OV_AGENT.AG_NAME"),
         {});
}

// Replaces the list's items with `first`, in the order given, followed by the first column of each
// row found. A row without columns becomes an empty item. The values are for the statement's
// parameters; each caller passes one for its single marker.
void TWizKPIForm::fill(TComboBox& list, const QString& sql, const QStringList& values, const QStringList& first)
{
    list.Items()->Clear();
    for (const QString& item : first)
        list.Items()->Add(item);
    for (const ServiceRow& row : QueryRows(&m_session, sql, values))
        list.Items()->Add(row.begin() == row.end() ? QString() : row.begin().value());
}

// Lists the activities of all processes of the chosen agent, each description once. With an empty
// text it returns early and leaves the step list as it was.
void TWizKPIForm::ProcedureChanged()
{
    if (m_proc->Text().isEmpty())
        return;
    fill(*m_step,
         QStringLiteral("SELECT OV_STEP.STEP_DESCR FROM OV_AGENT INNER JOIN (OV_PROCESS INNER JOIN OV_STEP "
                        "ON OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS) ON OV_AGENT.AG_ID = OV_PROCESS.AGENT_ID "
                        "WHERE (OV_AGENT.AG_NAME = :AG_NAME) GROUP BY OV_STEP.STEP_DESCR ORDER BY OV_STEP.STEP_DESCR"),
         {m_proc->Text()});
}

void TWizKPIForm::StepChanged()
{
    if (m_step->Text().isEmpty())
        return;
    // The step's own table comes first, even for a step without jobs.
    fill(*m_tbl,
         QStringLiteral("SELECT OV_JOB.REC_NAME FROM OV_STEP INNER JOIN OV_JOB ON OV_STEP.OV_STEP = OV_JOB.OV_STEP "
                        "WHERE (OV_STEP.STEP_DESCR = :STEP_DESCR) GROUP BY OV_JOB.REC_NAME ORDER BY OV_JOB.REC_NAME"),
         {m_step->Text()}, {QStringLiteral("OV_STEP")});
}

// Lists the fields of the chosen table. The dictionary's name is put into the statement because a
// table name cannot be a bound parameter; it is one of two constants, while the user's text is
// bound. TABLE is a reserved word in SQL, hence its brackets.
void TWizKPIForm::TableChanged()
{
    const QString table = m_tbl->Text();
    if (table.isEmpty())
        return;
    // The step table is the platform's: its fields are in the platform dictionary.
    const QString dictionary = table == u"OV_STEP" ? QStringLiteral("OV_SYS22") : QStringLiteral("OV_ZEN22");
    fill(*m_fld, QStringLiteral("SELECT FLDNAME FROM %1 WHERE ([TABLE] = :TBL) ORDER BY FLDNAME").arg(dictionary),
         {table});
}

// Works in a strict order: find the group, check all fields, and only then edit, set and post.
// With the suffix "_2" the agent goes into "OV_AGENT_2".
void TWizKPIForm::WriteChoices(TDForm& form)
{
    if (form.DataGroups().empty() || !form.DataGroups().front()->MainRows())
        throw Exception(
            QStringLiteral("The form %1 has no data group to write the data element into").arg(form.ResourceName()));
    TDataPanel& group = *form.DataGroups().front();
    db::Dataset& rows = *group.MainRows();
    // The check and the writing run over this one table, so a field added here is covered by both.
    const std::pair<const char*, TComboBox*> targets[] = {
        {"OV_AGENT", m_proc}, {"OV_STEP", m_step}, {"TABLENAME", m_tbl}, {"FIELDNAME", m_fld}};
    // A form without the four fields says so before anything of it changes.
    for (const auto& [field, choice] : targets)
        if (!rows.findField(QString::fromLatin1(field) + m_suffix))
            throw Exception(QStringLiteral("The form %1 has no field %2 to take the data element")
                                .arg(form.ResourceName(), QString::fromLatin1(field) + m_suffix));
    rows.edit();
    // No choice is required: a box left blank writes its empty text over what the field held.
    for (const auto& [field, choice] : targets)
        rows.fieldByName(QString::fromLatin1(field) + m_suffix).setAsString(choice->Text());
    rows.post();
    group.ShowRecord(-2);
}

}  // namespace zentra
