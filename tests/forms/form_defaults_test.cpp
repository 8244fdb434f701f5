// The default content of a form (".DF"): the file's versions read as written, values
// saved from a form and put back when it next opens to append, and files that are not
// default files ignored while the form still opens.

#include "forms/data_panel.h"
#include "forms/default_file.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_builder.h"
#include "forms/form_file.h"
#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/shown_forms.h"
#include "tests/support/form_keys.h"

#include <QFile>

#include <memory>

namespace zentra::test {
namespace {

// One record of a hand-made file: a tag and an int or a text value.
struct Tag {
    quint16 tag;
    // The literal's type picks the alternative: 0 is stored as an int, "" as a text. A test can
    // thus give a tag the wrong kind of value on purpose.
    std::variant<qint32, const char*> value;
};

// Writes the version byte, the kind word, the tags in the order given and the end tag. Nothing is
// checked on the way, so versions, kinds and tag sequences the parser must refuse or skip can be
// made as easily as good ones.
QByteArray DefaultsFile(quint8 version, const std::vector<Tag>& tags, quint16 kind = kDefaultsFileKind)
{
    TRes res;
    res.WriteVersionByte(version);
    res.WriteKindWord(kind);
    for (const Tag& t : tags) {
        if (const auto* number = std::get_if<qint32>(&t.value))
            res.WriteInt(t.tag, *number);
        else
            res.WriteString(t.tag, QString::fromUtf8(std::get<const char*>(t.value)));
    }
    res.WriteEndTag();
    return res.Memory();
}

// Puts each value on one line as group, kind, name, value and shown text, so whole lists compare
// as strings. A field prints as table.field@group field, which leaves just ".@" when all three
// names are empty; a variable prints its name alone.
QStringList Describe(const std::vector<FormDefaultValue>& values)
{
    QStringList lines;
    for (const FormDefaultValue& v : values)
        lines << QStringLiteral("%1 %2 %3=%4/%5")
                     .arg(v.Group)
                     .arg(v.ByVariable ? QStringLiteral("var") : QStringLiteral("field"),
                          v.ByVariable ? v.Variable : v.TableName + u'.' + v.FieldName + u'@' + v.GroupFieldName,
                          v.Value, v.Shown);
    return lines;
}

TEST(DefaultsFile, EveryVersionReadsAsWritten)
{
    // In version 4, tag 7 closes a record, and one record can yield two values. The third has no
    // field names but a variable, so it gives both "0 field .@=7/seven" and "0 var QTY=7/seven";
    // CITY from the record before does not carry over. The second has an empty value and gives
    // nothing. In version 3 tag 6 closes the record, and one with an empty variable name is
    // dropped. A group written as text leaves the group at 0, and reading goes on with the next
    // tag.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList values;
    } cases[] = {
        {"version 4: a field, an empty value left alone, a variable",
         DefaultsFile(4, {{1, 1},
                          {2, "NAME"},
                          {3, "CUST_ID"},
                          {4, "CUSTOMER"},
                          {5, "Βήτα"},
                          {6, "Βήτα"},
                          {7, ""},
                          {1, 0},
                          {2, "CITY"},
                          {3, "CUST_ID"},
                          {4, "CUSTOMER"},
                          {5, ""},
                          {6, "shown"},
                          {7, ""},
                          {1, 0},
                          {4, ""},
                          {5, "7"},
                          {6, "seven"},
                          {7, "QTY"}}),
         {"1 field CUSTOMER.NAME@CUST_ID=Βήτα/Βήτα", "0 field .@=7/seven", "0 var QTY=7/seven"}},
        {"version 3: an int group, variables only",
         DefaultsFile(3, {{1, 2}, {2, 9}, {3, 9}, {4, "v"}, {5, "s"}, {6, "VAR"}, {4, "w"}, {5, "t"}, {6, ""}}),
         {"2 var VAR=v/s"}},
        {"version 1: the group is a text and means group 0",
         DefaultsFile(1, {{1, "ignored"}, {4, "v"}, {5, "s"}, {6, "VAR"}}),
         {"0 var VAR=v/s"}},
        {"a later version: nothing is taken", DefaultsFile(5, {{1, 0}, {5, "v"}, {6, "s"}, {7, "VAR"}}), {}},
        {"an int of the wrong size is skipped",
         DefaultsFile(4, {{1, "xx"}, {5, "v"}, {6, "s"}, {7, "VAR"}}),
         {"0 field .@=v/s", "0 var VAR=v/s"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseFormDefaults(c.bytes)), c.values) << c.what;
}

TEST(DefaultsFile, WhatIsNoDefaultFileIsRefused)
{
    // A complete file to cut from: without its last two bytes it lacks the end tag, and without
    // six it also loses part of the last value.
    const QByteArray good = DefaultsFile(4, {{1, 0}, {5, "v"}, {6, "s"}, {7, "VAR"}});
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated in a value", good.left(good.size() - 6)},
        {"without its end tag", good.left(good.size() - 2)},
        {"another kind of file", DefaultsFile(4, {}, 10000)},
        {"version 0", DefaultsFile(0, {})},
        {"a size past the end", QByteArray::fromHex("0450c3050000ffffff7f41")},
        {"too large", QByteArray(kMaxDefaultsFileBytes + 1, '\0')},
    };
    // Refusal is an exception, not an empty list, so a caller can tell a damaged file from one of
    // a later version, which parses to no values.
    for (const auto& c : cases)
        EXPECT_THROW(ParseFormDefaults(c.bytes), EReadError) << c.what;
}

// The person at the screen names the file: the proposal, or an answer of their own.
class NamingUser : public RecordingUser {
public:
    QString answer = QStringLiteral("=");  // "=": take the proposal
    QStringList proposed;
    QString InputText(const QString&, const QString&, const QString& text) override
    {
        // The proposal is noted before the answer is chosen, so a cancelled or replaced name is
        // recorded too.
        proposed << text;
        return answer == u"=" ? text : answer;
    }
};

// Opens forms whose first group already has a default file name, with a scripted user to answer
// the name prompt. The fixture shares ownership of that user with the application, so tests can
// change the answer and read the proposals while forms are open.
class FormDefaults : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        app.User = naming;
        // The customer form whose first group names its default file.
        const std::unique_ptr<TDForm> form(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
        form->DataGroups().front()->DefaultValues = QStringLiteral("CUSTOMER0.DF");
        // Saved under the name the tests open, so the group's default file name reaches them
        // through the form file.
        SaveFormResource(*form, dir.filePath(QStringLiteral("CUSTOMER_E.FM")), false);
    }
    // Reads what the editors show, in the order of the first group's fields: name, city, country.
    // For a linked field this is the shown text, not the key.
    static QStringList texts(TDForm& form)
    {
        QStringList list;
        for (TEdit1* f : form.GroupPanel(0)->Fields())
            list << f->EditorText();
        return list;
    }
    // The last argument is empty because a new record has no key yet; the edit calls pass one such
    // as "2=CUST_ID".
    TDForm* openAppend() { return open({"ptAppend", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", ""}); }
    std::shared_ptr<NamingUser> naming = std::make_shared<NamingUser>();
};

// Takes customer 2 as the source, changes its city without leaving the field, saves, and expects a
// new record to start with the same three texts. The file is written by the code under test, so
// saving and reading are checked against each other.
TEST_F(FormDefaults, ValuesSavedFromAFormStartTheNextNewRecord)
{
    const ShownForms shown(app);
    TDForm* source = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(source);
    ASSERT_TRUE(showFormWindow(source));
    EXPECT_EQ(texts(*source), QStringList({"Beta", "Nicosia", "Cyprus"}));
    // Typed but not yet left: the field's text is saved too.
    ASSERT_NO_FATAL_FAILURE(
        typeInto(*source, *source->FindFieldEdit(QStringLiteral("CITY")), QStringLiteral("Λεμεσός")));
    ASSERT_TRUE(SaveFormDefaults(*source));
    EXPECT_EQ(naming->proposed, QStringList{"CUSTOMER0.DF"});  // the group's own name
    runtime->CloseForm(source, {});

    TDForm* fresh = openAppend();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(texts(*fresh), QStringList({"Beta", "Λεμεσός", "Cyprus"}));
    // The editor shows "Cyprus" while the source holds the key "2". Checking both proves that the
    // link was restored and not just its text.
    EXPECT_EQ(fresh->FindFieldEdit(QStringLiteral("CNAME"))->Source().GetFieldText(), "2");
    runtime->CloseForm(fresh, {});

    // A form that edits a record keeps the record's values.
    TDForm* edit = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "3=CUST_ID"});
    // The default file still exists at this point, so the untouched texts of customer 3 show that
    // the open mode decides whether it is applied.
    ASSERT_TRUE(edit);
    EXPECT_EQ(texts(*edit), QStringList({"Gamma", "Patras", "Greece"}));
    runtime->CloseForm(edit, {});
    // Runs while `shown` is still in scope, since that local is destroyed only when the test body
    // ends.
    ui::ProcessReleases();
}

TEST_F(FormDefaults, ABrokenOrForeignFileLeavesTheFormOpeningEmpty)
{
    const QString path = dir.filePath(QStringLiteral("CUSTOMER0.DF"));
    const QByteArray good =
        DefaultsFile(4, {{1, 0}, {2, "NAME"}, {3, "CUST_ID"}, {4, "CUSTOMER"}, {5, "Zeta"}, {6, "Zeta"}, {7, ""}});
    // The cut removes the end tag and one more byte, so the NAME record's value "Zeta" is still
    // intact in front of it. Empty editors therefore show that nothing from the readable part was
    // applied.
    for (const QByteArray& bytes : {good.left(good.size() - 3), QByteArray("[VALUES]\r\nNAME=Zeta\r\n")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed before the form opens, so the bytes are on disk when it looks for them.
        file.close();
        TDForm* form = openAppend();
        ASSERT_TRUE(form);
        EXPECT_EQ(texts(*form), QStringList({"", "", ""}));
        runtime->CloseForm(form, {});
    }
    // Names that would leave the resource folder are not files of the form.
    TDForm* form = openAppend();
    ASSERT_TRUE(form);
    for (const char* name : {"../CUSTOMER0.DF", "/etc/passwd", "..", "sub\\X.DF", ""})
        EXPECT_EQ(DefaultsFilePath(*form, QString::fromLatin1(name)), QString()) << name;
    // Letter case in the name does not matter: the path ends in the upper-case name all the same.
    EXPECT_TRUE(DefaultsFilePath(*form, QStringLiteral("customer0.df")).endsWith(u"CUSTOMER0.DF"));
}

TEST_F(FormDefaults, AFormWithoutANameProposesOneForItsPageAndKeepsIt)
{
    FormSpec spec = customerForm(TTask::ptEdit, {});
    // The copy gives the second page the same table and key; titles and fields are set apart
    // afterwards.
    spec.Groups.push_back(spec.Groups.front());
    spec.Groups[0].Title = QStringLiteral("General");
    spec.Groups[1].Title = QStringLiteral("More");
    spec.Groups[1].Fields = {spec.Groups[0].Fields[1]};
    writeForm(QStringLiteral("ORDERS.FM"), spec);
    const QStringList arguments{"ptEdit", "ORDERS.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"};
    TDForm* form = open(arguments);
    ASSERT_TRUE(form);
    // Saving works on the selected page, so the second one is chosen to tell its group from the
    // first.
    ASSERT_TRUE(form->SelectPage(1));

    naming->answer = QString();  // cancelled: nothing written, nothing kept
    EXPECT_FALSE(SaveFormDefaults(*form));
    EXPECT_EQ(form->DataGroups()[1]->DefaultValues, QString());

    naming->answer = QStringLiteral("=");
    ASSERT_TRUE(SaveFormDefaults(*form));
    // The cancelled attempt left a proposal as well, so the last entry is the one to check.
    // ORDERS.FM with page 1 selected gives "ORDERS1.DF".
    EXPECT_EQ(naming->proposed.back(), "ORDERS1.DF");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ORDERS1.DF"))));
    runtime->CloseForm(form, {});
    // The name went into the form file with the page's group.
    TDForm* again = open(arguments);
    ASSERT_TRUE(again);
    // The form is read from its file again, so the name can only have come from there. The first
    // group stays without one, as its page was not the one saved.
    EXPECT_EQ(again->DataGroups()[1]->DefaultValues, "ORDERS1.DF");
    EXPECT_EQ(again->DataGroups()[0]->DefaultValues, QString());
}

}  // namespace
}  // namespace zentra::test
