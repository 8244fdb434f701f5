// What scripts read of an open customer form (field values by name, by form and through
// the forms that called it, TABLE!FIELD, sums of numbered fields and of a group's column,
// a field's caption), the item lists scripts fill, computed fields after a change routine,
// and the small text operations on option strings and display values.

#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/count_char.h"
#include "builtins/forms/form_field_values.h"
#include "builtins/forms/form_script_data.h"
#include "builtins/register_builtins.h"
#include "core/context/gui_mode.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "platform/format/format_settings.h"
#include "script/procedure.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"
#include "tests/forms/field_world.h"

namespace zentra::test {
namespace {

class FormFieldValues : public FieldWorld {
protected:
    std::unique_ptr<ScriptHost> makeHost() override { return std::make_unique<TApplScriptHost>(app); }
    void SetUp() override
    {
        FieldWorld::SetUp();
        RegisterLibraryBuiltins(*engine);
        RegisterFormFieldValueBuiltins(*engine, *runtime);
        formData = std::make_unique<TFormScriptData>(*runtime);
        static_cast<TApplScriptHost&>(*host).SetFormData(formData.get());
        SetGuiMode(true);
    }
    void TearDown() override
    {
        SetGuiMode(false);
        static_cast<TApplScriptHost&>(*host).SetFormData(nullptr);
        FieldWorld::TearDown();
    }
    TDForm* openCustomer(const QStringList& code = {})
    {
        writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(code));
        return openEdit(QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("CUSTOMER"), QStringLiteral("1"),
                        QStringLiteral("CUST_ID"));
    }
    // An unbound field with that data name beside the form's fields, showing `text`.
    static TEdit1* addUnbound(TDForm* form, const QString& name, const QString& text, const QString& format = {})
    {
        TEdit1* anchor = form->FindFieldEdit(QStringLiteral("NAME"));
        auto* field = new TEdit1(form);
        field->SetParent(anchor->Parent());
        field->Source().FieldName = name;
        field->Source().DisplayFormat = format;
        field->ShowText(text);
        field->SetEditorText(text);
        return field;
    }
    QString eval(const QString& expression, TDForm* form)
    {
        QString result;
        int type = 0;
        engine->EvaluateExpression(nullptr, u'=' + expression, false, result, ctx, static_cast<TDForm*>(form), type);
        return result;
    }
    static QString handle(TDForm* form) { return QString::number(quintptr(form)); }
    // The user types the quantity and the price of a record line and leaves each field.
    static void typeLine(TDForm& form, int line, const QString& quantity, const QString& price)
    {
        for (const auto& [name, text] : {std::pair{"QTY", quantity}, {"PRICE", price}}) {
            TEdit1* field = nullptr;
            for (TEdit1* f : form.DataFields())
                if (f->Source().LineNumber == line && f->Source().FieldName == QLatin1String(name))
                    field = f;
            ASSERT_NE(field, nullptr) << name;
            FieldEnter(*field);
            type(*field, text, quint16(text.back().unicode()));
            FieldExit(*field);
        }
    }

    std::unique_ptr<TFormScriptData> formData;
};

TEST_F(FormFieldValues, ScriptsReadTheFieldsOfForms)
{
    TDForm* customer = openCustomer();
    ASSERT_NE(customer, nullptr);
    addUnbound(customer, QStringLiteral("QTY[1]"), QStringLiteral("1,234.50"), QStringLiteral("#,##0.00"));
    addUnbound(customer, QStringLiteral("QTY[2]"), QStringLiteral("2"));
    addUnbound(customer, QStringLiteral("QTY[4]"), QStringLiteral("100"));
    addUnbound(customer, QStringLiteral("PRICE[1]"), QStringLiteral("7"));
    addUnbound(customer, QStringLiteral("MEMO_ONLY"), QStringLiteral("kept"));

    struct Case {
        QString expression;
        QString value;
    };
    auto check = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(eval(c.expression, customer), c.value) << c.expression.toStdString();
    };
    check({
        {"getfprevfield(\"NAME\")", "Alpha"},
        {"getfprevfield(\"MEMO_ONLY\")", "kept"},             // an unbound field
        {"getfprevfield(\"CUSTOMER\", \"CITY\")", "Athens"},  // the form of that table
        {"getfprevfield(\"VADOD\", \"NAME\")", ""},
        {"getfprevfield(\"a\", \"b\", \"c\")", ""},
        {"CUSTOMER!CITY", "Athens"},
        {"COUNTRY!CODE", "GR"},  // through the customer's link
        {"VSum(\"QTY\", 1, 3)", "1236.5"},
        {"VSum(\"QTY\", 1, 4)", "1336.5"},
        {"VSum(\"QTY\", \"\", \"\")", "1234.5"},  // empty bounds: 1 to 1
        {"VSum(\"qty\", 1, 3)", "0"},             // the name matches exactly
        {"GetDataValue(\"CITY\")", "Athens"},
        {"GetDataCName(\"CITY\")", "City"},
        {"DSum(\"CUSTOMER\", \"CUSTOMER\", \"CUST_ID\", \"\", \"\")", "1"},
    });

    // A country form opened from the customer form is the top form now; what it lacks
    // comes from the form that called it.
    FormSpec countryForm;
    FormGroupSpec group;
    group.Table = QStringLiteral("COUNTRY");
    group.Key = QStringLiteral("COUNTRY_ID");
    group.Fields = {{QStringLiteral("CNAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0}};
    countryForm.Groups.push_back(group);
    writeForm(QStringLiteral("COUNTRY_E.FM"), countryForm);
    TDForm* country = openEdit(QStringLiteral("COUNTRY_E.FM"), QStringLiteral("COUNTRY"), QStringLiteral("2"),
                               QStringLiteral("COUNTRY_ID"));
    ASSERT_NE(country, nullptr);
    country->SetCaller(customer);
    check({
        {"getfprevfield(\"CNAME\")", "Cyprus"},
        {"getfprevfield(\"NAME\")", "Alpha"},  // from the caller
        {"getfprevfield(\"COUNTRY\", \"CNAME\")", "Cyprus"},
        {"getfprevfield(\"CUSTOMER\", \"COUNTRY_ID\")", "1"},
        {"getfprevfield(" + handle(country) + ", \"CODE\")", "CY"},  // a column of its own table
        {"getfprevfield(" + handle(customer) + ", \"CITY\")", "Athens"},
        {"getfprevfield(" + handle(country) + ", \"NOWHERE\")", ""},
        {"COUNTRY!CODE", "CY"},
        {"CUSTOMER!CITY", ""},  // no table of the top form's group
    });

    // Without a screen the fields are not read.
    SetGuiMode(false);
    EXPECT_EQ(eval(QStringLiteral("getfprevfield(\"NAME\")"), customer), "");
}

// "TABLE!FIELD" names one table of the top form: a reference with a second "!" names none,
// gives nothing and tells the user "UNDEFINED_VARIABLE" with the reference; a table the
// form does not show gives nothing and says nothing.
TEST_F(FormFieldValues, AReferenceWithMoreThanOneBangIsAnUndefinedVariable)
{
    TDForm* customer = openCustomer();
    ASSERT_NE(customer, nullptr);
    QStringList told;
    app.State<BuiltinPorts>().ShowUserMessage = [&told](const QString& key, const QString& text) {
        told << key + u':' + text;
    };
    EXPECT_EQ(eval(QStringLiteral("CUSTOMER!CITY"), customer), "Athens");
    EXPECT_EQ(eval(QStringLiteral("CUSTOMER!CITY!NAME"), customer), "");
    EXPECT_EQ(eval(QStringLiteral("VADOD!NAME"), customer), "");
    EXPECT_EQ(told, QStringList{"UNDEFINED_VARIABLE:CUSTOMER!CITY!NAME"});

    struct Count {
        const char* text;
        int bangs;
    } const counts[] = {{"a!b!c", 2}, {"", 0}, {"CUSTOMER", 0}, {"!!", 2}, {"a|b", 0}};
    for (const Count& c : counts)
        EXPECT_EQ(CountChar(QString::fromLatin1(c.text), u'!'), c.bangs) << c.text;
}

// The rows of a form reach scripts by the name of a component or group, and by a panel's
// table (TByName), as handles borrowed from the form: once the form has closed, such a
// handle names no data set and a script using it gets an error naming it.
TEST_F(FormFieldValues, FormRowsReachScriptsByNameAndByPanel)
{
    TDForm* customer = openCustomer();
    ASSERT_NE(customer, nullptr);
    TDataPanel* group = customer->DataGroups().front();
    const QString panel = QString::number(quintptr(static_cast<TComponent*>(dynamic_cast<TDPanel*>(group->View()))));
    const QString table = eval("TByName(" + panel + ", \"CUSTOMER\")", customer);
    ASSERT_NE(table, "0");
    struct Case {
        QString expression;
        QString value;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"CUSTOMER.CITY", "Athens"},  // the group by its source name
             {"TGetFld(" + table + ", \"NAME\")", "Alpha"},
             {"TByName(" + panel + ", \"NOWHERE\")", "0"},
             {"TByName(" + handle(customer) + ", \"CUSTOMER\")", "0"},  // a form is no panel
             {"TByName(0, \"CUSTOMER\")", "0"},
         })
        EXPECT_EQ(eval(c.expression, customer), c.value) << c.expression.toStdString();
    EXPECT_EQ(eval("TByName(" + panel + ", \"CUSTOMER\")", customer), table);  // one handle per table

    // AdjustPanelRow moves a query to the row the panel's group stands on.
    auto query = std::make_shared<TZQuery>(ctx);
    query->SQL = QStringList{QStringLiteral("SELECT CUST_ID FROM CUSTOMER ORDER BY CUST_ID")};
    query->Activate(true);
    query->last();
    ASSERT_GT(query->recNo(), 1);
    const QString queryHandle = storage_handles::Put(query);
    EXPECT_EQ(eval("AdjustPanelRow(" + panel + ", " + queryHandle + ")", customer), "1");
    EXPECT_EQ(query->recNo(), 1);

    // TSelClear empties the marks of a listed group; a handle of no panel is an error.
    group->DisplayType = 1;
    group->ToggleMark(QStringLiteral("1"));
    group->ToggleMark(QStringLiteral("7"));
    ASSERT_EQ(group->MarkCount(), 2);
    RunState().ErrorCount = 0;
    engine->RunCommandText("call TSelClear(" + panel + ")", static_cast<TDForm*>(customer), ctx);
    EXPECT_EQ(group->MarkCount(), 0);
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    try {
        engine->RunCommandText("call TSelClear(" + handle(customer) + ")", static_cast<TDForm*>(customer), ctx);
        ADD_FAILURE() << "a form was taken for a panel";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("is no form panel"))) << e.what();
    }

    runtime->CloseForm(customer, {});
    try {
        eval("TRecNo(" + table + ")", nullptr);
        ADD_FAILURE() << "a closed form's rows were read";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "TRecNo: " + table + " is no data set");
    }
    storage_handles::Release(queryHandle);
}

// FillFromMask: the field being edited holds a mask and becomes the next code of that
// series among the table's values; a field the series cannot be read for keeps its text.
TEST_F(FormFieldValues, FillFromMaskGivesTheEditedFieldTheNextCode)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Z07', 'Patras')"));
    TDForm* customer = openCustomer();
    ASSERT_NE(customer, nullptr);
    TEdit1* name = customer->FindFieldEdit(QStringLiteral("NAME"));
    ASSERT_NE(name, nullptr);
    customer->SetCurrentField(name);
    for (const auto& [mask, code] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Z__", "Z08"}, {"Q___", "Q001"}, {"A'__", "A'01"}}) {
        name->SetEditorText(QString::fromUtf8(mask));
        RunState() = ScriptRunState{};
        engine->RunCommandText(QStringLiteral("call FillFromMask()"), static_cast<TDForm*>(customer), ctx);
        EXPECT_EQ(name->EditorText(), QString::fromUtf8(code)) << mask;
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    }
    customer->SetCurrentField(nullptr);
}

TEST_F(FormFieldValues, ScriptsFillTheItemListsOfFields)
{
    TDForm* form = openCustomer();
    TEdit1* city = form->FindFieldEdit(QStringLiteral("CITY"));
    auto run = [&](const QString& line) { engine->RunCommandText(line, static_cast<TDForm*>(form), ctx); };
    run(QStringLiteral("call CbLoad(\"CITY\", \"Athens\", \"\", \"Patras\")"));
    EXPECT_EQ(city->DropDownItems(), (QStringList{"Athens", "Patras"}));
    run(QStringLiteral("call CbLoad(\"CITY\", \"Volos\")"));  // appends
    EXPECT_EQ(city->DropDownItems(), (QStringList{"Athens", "Patras", "Volos"}));
    run(QStringLiteral("call CbLoad(\"CITY\", \"\", \"Larisa\")"));  // an empty first value starts over
    EXPECT_EQ(city->DropDownItems(), QStringList{"Larisa"});
    run(QStringLiteral("call CbLoad(\"CITY\")"));
    EXPECT_TRUE(city->DropDownItems().isEmpty());
    run(QStringLiteral("call CbLoad(\"NO_SUCH\", \"x\")"));  // nothing matches: nothing happens
}

TEST_F(FormFieldValues, ChangeRoutineRunsAndComputedFieldFollows)
{
    TDForm* form = openCustomer({"lib", "proc NAME_OnChange(text)", "  call Note(text)", "end"});
    TEdit1* label = addUnbound(form, QStringLiteral("LABEL"), QString());
    label->Source().FunctionText = QStringLiteral("getfprevfield(\"NAME\")");
    runtime->LoadEditFields(form, -1);
    EXPECT_EQ(label->EditorText(), "Alpha");

    TEdit1* name = form->FindFieldEdit(QStringLiteral("NAME"));
    FieldEnter(*name);
    name->Editor()->SetText(QStringLiteral("Gamma"));
    EXPECT_EQ(events, QStringList{"Gamma"});
    FieldExit(*name);
    EXPECT_EQ(label->EditorText(), "Gamma");

    label->Source().FunctionText = QStringLiteral("NoSuchFunction(1)");  // a failure empties it
    RunFieldFunction(*label);
    EXPECT_EQ(label->EditorText(), "");
}

// A computed field that reads a computed field placed after it has the new value at once,
// both when the form's fields are loaded and when the user leaves a changed field.
TEST_F(FormFieldValues, ComputedFieldsReadingLaterComputedFieldsSettleAtOnce)
{
    TDForm* form = openCustomer();
    TEdit1* first = addUnbound(form, QStringLiteral("FIRST"), QString());
    TEdit1* second = addUnbound(form, QStringLiteral("SECOND"), QString());
    TEdit1* third = addUnbound(form, QStringLiteral("THIRD"), QString());
    first->Source().FunctionText = QStringLiteral("getfprevfield(\"SECOND\")");
    second->Source().FunctionText = QStringLiteral("getfprevfield(\"THIRD\")");
    third->Source().FunctionText = QStringLiteral("getfprevfield(\"NAME\")");
    runtime->LoadEditFields(form, -1);
    EXPECT_EQ(first->EditorText(), "Alpha");

    TEdit1* name = form->FindFieldEdit(QStringLiteral("NAME"));
    FieldEnter(*name);
    name->Editor()->SetText(QStringLiteral("Gamma"));
    FieldExit(*name);
    EXPECT_EQ(first->EditorText(), "Gamma");
}

// Sets the application's number format for a test (decimal comma, thousands dot) and
// gives the old one back.
class CommaDecimals {
public:
    CommaDecimals() : m_saved(AppFormatSettings())
    {
        FormatSettings comma = FormatSettings::invariant();
        comma.decimalSeparator = u',';
        comma.thousandSeparator = u'.';
        SetAppFormatSettings(comma);
    }
    ~CommaDecimals() { SetAppFormatSettings(m_saved); }

private:
    FormatSettings m_saved;
};

// Order lines with a quantity, a price and then the computed fields of `functions`.
std::vector<FormFieldSpec> PricedLineFields(const QStringList& functions)
{
    std::vector<FormFieldSpec> fields(2 + size_t(functions.size()));
    fields[0].Field = QStringLiteral("QTY");
    fields[1].Field = QStringLiteral("PRICE");
    for (qsizetype i = 0; i < functions.size(); ++i)
        fields[size_t(i) + 2].Function = functions[i];
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i].Left = 220 + 80 * int(i);
        fields[i].Width = 70;
    }
    return fields;
}

// The field of `line` bound to `name` (empty for a computed one) with that expression.
TEdit1* LineField(TDForm& form, const QString& name, const QString& function, int line)
{
    for (TEdit1* f : form.DataFields())
        if (f->Source().LineNumber == line && f->Source().FieldName == name && f->Source().FunctionText == function)
            return f;
    return nullptr;
}

// A record line's computed field reads its own line's columns ("ORDERS!QTY", not the first
// group's, where it read nothing), in the application's numbers with a decimal comma, a
// point-decimal literal included; a line's reference to the header's table still reads
// the header, and a line with no record computes nothing.
TEST_F(FormFieldValues, ALinesComputedFieldReadsItsOwnLine)
{
    CommaDecimals comma;
    const QString half = QStringLiteral("=ORDERS!QTY * ORDERS!PRICE * 0.5"), name = QStringLiteral("=CUSTOMER!NAME");
    TDForm* form = openWithOrderLines(PricedLineFields({half, name}));
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeLine(*form, 0, QStringLiteral("2"), QStringLiteral("18,5")));
    EXPECT_EQ(LineField(*form, QString(), half, 0)->EditorText(), "18,50");
    ASSERT_NO_FATAL_FAILURE(typeLine(*form, 1, QStringLiteral("1.000"), QStringLiteral("0,25")));
    EXPECT_EQ(LineField(*form, QString(), half, 1)->EditorText(), "125,00");
    EXPECT_EQ(LineField(*form, QString(), half, 0)->EditorText(), "18,50");  // its own line still
    EXPECT_EQ(LineField(*form, QString(), name, 1)->EditorText(), "Alpha");

    runtime->LoadEditFields(form, 2);
    EXPECT_EQ(LineField(*form, QString(), half, 2)->EditorText(), "");
    EXPECT_EQ(LineField(*form, QString(), name, 2)->EditorText(), "");
}

// The rows a line group's panel lends (PByName, TByName) stand on the line being computed:
// each line's computed field shows its own price through them.
TEST_F(FormFieldValues, APanelsTableReadsTheLineBeingComputed)
{
    CommaDecimals comma;
    TDForm* form = openWithOrderLines(PricedLineFields({QStringLiteral("=0")}));
    ASSERT_NE(form, nullptr);
    const QString panel = eval("PByName(" + handle(form) + ", \"ORDERS\")", form);
    const QString table = eval("TByName(" + panel + ", \"ORDERS\")", form);
    ASSERT_NE(table, "0");
    const QString price = "=TGetFld(" + table + ", \"PRICE\")";
    for (int line = 0; line < 2; ++line)
        LineField(*form, QString(), QStringLiteral("=0"), line)->Source().FunctionText = price;
    ASSERT_NO_FATAL_FAILURE(typeLine(*form, 0, QStringLiteral("1"), QStringLiteral("18,5")));
    ASSERT_NO_FATAL_FAILURE(typeLine(*form, 1, QStringLiteral("1"), QStringLiteral("2,25")));
    EXPECT_EQ(LineField(*form, QString(), price, 0)->EditorText(), "18,5");
    EXPECT_EQ(LineField(*form, QString(), price, 1)->EditorText(), "2,25");
}

TEST(FormTextOperations, OptionValues)
{
    const QString options = QStringLiteral("N=5 ;D=X;RS=1;ED=7");
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"D", "X"}, {"N", "N=5"}, {"RS", "N=5 "}, {"", "N=5 "}, {"ED", "7"}, {"Q", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOptionValue(options, QString::fromLatin1(c.key)), QString::fromLatin1(c.value)) << c.key;
    EXPECT_EQ(GetOptionValue(QStringLiteral("ED=7;D=1"), QStringLiteral("D")), "7");  // D inside ED= matches there
}

TEST(FormTextOperations, TextBeforeLastCharAndDisplayValues)
{
    EXPECT_EQ(TextBeforeLastChar(QStringLiteral("a.b.c"), u'.'), "a.b");
    EXPECT_EQ(TextBeforeLastChar(QStringLiteral("abc"), u'.'), "");

    FormatSettings settings;
    settings.decimalSeparator = u',';
    settings.thousandSeparator = u'.';
    QString text;
    EXPECT_TRUE(FormatValueText(QStringLiteral("1.234,5"), QStringLiteral("%10.2n"), 6, settings, text));
    EXPECT_EQ(text, "  1.234,50");  // the format's width is kept
    EXPECT_TRUE(FormatValueText(QStringLiteral("abc"), QStringLiteral("xx"), 1, settings, text));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(FormatValueText(QStringLiteral("abc"), QStringLiteral("%8.2f"), 6, settings, text));
    EXPECT_FALSE(FormatValueText(QStringLiteral("not a date"), QString(), 11, settings, text));
}

}  // namespace
}  // namespace zentra::test
