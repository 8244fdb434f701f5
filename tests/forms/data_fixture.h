#pragma once
// A form's data on a real SQLite database, without the form: a small fake of what data
// groups ask of their form (the host) and panel (the view), and an application whose
// schema has the tables of an order form:
//   CUSTOMER (CUST_ID counter key, NAME, CITY), index on NAME;
//   ITEMS (ITEM_ID integer key, DESCR), no index but the key;
//   ORDERS (ORDER_ID counter key, CUSTOMER_ID -> CUSTOMER, ITEM_ID -> ITEMS, NOTE, CODE text,
//           REMARKS memo);
//   ORDER_LINES (LINE_ID counter key, ORDER_ID -> ORDERS, QTY float).

#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "platform/ui/component.h"
#include "tests/forms/sqlite_app_fixture.h"

namespace zentra::test {

// The panel of one group: its fields, loaded from the group's record.
class FakeView : public TDataGroupView {
public:
    QString caption, sourceName;
    std::vector<TEdit1*> fields;
    TDataPanel* parentGroup = nullptr;
    int rowRange = -100;

    QString Caption() const override { return caption; }
    void SetCaption(const QString& c) override { caption = c; }
    void SetSourceName(const QString& name) override { sourceName = name; }
    std::vector<TEdit1*> Fields() override { return fields; }
    TDataPanel* ParentPanelGroup() override { return parentGroup; }
    void PrepareLines(int) override {}
    void LoadLines(int line) override { LoadGroupFields(fields, line); }
    void SetRowRange(int maximum) override { rowRange = maximum; }
};

class FakeHost : public TDataGroupHost {
public:
    TZThread* session = nullptr;
    TComponent form{nullptr};
    QString resourceName = QStringLiteral("ORDERS_E.FM");
    bool noUi = false, interactive = false, dataOff = false, designing = false, noUiBrowse = false;
    TTask mode = TTask::ptEdit;
    QString title, caption;
    QStringList arguments;
    std::vector<TDataPanel*> groups;
    std::vector<TDataPanel*> otherFormGroups;  // groups of other open forms
    QMap<QString, db::Dataset*> datasets;
    std::vector<TEdit1*> fields;
    TEdit1* current = nullptr;
    QMap<QString, QString> openerFields, agentValues;
    QStringList events, messages;

    TZThread* Session() override { return session; }
    TComponent* FormComponent() override { return &form; }
    QString ResourceName() const override { return resourceName; }
    bool NoUserInterface() const override { return noUi; }
    bool Interactive() const override { return interactive; }
    bool DataOpeningOff() const override { return dataOff; }
    TTask Mode() const override { return mode; }
    void SetMode(TTask m) override { mode = m; }
    bool Designing() const override { return designing; }
    bool NoUiBrowse() const override { return noUiBrowse; }
    void SetNoUiBrowse(bool on) override { noUiBrowse = on; }
    QString Title() const override { return title; }
    void SetCaptionAndTitle(const QString& c, const QString& t) override
    {
        caption = c;
        title = t;
    }
    QStringList OpenArguments() const override { return arguments; }
    int GroupCount() const override { return int(groups.size()); }
    TDataPanel* Group(int index) override { return groups.at(size_t(index)); }
    TDataPanel* FindLinkedGroup(const TDataPanel& asking, const QString& table) override;
    db::Dataset* FormDataset(const QString& name) override { return datasets.value(name); }
    std::vector<TEdit1*> DataFields() override { return fields; }
    TEdit1* CurrentField() override { return current; }
    bool OpenerFieldValue(const QString& name, bool, QString& value) override
    {
        if (!openerFields.contains(name))
            return false;
        value = openerFields.value(name);
        return true;
    }
    QString AgentValue(const QString& name) override { return agentValues.value(name); }
    void FireFormEvent(const QString& name) override { events << name; }
    QString Translate(const QString& key) override { return QStringLiteral("<") + key + u'>'; }
    void ShowUserMessage(const QString& key, const QStringList& args) override
    {
        messages << (key + u':' + args.join(u'|'));
    }
};

// The rows of a dataset as "a|b|…" texts, for the named columns.
QStringList RowTexts(db::Dataset& rows, const QStringList& columns);

class DataFixture : public SqliteAppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level group of the host's form on `view`.
    TDataPanel* addGroup(TTask task, const QString& table, FakeView& view, const QString& link = {});
    // A field of `group` showing `table`.`field` through the group's entry field `via`.
    TEdit1* addField(TDataPanel* group, FakeView& view, const QString& field, const QString& via,
                     const QString& table = {}, int line = -1);
    static QStringList rowsOf(db::Dataset& rows, const QStringList& columns) { return RowTexts(rows, columns); }

    FakeHost host;
};

}  // namespace zentra::test
