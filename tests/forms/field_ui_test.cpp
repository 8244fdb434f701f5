// Typing into the fields of a shown customer form, clicked and typed through its window:
// the country's drop-down list opens as the user types, filters by what was typed (bound,
// never spliced), and Enter carries the chosen country into every field that shows it; the
// "..." button opens the country's form (or the form's own routine); the side buttons'
// places; the key filters, pasting, and the multi-select filter's texts.

#include "application/appl.h"
#include "core/config/appl_settings.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_buttons.h"
#include "forms/field_interaction.h"
#include "forms/field_lookup_list.h"
#include "forms/field_multi_select.h"
#include "forms/panel1.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery_client.h"
#include "storage/tables/flat_table.h"
#include "tests/forms/field_world.h"
#include "tests/forms/shown_forms.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace zentra::test {
namespace {

class FieldUi : public ShownFormsFixture<FieldWorld> {
protected:
    // A key pressed in the window, where the focus is; `text` what it types.
    static void press(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        ASSERT_NO_FATAL_FAILURE(test::key(code, modifiers, text));
    }
    // A side button of the field the focus is in, clicked.
    static void clickButton(const TRef<TButton>& button)
    {
        ASSERT_TRUE(button) << "the field shows no such button";
        ASSERT_NO_FATAL_FAILURE(screen::Click(widgetOf(button.get())));
    }
};

// Once a modal dialog shows (its own loop runs meanwhile), `act` works it through its
// window; none showing within five seconds fails, and one still open five seconds after
// `act` is closed, so no test waits for ever.
void WhenDialogShown(const std::function<void(QWidget&)>& act)
{
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog && waited->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!dialog) {
            ADD_FAILURE() << "no dialog showed";
            return;
        }
        act(*dialog);
        QTimer::singleShot(5000, dialog, [dialog] {
            if (!dialog->isVisible())
                return;
            ADD_FAILURE() << "the dialog stayed open";
            screen::CloseBox(dialog);
        });
    });
    poll->start(20);
}

// The button or check box of the dialog whose caption is `caption`, clicked: a button in
// its middle, a check box on its box (its row is wider than its caption).
template <class Widget>
void ClickCaption(QWidget& dialog, const QString& caption)
{
    for (Widget* w : dialog.findChildren<Widget*>())
        if (w->text() == caption && w->isVisible()) {
            const bool box = qobject_cast<QCheckBox*>(w) != nullptr;
            ASSERT_NO_FATAL_FAILURE(screen::Click(w, box ? QPoint(6, w->height() / 2) : QPoint(-1, -1)));
            return;
        }
    FAIL() << "the dialog shows no " << caption.toStdString();
}

TEST_F(FieldUi, TypingOpensTheListWhoseChoiceFillsEveryFieldOfTheRecord)
{
    app.Settings.SearchFromStart = 1;
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    TEdit1* code = field(form, "CODE");
    ASSERT_TRUE(country && code);
    EXPECT_EQ(country->EditorText(), "Greece");
    EXPECT_EQ(country->Source().LookupKind, 1);

    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *country, QStringLiteral("ab%")));
    ASSERT_TRUE(form->FieldUi().ListOpen());
    EXPECT_EQ(form->FieldUi().LookupField.get(), country);
    EXPECT_EQ(listed(form), (QStringList{"Ab%sign", "Ab'quote", "Ab_under", "Aberdonia", "Abkhazia"}));

    // A screenshot of the open list over the form.
    form->SetBounds(0, 0, 420, 300);
    QDir().mkpath(outputFolder());
    const QImage shot = form->RenderImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QDir(outputFolder()).filePath(QStringLiteral("field_dropdown_open.png")));

    press(Qt::Key_Down);
    press(Qt::Key_Down);  // the third row, "Ab_under"
    press(Qt::Key_Return);
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_TRUE(holdsFocus(country)) << "choosing keeps the user in the field";
    EXPECT_EQ(country->EditorText(), "Ab_under");
    EXPECT_EQ(code->EditorText(), "AU");
    EXPECT_EQ(country->Source().ValueText, "8");
    EXPECT_EQ(storedCountry(form), "8");
    EXPECT_TRUE(form->IsModified());
}

// Moving through a record by keys changes nothing to save: the release of Tab, Enter, an
// arrow, a modifier or a copying shortcut over a field (Enter also closes the file dialog
// of "Attach file", whose release lands on the form) leaves the form unmodified; a letter,
// Backspace, Delete or a paste marks it.
TEST_F(FieldUi, OnlyKeysThatEditMarkTheRecordChanged)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool marks;
    };
    const Case cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "", false},    {Qt::Key_Return, Qt::NoModifier, "", false},
        {Qt::Key_Down, Qt::NoModifier, "", false},   {Qt::Key_Shift, Qt::NoModifier, "", false},
        {Qt::Key_C, Qt::ControlModifier, "", false}, {Qt::Key_V, Qt::ControlModifier, "", true},
        {Qt::Key_A, Qt::NoModifier, "a", true},      {Qt::Key_Backspace, Qt::NoModifier, "", true},
        {Qt::Key_Delete, Qt::NoModifier, "", true},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* city = field(form, "CITY");
    ASSERT_NE(city, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        ASSERT_NO_FATAL_FAILURE(clickInto(*city));
        form->SetModified(false);
        press(c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(form->IsModified(), c.marks);
    }
    // The release of a key pressed elsewhere (the T of a Ctrl+T that ended a design, its Ctrl
    // let go first) edits nothing.
    ASSERT_NO_FATAL_FAILURE(clickInto(*city));
    form->SetModified(false);
    ASSERT_NO_FATAL_FAILURE(keyInField(*city, 'T', true));
    EXPECT_FALSE(form->IsModified());
    form->SetModified(false);
}

// What the user types is a LIKE pattern bound as a parameter: "%" and "_" are wildcards,
// a quote is a letter, and nothing reaches the SQL text.
TEST_F(FieldUi, SearchTextIsBoundNeverSpliced)
{
    for (const LookupSearchCase& c : LookupSearchCases()) {
        app.Settings.SearchFromStart = c.fromStart;
        TDForm* form = show(openCustomer());
        ASSERT_NE(form, nullptr);
        TEdit1* country = field(form, "CNAME");
        ASSERT_NO_FATAL_FAILURE(typeInto(*form, *country, QString::fromLatin1(c.typed)));
        EXPECT_EQ(listed(form), c.names) << c.typed;
        ASSERT_TRUE(form->FieldUi().ListRows);
        EXPECT_FALSE(form->FieldUi().ListRows->SqlText().contains(QString::fromLatin1(c.typed))) << c.typed;
        EXPECT_TRUE(form->FieldUi().ListRows->SqlText().contains(QStringLiteral("LIKE :SEARCH")));
        // Esc dismisses the list and gives the field back its record's text.
        press(Qt::Key_Escape);
        EXPECT_FALSE(form->FieldUi().ListOpen());
        EXPECT_EQ(country->EditorText(), "Greece");
        EXPECT_EQ(storedCountry(form), "1");
        runtime->CloseForm(form, FormCloseRequest{});
    }
}

// Text typed over the record's own and left without a choice is looked up, as the list
// would have shown it; the field gives its record's text back by Esc.
TEST_F(FieldUi, LeavingALookupTypedOverItsRecordTakesWhatTheTextFinds)
{
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *country, QStringLiteral("Cy")));
    ASSERT_TRUE(form->FieldUi().ListOpen());
    press(Qt::Key_Escape);
    EXPECT_EQ(country->EditorText(), "Greece") << "Esc gives the record's text back";
    // Typed again and left by a click into another field, no row chosen: the list goes
    // with the leaving and the text is looked up.
    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *country, QStringLiteral("Cyp")));
    ASSERT_NO_FATAL_FAILURE(clickInto(*field(form, "CITY")));
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_EQ(country->EditorText(), "Cyprus");
    EXPECT_EQ(storedCountry(form), "2");
}

// A looked-up field whose list the user dismissed, left with typed text: the first record
// the text finds is taken; when none is, the field refuses the text under itself, as a
// number field refuses a letter, keeps the focus and the record keeps its value; no
// message box stops the user.
TEST_F(FieldUi, LeavingALookupWithTypedTextTakesTheFirstFoundOrRefusesTheText)
{
    struct AskRecorder : UserInteraction {
        QStringList asked;
        bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
        {
            asked << body;
            return true;
        }
    };
    auto user = std::make_shared<AskRecorder>();
    app.User = user;
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Delta', 'Larnaca')"));
    TDForm* form = show(openCustomer({}, QStringLiteral("3")));
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    TEdit1* city = field(form, "CITY");
    // Typed, its list showing, then left by a click into the city: the list goes and the
    // text stays to be looked up.
    const auto typeAndLeave = [&](const QString& text) {
        ASSERT_NO_FATAL_FAILURE(clickInto(*country));
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_A, Qt::ControlModifier));
        ASSERT_NO_FATAL_FAILURE(test::type(text));
        ASSERT_TRUE(form->FieldUi().ListOpen());
        ASSERT_NO_FATAL_FAILURE(screen::Click(editorOf(city)));
        EXPECT_FALSE(form->FieldUi().ListOpen());
    };

    ASSERT_NO_FATAL_FAILURE(typeAndLeave(QStringLiteral("Zz")));
    EXPECT_EQ(country->RefusalText(), "Country: 'Zz' matches no record");
    EXPECT_EQ(form->ActiveControl(), country->Editor());
    EXPECT_TRUE(holdsFocus(country));
    EXPECT_EQ(storedCountry(form), "");
    EXPECT_EQ(country->EditorText(), "Zz") << "the refused text stays to be corrected";

    // Corrected, the text finds its record and the refusal goes.
    ASSERT_NO_FATAL_FAILURE(typeAndLeave(QStringLiteral("Cyp")));
    EXPECT_TRUE(holdsFocus(city));
    EXPECT_EQ(storedCountry(form), "2");
    EXPECT_EQ(country->EditorText(), "Cyprus");
    EXPECT_EQ(country->RefusalText(), "");
    EXPECT_TRUE(user->asked.isEmpty()) << user->asked.join(", ").toStdString();
    app.User.reset();
}

TEST_F(FieldUi, DropDownButtonOpensTheWholeListOnTheCurrentRow)
{
    TDForm* form = show(openCustomer({}, QStringLiteral("2")));
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    ASSERT_NO_FATAL_FAILURE(clickInto(*country));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().DropDownButton));
    ASSERT_TRUE(form->FieldUi().ListOpen());
    EXPECT_EQ(listed(form).size(), 9);
    EXPECT_EQ(form->FieldUi().ListRows->Value(form->FieldUi().OpenList->CurrentRow(), QStringLiteral("CNAME")),
              "Cyprus");
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().DropDownButton));  // a second click takes the row
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_EQ(field(form, "CODE")->EditorText(), "CY");
}

TEST_F(FieldUi, DoubleClickInThePlainListChooses)
{
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *country, QStringLiteral("Cy")));
    ASSERT_TRUE(form->FieldUi().ListOpen());
    auto* list = dynamic_cast<TListBox*>(form->FieldUi().OpenList->ListControl());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items()->List(), QStringList{"Cyprus  |  CY"});
    ASSERT_NO_FATAL_FAILURE(screen::DoubleClick(widgetOf(list), QPoint(20, 8)));  // on the first row
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_EQ(field(form, "CODE")->EditorText(), "CY");
    EXPECT_FALSE(list->Visible());
}

TEST_F(FieldUi, EllipsisOpensTheForeignFormAndItsSavedKeyComesBack)
{
    FormSpec countryForm;
    countryForm.Title = QStringLiteral("Country");
    FormGroupSpec group;
    group.Table = QStringLiteral("COUNTRY");
    group.Key = QStringLiteral("COUNTRY_ID");
    group.Fields = {{QStringLiteral("CNAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0}};
    countryForm.Groups.push_back(group);
    writeForm(QStringLiteral("COUNTRY_E.FM"), countryForm);

    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    country->Source().EditingForm = QStringLiteral("COUNTRY_E.FM");
    EXPECT_EQ(ForeignFormCommand(QStringLiteral("COUNTRY_E.FM"), QStringLiteral("COUNTRY"), QStringLiteral("1"),
                                 QStringLiteral("COUNTRY_ID")),
              "call OpenFormTop(\"ptEdit\",\"COUNTRY_E.FM\",\"WORK.COUNTRY\",1,\"1=COUNTRY_ID\")");
    EXPECT_EQ(ForeignFormCommand(QStringLiteral("COUNTRY_E.FM"), QStringLiteral("COUNTRY"), QString(),
                                 QStringLiteral("COUNTRY_ID")),
              "call OpenFormTop(\"ptAppend\",\"COUNTRY_E.FM\",\"WORK.COUNTRY\",1,\"=COUNTRY_ID\")");
    // A key with a quote or a line end stays inside its literal.
    EXPECT_EQ(
        ForeignFormCommand(QStringLiteral("COUNTRY_E.FM"), QStringLiteral("COUNTRY"),
                           QStringLiteral("1\")\ncall Terminate(\""), QStringLiteral("COUNTRY_ID")),
        "call OpenFormTop(\"ptEdit\",\"COUNTRY_E.FM\",\"WORK.COUNTRY\",1,\"1\"\") call Terminate(\"\"=COUNTRY_ID\")");

    ASSERT_NO_FATAL_FAILURE(clickInto(*country));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().EllipsisButton));
    TDForm* foreign = runtime->FByResName(QStringLiteral("COUNTRY_E.FM"));
    ASSERT_NE(foreign, nullptr);
    opened.push_back(TRef<TDForm>(foreign));
    EXPECT_EQ(foreign->Mode(), TTask::ptEdit);
    EXPECT_EQ(foreign->DataGroups().front()->GetFieldText(QStringLiteral("CNAME")), "Greece");
    EXPECT_TRUE(form->FieldUi().ForeignFormFlag);

    // The country form was saved with another record: its key comes back.
    ReturnForeignKey(*form, QStringLiteral("4"));
    EXPECT_EQ(country->EditorText(), "Albania");
    EXPECT_EQ(field(form, "CODE")->EditorText(), "AL");
    EXPECT_EQ(storedCountry(form), "4");
    EXPECT_FALSE(form->FieldUi().ForeignFormFlag);
}

// A customer without a country: "..." appends a country, and the key the save reports
// comes back into the customer's country fields.
TEST_F(FieldUi, EllipsisAppendsARecordWhoseSavedKeyComesBack)
{
    server->State<ServerAgentLink>().Send = [](TZThread&, const QString& action, const QStringList&) {
        return action == u"SaveFormData" ? QStringList{"1", "ok", "5", ""} : QStringList{};
    };
    FormSpec countryForm;
    FormGroupSpec group;
    group.Table = QStringLiteral("COUNTRY");
    group.Key = QStringLiteral("COUNTRY_ID");
    group.Fields = {{QStringLiteral("CNAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0}};
    countryForm.Groups.push_back(group);
    writeForm(QStringLiteral("COUNTRY_E.FM"), countryForm);
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Gamma', 'Patras')"));

    TDForm* form = show(openCustomer({}, QStringLiteral("3")));
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    EXPECT_EQ(country->EditorText(), "");
    country->Source().EditingForm = QStringLiteral("COUNTRY_E.FM");
    ASSERT_NO_FATAL_FAILURE(clickInto(*country));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().EllipsisButton));
    const TRef<TDForm> foreign(runtime->FByResName(QStringLiteral("COUNTRY_E.FM")));
    ASSERT_NE(show(foreign.get()), nullptr);
    EXPECT_EQ(foreign->Mode(), TTask::ptAppend);
    // Ctrl+S in the country's name saves the country form, which closes.
    ASSERT_NO_FATAL_FAILURE(typeInto(*foreign, *field(foreign.get(), "CNAME"), QStringLiteral("Aberdonia")));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(foreign) << "the country form stayed open";
    EXPECT_EQ(country->EditorText(), "Aberdonia");
    EXPECT_EQ(field(form, "CODE")->EditorText(), "ABD");
    EXPECT_EQ(storedCountry(form), "5");
}

TEST_F(FieldUi, FormRoutineForTheForeignKeyRunsInsteadOfTheForm)
{
    TDForm* form = show(openCustomer(
        {"lib", "proc Form_OpenFK_CNAME(key, editing)", "  call Note(key)", "  call Note(editing)", "end"}));
    ASSERT_NE(form, nullptr);
    TEdit1* country = field(form, "CNAME");
    country->Source().EditingForm = QStringLiteral("COUNTRY_E.FM");
    ASSERT_NO_FATAL_FAILURE(clickInto(*country));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().EllipsisButton));
    EXPECT_EQ(events, (QStringList{"1", "COUNTRY_E.FM"}));
    EXPECT_EQ(runtime->FByResName(QStringLiteral("COUNTRY_E.FM")), nullptr);
}

TEST_F(FieldUi, ChangeRoutineRunsWithTheTypedText)
{
    TDForm* form = show(openCustomer({"lib", "proc NAME_OnChange(text)", "  call Note(text)", "end"}));
    ASSERT_NE(form, nullptr);
    TEdit1* name = field(form, "NAME");
    ASSERT_NO_FATAL_FAILURE(clickInto(*name));  // the caret after the text
    EXPECT_TRUE(events.isEmpty());              // showing the value is no change
    ASSERT_NO_FATAL_FAILURE(test::type(QStringLiteral("s")));
    EXPECT_EQ(events, QStringList{"Alphas"});
    press(Qt::Key_Tab);
    EXPECT_EQ(form->DataGroups().front()->OfflineRows()->findField(QStringLiteral("NAME"))->asString(), "Alphas");
}

// Typing on the third record line of a customer without orders appends three order rows,
// each carrying the group's link value, and the text lands on the third.
TEST_F(FieldUi, TypingOnALaterRecordLineAppendsTheLinesBefore)
{
    TDForm* form = show(openWithOrderLines());
    ASSERT_NE(form, nullptr);
    TEdit1* third = noteOnLine(form, 2);
    ASSERT_NE(third, nullptr);
    TDataPanel* group = third->Source().Group;
    ASSERT_TRUE(group && group->OfflineRows());
    EXPECT_EQ(group->OfflineRows()->recordCount(), 0);

    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *third, QStringLiteral("Third")));
    db::Dataset* rows = group->OfflineRows();
    ASSERT_EQ(rows->recordCount(), 3);
    QStringList seen;
    for (rows->first(); !rows->eof(); rows->next())
        seen << rows->findField(QStringLiteral("CUST_ID"))->asString() + u'/'
                    + rows->findField(QStringLiteral("NOTE"))->asString();
    const QString link = group->LinkValue;
    EXPECT_EQ(link, "1");  // the master's key
    EXPECT_EQ(seen, (QStringList{link + u'/', link + u'/', link + QStringLiteral("/Third")}));
}

// A computed field on a record line is computed for its line, on that line's record; the
// form's own load (no line) leaves it alone.
TEST_F(FieldUi, ALinesComputedFieldIsComputedOnItsLinesRecord)
{
    exec(QStringLiteral("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (1, 'First'), (1, 'Second'), (1, 'Third')"));
    TDForm* form = openWithOrderLines();
    ASSERT_NE(form, nullptr);
    TEdit1* note = noteOnLine(form, 1);
    ASSERT_NE(note, nullptr);
    TDataPanel* group = note->Source().Group;
    ASSERT_TRUE(group && group->MainRows());
    auto* computed = new TEdit1(form);
    computed->SetParent(note->Parent());
    computed->Source().Group = group;
    computed->Source().LineNumber = 1;
    computed->Source().FunctionText = QStringLiteral("\"seen\"");
    group->First();

    runtime->LoadEditFields(form, -1);
    EXPECT_EQ(computed->EditorText(), "");
    EXPECT_EQ(group->MainRows()->findField(QStringLiteral("NOTE"))->asString(), "First");

    runtime->LoadEditFields(form, 1);
    EXPECT_EQ(computed->EditorText(), "seen");
    EXPECT_EQ(group->MainRows()->findField(QStringLiteral("NOTE"))->asString(), "Second");
}

// A line typed below the orders a customer already has is appended after them: the
// existing order keeps its line and its text.
TEST_F(FieldUi, TypingBelowExistingLinesAppendsAfterThem)
{
    exec(QStringLiteral("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (1, 'Existing')"));
    TDForm* form = show(openWithOrderLines());
    ASSERT_NE(form, nullptr);
    TEdit1* third = noteOnLine(form, 2);
    ASSERT_NE(third, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *third, QStringLiteral("Third")));
    db::Dataset* rows = third->Source().Group->OfflineRows();
    QStringList seen;
    for (rows->first(); !rows->eof(); rows->next())
        seen << rows->findField(QStringLiteral("NOTE"))->asString();
    EXPECT_EQ(seen, (QStringList{"Existing", "", "Third"}));
}

// Record lines without a grid scroll inside the panel that holds their panel: entering a
// line's field below the frame (by Tab from the last field above it) moves that outer
// panel, not the lines.
TEST_F(FieldUi, RecordLinesBelowTheFrameScrollTheOuterPanel)
{
    TDForm* form = show(openWithOrderLines());
    ASSERT_NE(form, nullptr);
    TEdit1* first = noteOnLine(form, 0);
    ASSERT_NE(first, nullptr);
    auto* lines = dynamic_cast<TPanel1*>(first->Parent());
    auto* outer = lines ? dynamic_cast<TPanel1*>(lines->Parent()) : nullptr;
    ASSERT_TRUE(lines && outer);
    // The lines come after the country's code (tab number 3) in the order of Tab.
    auto* linesPanel = dynamic_cast<TDPanel*>(lines);
    ASSERT_NE(linesPanel, nullptr);
    linesPanel->TabNumber = 4;
    ASSERT_NO_FATAL_FAILURE(clickInto(*field(form, "CODE")));
    outer->VertScrolling = 1;
    lines->VertScrolling = 0;
    outer->SetBounds(outer->Left(), outer->Top(), outer->Width(), 100);
    const int linesTop = lines->Top(), fieldTop = first->Top();
    press(Qt::Key_Tab);
    ASSERT_TRUE(holdsFocus(first));
    EXPECT_EQ(outer->VOffset(), linesTop + fieldTop);
    EXPECT_EQ(lines->Top(), -fieldTop);
    EXPECT_EQ(lines->VOffset(), 0);
    EXPECT_EQ(first->Top(), fieldTop);  // the line's field keeps its place in its panel
}

TEST_F(FieldUi, SideButtonsSitAtTheFieldsRightEdge)
{
    TComponent owner(nullptr);
    struct Case {
        const char* what;
        std::function<void(TEdit1&)> set;
        std::vector<std::pair<SideButtonSlot, TRect>> places;
    };
    const Case cases[] = {
        {"lookup with its form",
         [](TEdit1& f) {
             f.Source().LookupKind = 1;
             f.ForeignEdit = 1;
         },
         {{SideButtonSlot::DropDown, Bounds(158, 11, 21, 20)}, {SideButtonSlot::Ellipsis, Bounds(179, 11, 21, 20)}}},
        {"lookup without its form",
         [](TEdit1& f) {
             f.Source().LookupKind = 1;
             f.ForeignEdit = 0;
         },
         {{SideButtonSlot::DropDown, Bounds(179, 11, 21, 20)}}},
        {"explain takes the now button's place",
         [](TEdit1& f) {
             f.NowTime = 1;
             f.ExplainValue = 1;
             f.ForeignEdit = 0;
         },
         {{SideButtonSlot::NowExplain, Bounds(179, 11, 21, 20)}}},
        {"multi-select",
         [](TEdit1& f) {
             f.MultiSelectSep = QStringLiteral(";");
             f.ForeignEdit = 0;
         },
         {{SideButtonSlot::DropDown, Bounds(179, 10, 21, 20)}}},
        {"plain field", [](TEdit1& f) { f.ForeignEdit = 0; }, {}},
    };
    for (const Case& c : cases) {
        TEdit1 f(&owner);
        f.SetBounds(100, 10, 100, 21);
        c.set(f);
        std::vector<std::pair<SideButtonSlot, TRect>> places;
        for (const SideButtonPlace& p : PlanSideButtons(f, true))
            places.emplace_back(p.slot, p.bounds);
        EXPECT_EQ(places, c.places) << c.what;
    }
    TEdit1 explained(&owner);
    explained.NowTime = explained.ExplainValue = 1;
    EXPECT_EQ(PlanSideButtons(explained, true).front().action, SideButtonAction::Explain);
}

TEST_F(FieldUi, AFieldEnteredOutsideItsPanelScrollsIntoView)
{
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* city = field(form, "CITY");
    auto* panel = dynamic_cast<TPanel1*>(city->Parent());
    ASSERT_NE(panel, nullptr);
    panel->SetBounds(0, 0, 400, 300);
    panel->VertScrolling = panel->HorzScrolling = 1;
    TEdit1* name = field(form, "NAME");
    const int top = name->Top();
    ASSERT_NO_FATAL_FAILURE(clickInto(*name));  // inside the frame: nothing moves
    EXPECT_EQ(name->Top(), top);
    EXPECT_EQ(panel->VOffset(), 0);
    city->SetTop(520);  // below the frame: Tab reaches it
    press(Qt::Key_Tab);
    ASSERT_TRUE(holdsFocus(city));
    EXPECT_EQ(city->Top(), 0);
    EXPECT_EQ(panel->VOffset(), 520);
}

// Scrolling the panel moves each field's editor and prompt with the field, once.
TEST_F(FieldUi, ScrollingThePanelMovesEditorsWithTheirFields)
{
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* city = field(form, "CITY");
    auto* panel = dynamic_cast<TPanel1*>(city->Parent());
    ASSERT_NE(panel, nullptr);
    panel->VertScrolling = panel->HorzScrolling = 1;
    const int top = city->Top(), left = city->Left();
    panel->ScrollVertTo(30);
    panel->ScrollHorzTo(12);
    for (TEdit1* f : form->DataFields()) {
        ASSERT_NE(f->EditorControl(), nullptr);
        EXPECT_EQ(f->EditorControl()->Top(), f->Top()) << f->Source().FieldName.toStdString();
        EXPECT_EQ(f->EditorControl()->Left(), f->Left()) << f->Source().FieldName.toStdString();
        if (TLabel* prompt = f->PromptLabel()) {
            EXPECT_EQ(prompt->Top(), f->Top() + 1) << f->Source().FieldName.toStdString();
        }
    }
    EXPECT_EQ(city->Top(), top - 30);
    EXPECT_EQ(city->Left(), left - 12);
    panel->ScrollVertTo(0);
    panel->ScrollHorzTo(0);
    EXPECT_EQ(city->EditorControl()->Top(), top);
    EXPECT_EQ(city->EditorControl()->Left(), left);
}

// The "!" button of a field that takes the time, the phone and link buttons, and the
// explaining "!": each clicked beside the field the user is in.
TEST_F(FieldUi, NowPhoneAndLinkButtons)
{
    app.Clock = [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 30)); };
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* city = field(form, "CITY");
    TEdit1* name = field(form, "NAME");
    // The field entered afresh with only the button of `set` beside it.
    const auto enterWith = [&](int TEdit1::*set) {
        city->NowTime = city->CallPhone = city->Hyperlink = city->ExplainValue = 0;
        city->*set = 1;
        ASSERT_NO_FATAL_FAILURE(clickInto(*name));
        ASSERT_NO_FATAL_FAILURE(clickInto(*city));
    };
    ASSERT_NO_FATAL_FAILURE(enterWith(&TEdit1::NowTime));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().NowExplainButton));  // a text field takes the time
    EXPECT_EQ(city->EditorText(), "09:05:30");
    city->Source().FieldType = 9;  // a date field takes the day
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().NowExplainButton));
    EXPECT_EQ(city->EditorText(), "07/03/2026");
    city->Source().FieldType = 1;

    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *city, QStringLiteral("+30 210-123.45,6")));
    ASSERT_NO_FATAL_FAILURE(enterWith(&TEdit1::CallPhone));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().PhoneButton));
    ASSERT_NO_FATAL_FAILURE(enterWith(&TEdit1::Hyperlink));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().HyperlinkButton));
    EXPECT_EQ(shellOpened, (QStringList{"skype:+30210123456?call", "+30 210-123.45,6"}));
    ASSERT_NO_FATAL_FAILURE(enterWith(&TEdit1::ExplainValue));
    ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().NowExplainButton));
    EXPECT_EQ(userMessages, QStringList{"A_USERS_MESSAGE:There is no explaination!"});

    ASSERT_NO_FATAL_FAILURE(enterWith(&TEdit1::CallPhone));
    city->TabNumber = -1;
    city->SetEnabled(false);
    if (form->FieldUi().PhoneButton && form->FieldUi().PhoneButton->Visible()) {
        ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().PhoneButton));  // a disabled field calls no one
    }
    EXPECT_EQ(shellOpened.size(), 2);
}

// Pasting and typing as the key filters let them through.
TEST_F(FieldUi, PasteAndTypingFilters)
{
    struct Case {
        const char* what;
        const char* before;
        int selectFrom, selectLength;
        const char* pasted;
        bool disabled;
        const char* shown;  // the editor afterwards
        int beeps;
    };
    const Case cases[] = {
        {"appended", "Al", 2, 0, "pha", false, "Alpha", 0},
        {"replaces the selection", "Alpha", 1, 3, "XY", false, "AXYa", 0},
        {"cut to the column's ten characters", "Alpha", 5, 0, "Centauri!", false, "AlphaCenta", 1},
        // Ctrl and V each refused as they go down and as they come up.
        {"refused by a disabled field", "Alpha", 5, 0, "Beta", true, "Alpha", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDForm* form = show(openCustomer());
        ASSERT_NE(form, nullptr);
        TEdit1* name = field(form, "NAME");
        ASSERT_NO_FATAL_FAILURE(typeInto(*form, *name, QString::fromLatin1(c.before)));
        // The caret moved back and the selection made with the keys.
        const int typed = int(qstrlen(c.before));
        for (int i = c.selectFrom; i < typed; ++i)
            press(Qt::Key_Left);
        for (int i = 0; i < c.selectLength; ++i)
            press(Qt::Key_Right, Qt::ShiftModifier);
        if (c.disabled)
            name->TabNumber = -1;
        form->FieldUi().Beeps = 0;
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(name->EditorText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->FieldUi().Beeps, c.beeps);
        if (!c.disabled) {
            EXPECT_EQ(name->Source().GetFieldText(), QString::fromLatin1(c.shown));
        }
        runtime->CloseForm(form, FormCloseRequest{});
        ui::ProcessReleases();
    }
}

// With enlarged editing the focused field's editor is drawn at twice its size, 5 pixels
// higher, and typing and pasting go on as usual; leaving the field puts it back.
TEST_F(FieldUi, EnlargedEditingDoublesTheFocusedEditor)
{
    app.Settings.EnlargedEditing = 1;
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    form->SetBounds(0, 0, 420, 300);
    TEdit1* city = field(form, "CITY");
    TEdit1* country = field(form, "CNAME");
    TControl* editor = city->EditorControl();
    const TRect designed = Bounds(city->Left(), city->Top(), city->Width(), city->Height());
    ASSERT_NO_FATAL_FAILURE(clickInto(*city));  // the caret after "Athens"
    EXPECT_EQ(Bounds(editor->Left(), editor->Top(), editor->Width(), editor->Height()),
              Bounds(designed.Left, designed.Top - 5, 2 * city->Width(), 2 * city->Height()));
    EXPECT_EQ(Bounds(city->Left(), city->Top(), city->Width(), city->Height()), designed);
    QGuiApplication::clipboard()->setText(QStringLiteral(" Centre"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(city->Source().GetFieldText(), "Athens Centre");
    QDir().mkpath(outputFolder());
    EXPECT_TRUE(form->RenderImage().save(QDir(outputFolder()).filePath(QStringLiteral("field_enlarged.png"))));
    ASSERT_NO_FATAL_FAILURE(clickInto(*country));  // the user moves on
    EXPECT_EQ(Bounds(editor->Left(), editor->Top(), editor->Width(), editor->Height()), designed);
    EXPECT_EQ(form->DataGroups().front()->OfflineRows()->findField(QStringLiteral("CITY"))->asString(),
              "Athens Centre");

    // A field with a drop-down button leaves the button's room.
    EXPECT_EQ(country->EditorControl()->Width(), 2 * country->Width() - (2 * country->Height() - 1));
    app.Settings.EnlargedEditing = 0;
    ASSERT_NO_FATAL_FAILURE(clickInto(*city));
    EXPECT_EQ(editor->Height(), city->Height());
}

// The prompt shows in the session's language; the field keeps it as written.
TEST_F(FieldUi, PromptsAreTranslated)
{
    struct Rows : RowSource {
        void Run(const QStringList&, const std::function<void(const TextRow&)>& onRow) override
        {
            const QStringList names{"OV_UMESSAGE", "MNUMBER", "MSG1", "MSG2", "MSG3", "OV_LANGUAGE"};
            onRow(TextRow(names, {"1", "1", "City", "City", QStringLiteral("Πόλη"), "HELLENIC"}));
        }
    } rows;
    TZThread* main = app.MainContext;  // the session the forms translate with
    main->Translations = std::make_shared<TUMessagesHolder>();
    ASSERT_EQ(main->Translations->Reload(rows, QStringLiteral("GREEK"), dir.path()), QString());
    ASSERT_EQ(main->Translations->Get()->Translate(QStringLiteral("City")), QStringLiteral("Πόλη"));
    TDForm* form = openCustomer();
    TEdit1* city = field(form, "CITY");
    ASSERT_NE(city->PromptLabel(), nullptr);
    EXPECT_EQ(city->PromptLabel()->Caption(), QStringLiteral("Πόλη"));
    EXPECT_EQ(city->PromptText(), "City");
    EXPECT_EQ(field(form, "NAME")->PromptLabel()->Caption(), "Name");  // no row: as written
}

TEST_F(FieldUi, KeyFiltersCountKeysAndLetNavigationPass)
{
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* name = field(form, "NAME");
    TEdit1* city = field(form, "CITY");
    ASSERT_NO_FATAL_FAILURE(clickInto(*name));
    press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Left);
    EXPECT_EQ((std::array{form->FieldUi().TypedKeys, form->FieldUi().Backspaces, form->FieldUi().OtherKeys}),
              (std::array{2, 1, 0}));  // Left (37) counts with the typed keys

    // A field out of the tab order refuses typing (as the key goes down and as it comes up)
    // but lets navigation pass: Tab and Down step to the tab number after its own -1.
    city->TabNumber = -1;
    const struct {
        Qt::Key key;
        const char* text;
        TEdit1* reached;
        int beeps;
    } cases[] = {
        {Qt::Key_Tab, "", name, 0},
        {Qt::Key_Down, "", name, 0},
        {Qt::Key_X, "x", city, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        ASSERT_NO_FATAL_FAILURE(clickInto(*city));
        form->FieldUi().Beeps = 0;
        press(c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        EXPECT_TRUE(holdsFocus(c.reached));
        EXPECT_EQ(form->FieldUi().Beeps, c.beeps);
        EXPECT_EQ(city->EditorText(), "Athens");
    }
}

// The multi-select button lists the column's values with check marks; the ticked ones
// become the field's filter text and the form's browse filter runs again.
TEST_F(FieldUi, MultiSelectDialogPutsTheTickedValuesIntoTheFilter)
{
    TDForm* form = show(openCustomer());
    ASSERT_NE(form, nullptr);
    TEdit1* city = field(form, "CITY");
    city->MultiSelectSep = QStringLiteral(";");
    QStringList filtered;
    runtime->BrowseFilter = [&](TDForm* target, const QString& condition, int mode) {
        EXPECT_EQ(target, form);
        filtered << condition + u'/' + QString::number(mode);
    };
    EXPECT_EQ(MultiSelectRows(*city), (QStringList{"(All)", "Athens", "Nicosia"}));

    struct Case {
        QStringList ticked;
        const char* button;
        const char* filter;  // the field's text afterwards
    };
    const Case cases[] = {
        {{"Athens", "Nicosia"}, "OK", "=\"Athens\" OR =\"Nicosia\""},
        {{"Nicosia"}, "Cancel", "=\"Athens\" OR =\"Nicosia\""},  // cancelled: as before
        {{"(All)", "Nicosia"}, "OK", ""},                        // "(All)" empties it
    };
    QImage shot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        WhenDialogShown([&](QWidget& dialog) {
            for (const QString& row : c.ticked)
                ClickCaption<QCheckBox>(dialog, row);
            if (shot.isNull())
                shot = dialog.grab().toImage();
            ClickCaption<QPushButton>(dialog, QString::fromLatin1(c.button));
        });
        ASSERT_NO_FATAL_FAILURE(clickInto(*city));
        ASSERT_NO_FATAL_FAILURE(clickButton(form->FieldUi().DropDownButton));
        EXPECT_EQ(city->EditorText(), QString::fromLatin1(c.filter));
    }
    EXPECT_EQ(filtered, (QStringList{"=\"Athens\" OR =\"Nicosia\"/6", "/6"}));
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(outputFolder());
    shot.save(QDir(outputFolder()).filePath(QStringLiteral("field_multi_select.png")));

    // A date column offers periods back from today.
    city->Source().FieldType = 9;
    EXPECT_EQ(MultiSelectRows(*city).size(), 8);
}

TEST(FieldButtons, MultiSelectFilterTexts)
{
    FormatSettings format;
    format.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    format.dateSeparator = u'/';
    const QDate today(2026, 3, 10);
    struct Case {
        int type;
        std::vector<int> rows;
        QStringList values;
        const char* filter;
    };
    const Case cases[] = {
        {1, {2, 5}, {"Athens", "Patras"}, "=\"Athens\" OR =\"Patras\""},
        {1, {0, 2}, {"(All)", "Athens"}, ""},
        {3, {1, 4}, {"7", "12"}, "=7 OR =12"},
        {9, {3, 1, 2}, {}, ">= 04/03/2026"},
        {9, {1}, {}, ">= 10/03/2026"},
        {9, {7}, {}, ">= 11/03/2025"},
        {9, {0, 3}, {}, ""},
        {15, {1}, {"x"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiSelectFilter(c.type, c.rows, c.values, today, format), QString::fromLatin1(c.filter))
            << c.type << ' ' << c.rows.front();
}

TEST(FieldButtons, PhoneAddressKeepsDigitsAlone)
{
    EXPECT_EQ(PhoneCallAddress(QStringLiteral("210 12-34.56,7")), "skype:2101234567?call");
    EXPECT_EQ(PhoneCallAddress(QString()), "skype:?call");
}

TEST(FieldLookup, SearchPattern)
{
    EXPECT_EQ(LookupSearchPattern(QStringLiteral("ab*c"), true), "ab%c%");
    EXPECT_EQ(LookupSearchPattern(QStringLiteral("ab*c"), false), "%ab%c%");
}

}  // namespace
}  // namespace zentra::test
