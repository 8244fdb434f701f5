// The property index of a form: each record kind's vocabulary is its schema
// (form_record_schema.h); here is where each kind is recognised. A form holding a panel
// holding a data list gives paths form, form.dpanel, form.dpanel.dlist.

#include "storage/resources/res_index_entries.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zentra::res_index {

namespace {

// A record kind as the index sees it: its schema, sorted by tag for the lookups, and the
// kinds it recognises where they stand.
struct FormClass {
    const RecordSchema* schema = nullptr;
    std::vector<const RecordField*> fields;  // the indexed ones, sorted by tag
    std::vector<std::pair<quint16, const FormClass*>> children;

    void set(const RecordSchema& s)
    {
        schema = &s;
        for (const RecordField& field : s.fields)
            if (!field.Has(record_flag::Unindexed))
                fields.push_back(&field);
        std::sort(fields.begin(), fields.end(),
                  [](const RecordField* a, const RecordField* b) { return a->tag < b->tag; });
    }
    const RecordField* field(quint16 tag) const
    {
        const auto it = std::lower_bound(fields.begin(), fields.end(), tag,
                                         [](const RecordField* f, quint16 t) { return f->tag < t; });
        return it != fields.end() && (*it)->tag == tag ? *it : nullptr;
    }
    const FormClass* child(quint16 kind) const
    {
        for (const auto& [k, cls] : children)
            if (k == kind)
                return cls;
        return nullptr;
    }
};

struct FormClasses {
    FormClass form, datapanel, dpanel, commandbtn, edit, reppanel0, reppanel, cell, shape, dlist, nav, label, progbar,
        progmemo, notes, toolbar, splitter;

    FormClasses()
    {
        namespace rs = record_schema;
        namespace k = form_kind;
        form.set(rs::Form());
        datapanel.set(rs::DataGroup());
        dpanel.set(rs::Panel());
        commandbtn.set(rs::CommandButton());
        edit.set(rs::EditField());
        reppanel0.set(rs::ReportPage());
        reppanel.set(rs::ReportBand());
        cell.set(rs::ReportCell());
        shape.set(rs::Shape());
        dlist.set(rs::DataList());
        nav.set(rs::Navigator());
        label.set(rs::Label());
        progbar.set(rs::ProgressBar());
        progmemo.set(rs::ProgressMemo());
        notes.set(rs::Notes());
        toolbar.set(rs::ToolBar());
        splitter.set(rs::Splitter());

        // Where each class is recognised; anywhere else it is skipped whole. A splitter at
        // the form's top level, a band in a band or a button in a band are not indexed.
        form.children = {{k::DataGroup, &datapanel},  {k::Panel, &dpanel},         {k::CommandButton, &commandbtn},
                         {k::ReportPage, &reppanel0}, {k::Navigator, &nav},        {k::Label, &label},
                         {k::ProgressBar, &progbar},  {k::ProgressMemo, &progmemo}};
        datapanel.children = {{k::DataGroup, &datapanel}};
        dpanel.children = {{k::Panel, &dpanel}, {k::CommandButton, &commandbtn}, {k::EditField, &edit},
                           {k::Shape, &shape},  {k::DataList, &dlist},           {k::Navigator, &nav},
                           {k::Label, &label},  {k::ProgressBar, &progbar},      {k::ProgressMemo, &progmemo},
                           {k::Notes, &notes},  {k::Splitter, &splitter},        {k::ToolBar, &toolbar}};
        reppanel0.children = {{k::ReportPage, &reppanel}};
        reppanel.children = {{k::ReportCell, &cell}, {k::Shape, &shape}};
    }
};

const FormClasses& formClasses()
{
    static const FormClasses classes;
    return classes;
}

// Indexes the items of an object of class `cls` at `path`, through its end tag. Nesting
// depth is bounded by ReadResObject, so a hostile file cannot exhaust the stack.
void indexObject(TRes& res, const FormClass& cls, const QString& path)
{
    // A per-button list counts its own records: the n-th is button n.
    std::map<quint16, qint32> buttonCounters;
    ReadResObject(res, {
                           [&](quint16 tag, qint32 size) {
                               const qsizetype entry = AppendEntry(res, tag);
                               const RecordField* field = cls.field(tag);
                               if (!field)
                                   return false;
                               const QString value = ReadValue(res, field->kind, size);
                               const qint32 element = field->Has(record_flag::PerButton) ? buttonCounters[tag]++ : -1;
                               NameProperty(res, entry, path + QLatin1Char('.') + field->name, field->kind, value,
                                            element);
                               return true;
                           },
                           [&](quint16 kind) {
                               const qsizetype entry = AppendEntry(res, kind);
                               const FormClass* child = cls.child(kind);
                               if (!child)
                                   return false;
                               const QString childPath = path + QLatin1Char('.') + child->schema->word;
                               NameObject(res, entry, childPath);
                               indexObject(res, *child, childPath);
                               return true;
                           },
                       });
    AppendEntry(res, 0);
}

}  // namespace

void IndexForm(TRes& res)
{
    const FormClass& form = formClasses().form;
    indexObject(res, form, form.schema->word);
}

}  // namespace zentra::res_index
