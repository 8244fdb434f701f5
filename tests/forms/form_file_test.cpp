// The form file and its overlays: what our writer writes reads back the same, older
// versions read as they were written, overlays change and extend the form, and a bad file
// is refused with its name and its fault.

#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "script/procedure.h"
#include "storage/resources/res_stream.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/kept_log.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <memory>

namespace zentra::test {
namespace {

class FormFile : public FormFixture {
protected:
    // The form built from `name` in the resource folder (and its overlays), only read.
    std::unique_ptr<TDForm> read(const QString& name, TTask mode = TTask::ptEdit)
    {
        auto form = std::make_unique<TDForm>(nullptr, runtime.get());
        form->SetMode(mode);
        LoadFormResource(*form, FormFileLocation{dir.path(), name});
        return form;
    }
    // The same with its code compiled, as an open does first.
    std::unique_ptr<TDForm> load(const QString& name, TTask mode = TTask::ptEdit)
    {
        auto form = read(name, mode);
        CompileReadFormCode(*form);
        return form;
    }
    QByteArray written(const TDForm& form)
    {
        TRes res;
        WriteFormStream(form, res, false);
        return res.Memory();
    }
    void writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A form stream begun by hand: version byte and kind word.
    static std::unique_ptr<TRes> begin(quint8 version, quint16 kind = 10000)
    {
        auto res = std::make_unique<TRes>();
        res->WriteVersionByte(version);
        res->WriteKindWord(kind);
        return res;
    }
    // The fault a form file is refused with ("" when it reads).
    QString fault(const QString& name)
    {
        try {
            load(name);
        } catch (const EFormFileError& e) {
            EXPECT_EQ(e.File(), name);
            return e.Fault();
        }
        return {};
    }
};

TEST_F(FormFile, AFormOurWriterMadeReadsBackTheSame)
{
    FormSpec spec = customerForm(TTask::ptEdit, {"lib", "proc Form_Start(ref)", "  call Note(\"start\")", "end"});
    spec.Groups[0].Children.push_back(
        FormGroupSpec{QStringLiteral("ORDERS"),
                      QStringLiteral("ORDER_ID"),
                      TTask::ptBrowseEdit,
                      QStringLiteral("CUST_ID=CUSTOMER.CUST_ID"),
                      QStringLiteral("Orders"),
                      0,
                      120,
                      600,
                      200,
                      0,
                      true,
                      {{QStringLiteral("NOTE"), {}, {}, QStringLiteral("Note"), 0, 10, 0, 300}},
                      {}});
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    QFile file(dir.filePath(QStringLiteral("CUSTOMER_E.FM")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();

    // (An editing form measures its panels' content when it loads: a browse keeps them.)
    const auto form = load(QStringLiteral("CUSTOMER_E.FM"), TTask::ptBrowse);
    EXPECT_EQ(written(*form), original);
    EXPECT_EQ(form->Desc.FormTitle, "Customer");
    ASSERT_EQ(form->GroupCount(), 1);
    ASSERT_EQ(form->DataGroups()[0]->Children().size(), 1u);
    TDataPanel* ordersGroup = form->DataGroups()[0]->Children()[0];
    EXPECT_EQ(ordersGroup->LinkExpression, "CUST_ID=CUSTOMER.CUST_ID");
    auto* orders = dynamic_cast<TDPanel*>(ordersGroup->View());
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->Parent(), form->GroupPanel(0));
    EXPECT_EQ(orders->Title, "Orders");
    EXPECT_EQ(orders->DetailZone, 1);
    ASSERT_EQ(orders->Fields().size(), 1u);
    EXPECT_EQ(orders->Fields()[0]->Source().Group, ordersGroup);
    EXPECT_EQ(orders->Fields()[0]->Source().LineNumber, 0);
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("form_start")));
}

// A form file is read once and kept while it stays as it was: rewritten in place with
// as many bytes and its modification time put back, or replaced by another file, it is
// read anew.
TEST_F(FormFile, AKeptFormFileIsReadAnewOnceItChangesOnDisk)
{
    writeForm(QStringLiteral("KEPT.FM"), customerForm(TTask::ptEdit, {}));
    const auto titled = [&](const QString& title) {
        const auto form = read(QStringLiteral("KEPT.FM"));
        form->Desc.FormTitle = title;
        return written(*form);
    };
    const QString path = dir.filePath(QStringLiteral("KEPT.FM"));
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    // Kept only once its stamp has settled, a moment after the file was written.
    const auto settle = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
        file.close();
        QThread::msleep(150);
    };
    const auto rewriteInPlace = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.resize(bytes.size()));
        file.close();
        settle();
    };
    const auto title = [&] { return read(QStringLiteral("KEPT.FM"))->Desc.FormTitle; };

    const QByteArray first = titled(QStringLiteral("AAAA"));
    rewriteInPlace(first);
    EXPECT_EQ(title(), "AAAA");
    EXPECT_EQ(title(), "AAAA");
    const QByteArray second = titled(QStringLiteral("BBBB"));
    ASSERT_EQ(second.size(), first.size());
    rewriteInPlace(second);
    EXPECT_EQ(title(), "BBBB");

    const auto form = read(QStringLiteral("KEPT.FM"));
    form->Desc.FormTitle = QStringLiteral("CCCC");
    SaveFormResource(*form, path, false);
    settle();
    EXPECT_EQ(title(), "CCCC");
}

// An overlay found missing is not looked for again while the folder stands still: one
// made, removed or renamed later is seen at the next read, also once the folder has stood
// still again, and also when made the moment after a read found it missing.
TEST_F(FormFile, AnOverlayIsSeenAsSoonAsItAppearsOrGoes)
{
    writeForm(QStringLiteral("PLAIN.FM"), FormSpec{});
    auto overlay = begin(4);
    overlay->WriteString(12, QStringLiteral("Adapted"));
    overlay->WriteEndTag();
    const auto title = [&] {
        QThread::msleep(150);  // the folder's stamp has settled: a missing overlay is kept so
        return read(QStringLiteral("PLAIN.FM"))->Desc.FormTitle;
    };
    EXPECT_EQ(title(), "");
    EXPECT_EQ(title(), "");
    writeBytes(QStringLiteral("E_PLAIN.FR"), overlay->Memory());
    EXPECT_EQ(title(), "Adapted");
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("E_PLAIN.FR")), dir.filePath(QStringLiteral("e_plain.fr"))));
    EXPECT_EQ(title(), "Adapted");
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("e_plain.fr"))));
    EXPECT_EQ(title(), "");
    EXPECT_EQ(title(), "");
    // Made the moment after a read found it missing, while the folder is still changing.
    const auto titleNow = [&] { return read(QStringLiteral("PLAIN.FM"))->Desc.FormTitle; };
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("PLAIN.FM"))));
    writeForm(QStringLiteral("PLAIN.FM"), FormSpec{});
    EXPECT_EQ(titleNow(), "");
    writeBytes(QStringLiteral("EE_PLAIN.FR"), overlay->Memory());
    EXPECT_EQ(titleNow(), "Adapted");
}

TEST_F(FormFile, AVersionOneFileReadsTwoByteIntegersAndItsCodeBecomesALibrary)
{
    auto res = begin(1);
    res->WriteHeader(1, 2);
    const qint16 top = 77;
    res->Write(&top, 2);
    res->WriteString(12, QStringLiteral("Old"));
    res->WriteString(15, QStringLiteral("call Note(\"started\")"));
    res->WriteString(16, QStringLiteral("call Note(\"ended\")"));
    res->WriteEndTag();
    writeBytes(QStringLiteral("OLD.FM"), res->Memory());

    const auto form = load(QStringLiteral("OLD.FM"));
    EXPECT_EQ(form->Top(), 77);
    EXPECT_EQ(form->Desc.FormTitle, "Old");
    ASSERT_FALSE(form->Desc.CodeLines.isEmpty());
    EXPECT_EQ(form->Desc.CodeLines.first(), "lib");
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("Form_Start")));
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("Form_End")));

    // Written back it is a version-4 file of the current layout: no tag 16.
    writeBytes(QStringLiteral("OLD2.FM"), written(*form));
    const auto again = load(QStringLiteral("OLD2.FM"));
    EXPECT_EQ(again->Desc.FileVersion, 4);
    EXPECT_EQ(again->Top(), 77);
    EXPECT_TRUE(again->Desc.OldEndLines.isEmpty());
    EXPECT_EQ(again->Desc.CodeLines, form->Desc.CodeLines);
}

// From version 3 on the code records are the form's own code; before, they are the old
// start lines that the open turns into a library.
TEST_F(FormFile, VersionThreeIsTheFirstWhoseCodeIsTheFormsOwn)
{
    for (const quint8 version : {quint8(2), quint8(3)}) {
        SCOPED_TRACE(int(version));
        auto res = begin(version);
        res->WriteString(12, QStringLiteral("Versioned"));
        res->WriteString(15, QStringLiteral("x = 1"));
        res->WriteEndTag();
        writeBytes(QStringLiteral("V.FM"), res->Memory());
        const auto form = read(QStringLiteral("V.FM"));
        EXPECT_EQ(form->Desc.FormTitle, "Versioned");
        EXPECT_EQ(form->Desc.CodeLines, version >= 3 ? QStringList{"x = 1"} : QStringList{});
        EXPECT_EQ(form->Desc.OldStartLines, version >= 3 ? QStringList{} : QStringList{"x = 1"});
    }
}

TEST_F(FormFile, OverlaysChangeTagsAndAddCodeAfterTheFormFile)
{
    FormSpec spec;
    spec.Title = QStringLiteral("Base");
    spec.Code = QStringList{"lib", "proc Form_Start(ref)", "end"};
    writeForm(QStringLiteral("PLAIN.FM"), spec);
    auto titleOnly = begin(4);
    titleOnly->WriteString(12, QStringLiteral("Adapted"));
    titleOnly->WriteEndTag();
    writeBytes(QStringLiteral("E_PLAIN.FR"), titleOnly->Memory());
    auto moreCode = begin(4);
    for (const char* line : {"proc Form_Prepared()", "end"})
        moreCode->WriteString(15, QString::fromLatin1(line));
    moreCode->WriteEndTag();
    writeBytes(QStringLiteral("EE_PLAIN.FR"), moreCode->Memory());

    const auto form = load(QStringLiteral("PLAIN.FM"));
    EXPECT_EQ(form->Desc.FormTitle, "Adapted");
    // Without a data group the code is compiled after the last overlay: both procedures.
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("Form_Start")));
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("Form_Prepared")));
}

TEST_F(FormFile, ReadingRunsNothingTheOpenCompilesTheCodeAndStartsThePanels)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"),
              customerForm(TTask::ptEdit, {"lib", "proc Panels_Start()", "  call Note(\"panels\")", "end"}));

    const auto form = read(QStringLiteral("CUSTOMER_E.FM"));
    EXPECT_EQ(form->GroupCount(), 1);
    EXPECT_EQ(form->Code(), nullptr);
    EXPECT_TRUE(events.isEmpty());

    CompileReadFormCode(*form);
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("Panels_Start")));
    EXPECT_EQ(events, QStringList{"panels"});
}

// A group's link expression is data until the form opens: reading keeps the stored one (so
// a form read and written back keeps it), the open links the group as it is asked.
TEST_F(FormFile, AStoredLinkIsReadAsDataAndTheOpenLinksAsAsked)
{
    FormSpec spec = customerForm(TTask::ptEdit, {});
    spec.Groups[0].Link = QStringLiteral("1=CUST_ID");
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    QFile file(dir.filePath(QStringLiteral("CUSTOMER_E.FM")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    const auto form = read(QStringLiteral("CUSTOMER_E.FM"), TTask::ptBrowse);
    const TDataPanel& group = *form->DataGroups().front();
    EXPECT_EQ(group.LinkExpression, "1=CUST_ID");
    EXPECT_TRUE(group.LinkValue.isEmpty());
    EXPECT_TRUE(group.OpenArgumentList().isEmpty());
    EXPECT_EQ(written(*form), file.readAll());

    TDForm* opened = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_NE(opened, nullptr);
    const TDataPanel& linked = *opened->DataGroups().front();
    EXPECT_EQ(linked.LinkExpression, "2=CUST_ID");
    EXPECT_EQ(linked.LinkValue, "2");
    EXPECT_EQ(linked.OwnLinkField, "CUST_ID");
}

TEST_F(FormFile, CodeAnOverlayAddsAfterTheFirstDataGroupIsKeptButNotCompiled)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {"lib", "proc Form_Start(ref)", "end"}));
    auto moreCode = begin(4);
    for (const char* line : {"proc Form_Prepared()", "end"})
        moreCode->WriteString(15, QString::fromLatin1(line));
    moreCode->WriteEndTag();
    writeBytes(QStringLiteral("E_CUSTOMER_E.FR"), moreCode->Memory());

    const auto form = load(QStringLiteral("CUSTOMER_E.FM"));
    EXPECT_TRUE(form->HasFormEvent(QStringLiteral("Form_Start")));
    EXPECT_FALSE(form->HasFormEvent(QStringLiteral("Form_Prepared")));
    EXPECT_EQ(form->Desc.CodeLines, (QStringList{"lib", "proc Form_Start(ref)", "end", "proc Form_Prepared()", "end"}));
}

TEST_F(FormFile, RecordsOfUnknownKindsAreSkippedWhole)
{
    auto res = begin(4);
    res->WriteString(12, QStringLiteral("Before"));
    res->WriteKindWord(10099);  // unknown, with a nested unknown record inside
    res->WriteInt(1, 5);
    res->WriteKindWord(10098);
    res->WriteString(2, QStringLiteral("inner"));
    res->WriteEndTag();
    res->WriteEndTag();
    res->WriteInt(3, 640);
    res->WriteInt(999, 1);  // an unknown tag
    res->WriteEndTag();
    writeBytes(QStringLiteral("SKIP.FM"), res->Memory());

    const auto form = load(QStringLiteral("SKIP.FM"));
    EXPECT_EQ(form->Desc.FormTitle, "Before");
    EXPECT_EQ(form->Width(), 640);
}

// A field belongs in a panel: standing directly in the form record it is skipped whole,
// while a button, which may stand there, becomes the form's own; what follows both still
// reads.
TEST_F(FormFile, AnElementThatBelongsInAPanelIsSkippedAtFormLevel)
{
    auto res = begin(4);
    res->WriteString(12, QStringLiteral("Mixed"));
    res->WriteKindWord(form_kind::EditField);
    res->WriteEndTag();
    res->WriteKindWord(form_kind::CommandButton);
    res->WriteEndTag();
    res->WriteInt(3, 640);
    res->WriteEndTag();
    writeBytes(QStringLiteral("MIXED.FM"), res->Memory());

    const auto form = load(QStringLiteral("MIXED.FM"));
    int fields = 0, buttons = 0;
    for (int i = 0; i < form->ControlCount(); ++i) {
        fields += dynamic_cast<TEdit1*>(form->Controls(i)) != nullptr;
        buttons += dynamic_cast<TCommandBtn*>(form->Controls(i)) != nullptr;
    }
    EXPECT_EQ(fields, 0);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(form->Desc.FormTitle, "Mixed");
    EXPECT_EQ(form->Width(), 640);
}

// Report pages are not part of this system yet: a form file's page is left out, and the
// log says so, naming the form.
TEST_F(FormFile, AReportPageIsLeftOutWithALoggedReason)
{
    auto res = begin(4);
    res->WriteString(12, QStringLiteral("Sales"));
    res->WriteKindWord(10005);
    res->WriteInt(1, 5);
    res->WriteEndTag();
    res->WriteInt(3, 640);
    res->WriteEndTag();
    writeBytes(QStringLiteral("SALES.FM"), res->Memory());

    KeptLog log;
    const auto form = load(QStringLiteral("SALES.FM"));
    EXPECT_EQ(form->Width(), 640);
    ASSERT_EQ(log.notices.size(), 1);
    EXPECT_TRUE(log.notices.front().contains(QStringLiteral("SALES.FM holds a report page")));
    EXPECT_TRUE(log.notices.front().contains(QStringLiteral("not part of this system yet")));
}

TEST_F(FormFile, ABadFileIsRefusedNamingItsFault)
{
    writeForm(QStringLiteral("GOOD.FM"), customerForm(TTask::ptEdit, {}));
    QFile good(dir.filePath(QStringLiteral("GOOD.FM")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    writeBytes(QStringLiteral("CUT.FM"), bytes.left(bytes.size() - 7));

    auto deep = begin(4);
    for (int i = 0; i < 200; ++i) {
        deep->WriteKindWord(11002);
        deep->WriteInt(22, 1);
    }
    for (int i = 0; i < 200; ++i)
        deep->WriteEndTag();
    deep->WriteEndTag();
    writeBytes(QStringLiteral("DEEP.FM"), deep->Memory());

    auto menu = begin(4, 20000);
    menu->WriteEndTag();
    writeBytes(QStringLiteral("MENU.FM"), menu->Memory());

    const struct {
        const char* file;
        const char* fault;
    } cases[] = {
        {"CUT.FM", "the file ends before its last record"},
        {"DEEP.FM", "Stream read error: objects nested more than 128 deep"},
        {"MENU.FM", "it holds a resource of kind 20000, not a form"},
        {"MISSING.FM", "the file is missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fault(QString::fromLatin1(c.file)), QString::fromLatin1(c.fault)) << c.file;
    EXPECT_EQ(fault(QStringLiteral("GOOD.FM")), QString());
}

TEST_F(FormFile, APanelKeepsItsFieldsInOrderWithTheirBindings)
{
    // A panel written and read again keeps its own tags and its fields in order.
    writeForm(QStringLiteral("C.FM"), customerForm(TTask::ptEdit, {}));
    const auto form = load(QStringLiteral("C.FM"));
    TDPanel* panel = form->GroupPanel(0);
    ASSERT_TRUE(panel);
    QStringList names;
    for (TEdit1* field : panel->Fields())
        names << field->Source().FieldName;
    EXPECT_EQ(names, (QStringList{"NAME", "CITY", "CNAME"}));
    EXPECT_EQ(panel->Fields()[0]->Source().GroupFieldName, "CUST_ID");
    EXPECT_EQ(panel->Fields()[2]->Source().GroupFieldName, "COUNTRY_ID");
    EXPECT_EQ(panel->DataGroupName, "CUSTOMER");
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(FormFile, AnOldGroupRecordReadsAsAGroupWithItsPanelAndIsWrittenBackInTheCurrentKinds)
{
    auto res = begin(4);
    res->WriteKindWord(10001);
    res->WriteInt(2, 5);
    res->WriteInt(4, 500);
    res->WriteInt(5, 300);
    res->WriteString(12, QStringLiteral("replaced by the open call's link"));
    res->WriteString(13, QStringLiteral("CUSTOMER"));
    res->WriteByte(16, quint8(TTask::ptEdit));
    res->WriteInt(19, -1);
    res->WriteString(32, QStringLiteral("Old customer"));
    TEdit1 name(nullptr);
    name.Source().FieldName = QStringLiteral("NAME");
    name.Source().GroupFieldName = QStringLiteral("CUST_ID");
    name.Source().TableName = QStringLiteral("CUSTOMER");
    name.SaveToRes(*res);
    res->WriteKindWord(10001);  // a nested group: the customer's orders
    res->WriteString(12, QStringLiteral("CUSTOMER.CUSTOMER.CUST_ID=CUST_ID"));
    res->WriteString(13, QStringLiteral("ORDERS"));
    res->WriteByte(16, quint8(TTask::ptBrowseEdit));
    res->WriteInt(37, 1);  // its lines show as a list
    res->WriteEndTag();
    res->WriteEndTag();
    res->WriteEndTag();
    writeBytes(QStringLiteral("OLDGROUP_E.FM"), res->Memory());

    for (const char* file : {"OLDGROUP_E.FM", "REWRITTEN_E.FM"}) {
        const auto form = load(QString::fromLatin1(file), TTask::ptBrowse);
        ASSERT_EQ(form->GroupCount(), 1) << file;
        TDataPanel* group = form->DataGroups()[0];
        EXPECT_EQ(group->Table, "CUSTOMER");
        EXPECT_EQ(group->Task, TTask::ptEdit);
        TDPanel* panel = form->GroupPanel(0);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->Title, "Old customer");
        EXPECT_EQ(panel->BoundsRect(), Bounds(0, 5, 500, 300));
        ASSERT_EQ(panel->Fields().size(), 1u);
        EXPECT_EQ(panel->Fields()[0]->Source().Group, group);
        ASSERT_EQ(group->Children().size(), 1u);
        EXPECT_EQ(group->Children()[0]->Table, "ORDERS");
        EXPECT_EQ(group->Children()[0]->LinkExpression, "CUSTOMER.CUSTOMER.CUST_ID=CUST_ID");
        EXPECT_EQ(group->Children()[0]->View()->ParentPanelGroup(), group);
        EXPECT_EQ(group->Children()[0]->DisplayType, 1) << file;
        if (QString::fromLatin1(file) == u"OLDGROUP_E.FM")
            writeBytes(QStringLiteral("REWRITTEN_E.FM"), written(*form));
    }
}

}  // namespace
}  // namespace zentra::test
