// The form file's vocabulary for the property index: per designable class, its path word,
// the record tags it names and the nested classes it recognises where they stand. A form
// holding a panel holding a data list gives paths form, form.dpanel, form.dpanel.dlist.

#include "storage/res_index_entries.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zentra::res_index {

namespace {

constexpr ValueKind I = ValueKind::Int;
constexpr ValueKind L = ValueKind::Long;
constexpr ValueKind B = ValueKind::Byte;
constexpr ValueKind S = ValueKind::Str;

// One known record of a class. The tag has a meaning only within its class: tag 5 is ".color" on
// the form, ".lcaption" on the edit and ".funs" on the navigator.
struct Prop {
    quint16 tag;
    QString name;  // the name part, from its leading dot
    ValueKind kind;
};

// A class's record vocabulary, with the three blocks several classes share.
class Vocabulary {
public:
    // Returns the object itself so that calls can be chained. The order of the calls is free,
    // since FormClass::set sorts the result, but a tag may be added once per class: the lookup
    // answers a single record for it.
    Vocabulary& add(quint16 tag, const char* name, ValueKind kind)
    {
        props.push_back({tag, QLatin1String(name), kind});
        return *this;
    }
    // Takes four tags in a row from t. The default puts them at 1 to 4; geometry(40) of the data
    // list puts ".top" at 40 and ".height" at 43.
    Vocabulary& geometry(quint16 t = 1)
    {
        return add(t, ".top", I).add(t + 1, ".left", I).add(t + 2, ".width", I).add(t + 3, ".height", I);
    }
    // Takes eight tags in a row, so the next free one is t + 8: font(10) fills 10 to 17, and the
    // edit goes on with 18.
    Vocabulary& font(quint16 t)
    {
        return add(t, ".fontname", S)
            .add(t + 1, ".fontcolor", L)
            .add(t + 2, ".fontsize", I)
            .add(t + 3, ".fontheight", I)
            .add(t + 4, ".fontbold", B)
            .add(t + 5, ".fontitalic", B)
            .add(t + 6, ".fontunderline", B)
            .add(t + 7, ".fontstrikeout", B);
    }
    // Takes four tags in a row, so border(46) fills 46 to 49. Its ".borderwidth" is a byte, unlike
    // the separate int record of that name on the edit.
    Vocabulary& border(quint16 t)
    {
        return add(t, ".bevelinner", B)
            .add(t + 1, ".bevelouter", B)
            .add(t + 2, ".bevelwidth", I)
            .add(t + 3, ".borderwidth", B);
    }

    std::vector<Prop> props;
};

// What the index knows of one class. The children are plain pointers to other FormClass objects,
// which must outlive this one and stay where they are; a class may list itself, as the panel does,
// so the links form a graph with cycles and not a tree.
struct FormClass {
    QString word;             // path word
    std::vector<Prop> props;  // sorted by tag
    std::vector<std::pair<quint16, const FormClass*>> children;
    bool buttonLists = false;  // the navigator: per-button lists carry element numbers

    // Takes the vocabulary by value, so its list can be moved out. The sort is what lets prop()
    // use a binary search, and anything that changes props later has to keep them in tag order.
    void set(const char* pathWord, Vocabulary vocabulary)
    {
        word = QLatin1String(pathWord);
        props = std::move(vocabulary.props);
        std::sort(props.begin(), props.end(), [](const Prop& a, const Prop& b) { return a.tag < b.tag; });
    }
    // Answers null for a tag the class does not name. The pointer leads into props and holds as
    // long as that list is not changed, which is the case once the FormClasses constructor is
    // done.
    const Prop* prop(quint16 tag) const
    {
        const auto it =
            std::lower_bound(props.begin(), props.end(), tag, [](const Prop& p, quint16 t) { return p.tag < t; });
        // The search stops at the first tag that is not smaller, which need not be the one asked
        // for: on the form, tag 13 lands on 14 (".helpcontext"), fails the comparison and gives
        // null. The test against end() comes first because a tag above the last one has nothing to
        // compare with.
        return it != props.end() && it->tag == tag ? &*it : nullptr;
    }
    // Null means that the kind is not recognised inside this class, even if it is elsewhere. The
    // lists are short and unsorted, so they are simply walked.
    const FormClass* child(quint16 kind) const
    {
        for (const auto& [k, cls] : children)
            if (k == kind)
                return cls;
        return nullptr;
    }
};

// Kind words of the designable classes.
enum Kind : quint16 {
    // These numbers are compared with the kind words read from the form file, so they have to stay
    // as they are: with a changed one the child lookup would miss and such objects would be
    // skipped whole.
    CommandBtn = 10002,
    Edit = 10003,
    RepPanel = 10005,
    Cell = 10006,
    Shape = 10007,
    DList = 10010,
    Nav = 10016,
    Label = 10017,
    ProgBar = 10018,
    ProgMemo = 10019,
    Notes = 10021,
    DataPanel = 11001,
    DPanel = 11002,
    Splitter = 11003,
    ToolBar = 11004,
};

// The navigator's per-button list tags; each has its own occurrence counter.
constexpr std::array<quint16, 7> kButtonListTags = {5, 6, 7, 8, 9, 12, 13};

// Holds one description per class, linked by addresses of its own members. A copy would still
// point into the original, so the one instance is built in place and handed out by reference.
struct FormClasses {
    FormClass form, datapanel, dpanel, commandbtn, edit, reppanel0, reppanel, cell, shape, dlist, nav, label, progbar,
        progmemo, notes, toolbar, splitter;

    // Fills in the vocabularies first and the nesting last. The links are addresses of members,
    // which are fixed from the start, so classes may refer to each other in both directions and to
    // themselves.
    FormClasses()
    {
        // Gaps in the tags are harmless. The form has no line for 13 or 16: a record with such a
        // tag still gets its entry in the index, but no name or value, and its bytes are skipped.
        form.set("form", Vocabulary()
                             .geometry()
                             .add(5, ".color", L)
                             .add(6, ".nttop", I)
                             .add(7, ".ntleft", I)
                             .add(8, ".ntwidth", I)
                             .add(9, ".ntheight", I)
                             .add(10, ".ntalign", B)
                             .add(11, ".nttpr", I)
                             .add(12, ".caption1", S)
                             .add(14, ".helpcontext", I)
                             .add(15, ".script", S)
                             .add(17, ".activemodalform", I)
                             .add(18, ".maximized", B)
                             .add(19, ".helpuser", S)
                             .add(20, ".helpdeveloper", S)
                             .add(21, ".position", I));
        datapanel.set("datapanel", Vocabulary()
                                       .add(1, ".expr", S)
                                       .add(2, ".tname", S)
                                       .add(3, ".task", B)
                                       .add(4, ".kind", B)
                                       .add(5, ".rid", I)
                                       .add(6, ".formdf", S)
                                       .add(7, ".tabledf", S)
                                       .add(8, ".labelflag", I)
                                       .add(9, ".showtype", I)
                                       .add(10, ".ufield", S)
                                       .add(11, ".utable", S)
                                       .add(12, ".inmemorydata", I));
        // The panel's geometry is shifted by one tag, after its alignment.
        dpanel.set("dpanel", Vocabulary()
                                 .add(1, ".align", B)
                                 .geometry(2)
                                 .add(6, ".taborder0", I)
                                 .font(7)
                                 .add(15, ".color", L)
                                 .add(16, ".caption", S)
                                 .add(17, ".vscrollflag", I)
                                 .add(18, ".hscrollflag", I)
                                 .add(19, ".picture", S)
                                 .border(20)
                                 .add(24, ".pscale", I)
                                 .add(25, ".tname", S)
                                 .add(26, ".showcaption", B)
                                 .add(27, ".name", S));
        // ".borderwidth" twice: tag 24 (int, written first) and tag 49 (byte, border block).
        edit.set("edit", Vocabulary()
                             .geometry()
                             .add(5, ".lcaption", S)
                             .add(6, ".etype", B)
                             .add(7, ".fid", I)
                             .add(8, ".tno", I)
                             .add(9, ".taborder0", I)
                             .font(10)
                             .add(18, ".editform", S)
                             .add(19, ".fun", S)
                             .add(21, ".dec", I)
                             .add(22, ".memofun", S)
                             .add(23, ".printflag", I)
                             .add(24, ".borderwidth", I)
                             .add(25, ".name", S)
                             .add(27, ".labwidth", I)
                             .add(28, ".lookuplist", S)
                             .add(29, ".required", B)
                             .add(30, ".typ", B)
                             .add(31, ".password", I)
                             .add(32, ".onbeforeexitproc", S)
                             .add(33, ".row", I)
                             .add(34, ".prow", I)
                             .add(35, ".pcol", I)
                             .add(36, ".fmt", S)
                             .add(37, ".fldname", S)
                             .add(38, ".tblname", S)
                             .add(39, ".fkname", S)
                             .add(40, ".memo_tname", S)
                             .add(41, ".memo_fname0", S)
                             .add(42, ".memo_mline", I)
                             .add(43, ".color", I)
                             .add(44, ".bordercolor", I)
                             .add(45, ".tbllist", S)
                             .border(46)
                             .add(50, ".selcount", I)
                             .add(51, ".selfields", S)
                             .add(52, ".selwidths", I));
        // Each column list is one record per column, so the n-th occurrence is column n.
        dlist.set("dlist", Vocabulary()
                               .add(1, ".uselocators", B)
                               .add(2, ".usecaptions", B)
                               .add(3, ".usevscroll", B)
                               .add(4, ".usehscroll", B)
                               .add(6, ".dfieldcount", I)
                               .add(7, ".dfields", I)
                               .add(8, ".captions", S)
                               .add(9, ".colwidths", I)
                               .add(10, ".tfields", I)
                               .add(19, ".color", L)
                               .add(20, ".editforms", S)
                               .add(21, ".funs", S)
                               .add(22, ".taborder0", I)
                               .add(24, ".decs", I)
                               .add(25, ".lookuplists", S)
                               .add(26, ".rowheight", I)
                               .add(28, ".fldnames", S)
                               .add(29, ".tblnames", S)
                               .add(30, ".fmts", S)
                               .geometry(40)
                               .add(44, ".align", B)
                               .add(45, ".rowheight0", I)
                               .add(46, ".uselines", B));
        // A report panel directly on the form. It shares its kind word with the band below, and
        // only the place where it stands tells them apart; tag 26 is ".picture" here but ".tlines"
        // in a band.
        reppanel0.set("reppanel0", Vocabulary()
                                       .geometry()
                                       .add(8, ".dataname", S)
                                       .add(9, ".pwidth", I)
                                       .add(10, ".pheight", I)
                                       .add(11, ".lmargin", I)
                                       .add(12, ".rmargin", I)
                                       .add(13, ".tmargin", I)
                                       .add(14, ".bmargin", I)
                                       .add(15, ".rname", S)
                                       .add(16, ".qparam", B)
                                       .add(17, ".plegma", B)
                                       .add(23, ".page_tlines", I)
                                       .add(24, ".page_tcols", I)
                                       .add(26, ".picture", S)
                                       .add(27, ".stiles", I)
                                       .add(100, ".continouspage", I));
        // The same kind word met inside a report panel: a band. It has its own path word, so its
        // properties read form.reppanel0.reppanel and then the name.
        reppanel.set("reppanel", Vocabulary()
                                     .geometry()
                                     .add(6, ".ptype", B)
                                     .add(8, ".dataname", S)
                                     .add(15, ".rname", S)
                                     .add(19, ".fomad", S)
                                     .add(25, ".group_id", I)
                                     .add(26, ".tlines", I)
                                     .add(29, ".pgbrk_after", B)
                                     .add(30, ".reccount", I));
        cell.set("cell", Vocabulary()
                             .geometry()
                             .add(5, ".expr", S)
                             .add(6, ".text", S)
                             .add(7, ".cname", S)
                             .add(8, ".alignment", B)
                             .add(9, ".fmt", S)
                             .font(10)
                             .add(18, ".col", I)
                             .add(19, ".row", I)
                             .add(20, ".toform", B)
                             .add(21, ".memoline", I)
                             .add(22, ".relabs", I)
                             .add(23, ".recoffset", I)
                             .add(24, ".descr", S)
                             .add(25, ".varheight", I));
        shape.set("shape", Vocabulary()
                               .geometry()
                               .add(5, ".width1", I)
                               .add(6, ".color", L)
                               .add(7, ".shape", B)
                               .add(8, ".text", S)
                               .add(9, ".imagefile", S)
                               .add(10, ".name", S)
                               .add(11, ".pencolor", L)
                               .font(12)
                               .add(20, ".fillcolor", L)
                               .add(21, ".stretch1", B)
                               .border(22));
        nav.set("nav", Vocabulary()
                           .geometry()
                           .add(5, ".funs", S)
                           .add(6, ".visible1", I)
                           .add(7, ".bitmaps", S)
                           .add(8, ".hints", S)
                           .add(9, ".keys", S)
                           .add(10, ".align", B)
                           .add(11, ".horizontal", B)
                           .add(12, ".bcaptions", S)
                           .add(13, ".noweb", I)
                           .border(14)
                           .add(18, ".color", L)
                           .add(19, ".btncount", I)
                           .font(20));
        // Makes indexObject number the records of the tags in kButtonListTags. The other navigator
        // tags, such as 10 (".align") and 11 (".horizontal"), are left unnumbered.
        nav.buttonLists = true;
        label.set("label", Vocabulary()
                               .geometry()
                               .add(6, ".caption", S)
                               .add(8, ".alignment", B)
                               .add(9, ".color", I)
                               .font(10)
                               .add(18, ".lname", S)
                               .add(19, ".hint", S)
                               .border(20));
        // The font block ends at tag 15 here, and the next known tag is 20; those between are
        // treated as unknown.
        commandbtn.set("commandbtn", Vocabulary()
                                         .geometry()
                                         .add(5, ".comstr", S)
                                         .add(6, ".caption", S)
                                         .add(7, ".shortcutexp", S)
                                         .font(8)
                                         .add(20, ".bitmapf", S)
                                         .add(21, ".taborder0", I)
                                         .add(22, ".name", S));
        notes.set("notes", Vocabulary().geometry().add(5, ".align", B));
        progbar.set("progbar", Vocabulary().geometry());
        progmemo.set("progmemo", Vocabulary().geometry().add(5, ".name", S));
        toolbar.set("toolbar", Vocabulary().add(1, ".align", B).add(2, ".name", S));
        splitter.set("splitter", Vocabulary().add(1, ".align", B).add(2, ".name", S));

        // Where each class is recognised; anywhere else it is skipped whole. A splitter at
        // the form's top level, a band in a band or a button in a band are not indexed.
        form.children = {{DataPanel, &datapanel}, {DPanel, &dpanel},    {CommandBtn, &commandbtn},
                         {RepPanel, &reppanel0},  {Nav, &nav},          {Label, &label},
                         {ProgBar, &progbar},     {ProgMemo, &progmemo}};
        // A data panel recognises nothing but further data panels, which lengthens the path by the
        // same word each time: form.datapanel.datapanel.
        datapanel.children = {{DataPanel, &datapanel}};
        // The widest list, and the one place where the edit, the data list, the notes, the
        // splitter and the tool bar are recognised. To index a class in a further container, add
        // it to that container's list; its vocabulary is shared.
        dpanel.children = {{DPanel, &dpanel}, {CommandBtn, &commandbtn}, {Edit, &edit},
                           {Shape, &shape},   {DList, &dlist},           {Nav, &nav},
                           {Label, &label},   {ProgBar, &progbar},       {ProgMemo, &progmemo},
                           {Notes, &notes},   {Splitter, &splitter},     {ToolBar, &toolbar}};
        // The step from one report class to the other: the kind that led from the form to
        // reppanel0 leads from here to reppanel. Cells and shapes are not recognised at this
        // level, but only inside the band.
        reppanel0.children = {{RepPanel, &reppanel}};
        reppanel.children = {{Cell, &cell}, {Shape, &shape}};
    }
};

const FormClasses& formClasses()
{
    // Built on the first call, which C++ makes once even with several threads, and only read
    // afterwards. References and pointers into it stay good for the rest of the run.
    static const FormClasses classes;
    return classes;
}

// Indexes the items of an object of class `cls` at `path`, through its end tag. Nesting
// depth is bounded by ReadResObject, so a hostile file cannot exhaust the stack.
void indexObject(TRes& res, const FormClass& cls, const QString& path)
{
    // One counter per list tag, in the order of kButtonListTags. They are local to the call, so
    // each navigator counts its own buttons from the start, and a nested object cannot disturb the
    // counts of the one around it.
    std::array<qint32, kButtonListTags.size()> buttonCounters;
    // Starting at -1 makes the first occurrence number 0, since the counter is raised before it is
    // used.
    buttonCounters.fill(-1);
    ReadResObject(res, {
                           [&](quint16 tag, qint32 size) {
                               // The entry is made before the tag is looked up, so unknown records
                               // are in the index too. It is also made before the value is read,
                               // while the stream has not yet moved on into the record's data.
                               const qsizetype entry = AppendEntry(res, tag);
                               const Prop* prop = cls.prop(tag);
                               // False leaves the record's data unread for ReadResObject to pass
                               // over; true says that the data has been consumed here.
                               if (!prop)
                                   return false;
                               const QString value = ReadValue(res, prop->kind, size);
                               // Stays -1 for a property without an element number. That includes
                               // the repeated column lists of the data list, which are not counted
                               // here.
                               qint32 element = -1;
                               if (cls.buttonLists) {
                                   const auto it = std::find(kButtonListTags.begin(), kButtonListTags.end(), tag);
                                   // The place of the tag in the list picks its counter. Tag 8
                                   // (".hints") is at place 3, so the third hint record raises
                                   // buttonCounters[3] from 1 to 2 and gets element 2, whatever
                                   // other lists have been read in between.
                                   if (it != kButtonListTags.end())
                                       element = ++buttonCounters[size_t(it - kButtonListTags.begin())];
                               }
                               // The name part begins with its dot, so it is joined to the path as
                               // it is: "form.dpanel" and ".caption" give "form.dpanel.caption".
                               NameProperty(res, entry, path + prop->name, prop->kind, value, element);
                               return true;
                           },
                           [&](quint16 kind) {
                               // An object gets an entry of its own under its kind word, ahead of
                               // the entries for its contents, and does so even when it is not
                               // recognised and is then skipped.
                               const qsizetype entry = AppendEntry(res, kind);
                               const FormClass* child = cls.child(kind);
                               if (!child)
                                   return false;
                               // The path word comes from the recognised class, not from a name in
                               // the file. Two panels side by side therefore have the same path,
                               // and so do their properties of the same name.
                               const QString childPath = path + QLatin1Char('.') + child->word;
                               // Done before the recursion, so the object is named ahead of
                               // everything inside it.
                               NameObject(res, entry, childPath);
                               // Reads the child's contents through its end tag, so returning true
                               // leaves the stream at the next item of this object.
                               indexObject(res, *child, childPath);
                               return true;
                           },
                       });
    // Closes the object in the index with an entry of tag 0. Every recognised object has one,
    // which keeps the sequence of entries nested in the way the file is.
    AppendEntry(res, 0);
}

}  // namespace

// The form itself gets no opening entry, only those of its contents and the closing 0. Nothing is
// read here ahead of its items, so the stream must already stand at the first of them.
void IndexForm(TRes& res)
{
    const FormClass& form = formClasses().form;
    indexObject(res, form, form.word);
}

}  // namespace zentra::res_index
