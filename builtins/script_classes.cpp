/*
 * Gives scripts handles, properties and methods over the objects of the component model.
 * RegisterScriptClasses builds the application and query classes by hand, has others described
 * from their class info by ClassFor, and installs the factories that create objects. Reach
 * registers an object under a handle and notes the component it depends on; when a component is
 * freed, Watcher calls forget, which drops its handle and those reached through it. m_lock guards
 * the class cache and these records, and m_unowned keeps objects made without an owner until
 * TScriptClasses goes.
 */
#include "builtins/script_classes.h"

#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/chart_script_classes.h"
#include "builtins/data/table_object_handles.h"
#include "builtins/forms/script_canvas.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "platform/db/dataset.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/component.h"
#include "platform/ui/control.h"
#include "platform/ui/grids.h"
#include "platform/ui/strings.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"

#include <QHash>

#include <mutex>

namespace zentra {

namespace {

// The classes scripts find by name, in the order they are registered.
const char* const kRegisteredClasses[] = {"TDAppl",
                                          "TControlScrollBar",
                                          "TTreeView",
                                          "TTreeNodes",
                                          "TTreeNode",
                                          "TMemo",
                                          "TStrings",
                                          "TPanel",
                                          "TFont",
                                          "TLabel",
                                          "TCanvas",
                                          "TBrush",
                                          "TExcelApplication",
                                          "TZQuery",
                                          "TDataSource",
                                          "TField",
                                          "TChart",
                                          "TChartWall",
                                          "TChartAxis",
                                          "TChartDepthAxis",
                                          "TChartTitle",
                                          "TChartLegend",
                                          "TBarSeries",
                                          "TPieSeries",
                                          "TLineSeries",
                                          "TGanttSeries",
                                          "TChartPen",
                                          "TSeriesMarks",
                                          "TChartValueList",
                                          "TAbLED",
                                          "TAbCompass",
                                          "TAb120Meter",
                                          "TArrowSettings",
                                          "TMinMax",
                                          "TScaleSettings",
                                          "TSectorSettings",
                                          "TSignalSettings",
                                          "TDForm",
                                          "TDPanel",
                                          "TStringGrid1"};

// Controls CreateObject makes with a name, an owner and a parent.
const char* const kCreatableControls[] = {"TPanel", "TMemo",  "TLabel",     "TTreeView",  "TStringGrid1",
                                          "TChart", "TAbLED", "TAbCompass", "TAb120Meter"};

PropValue IntValue(qint64 i)
{
    PropValue v;
    v.i = i;
    return v;
}

// Wraps a pair of accessors as an integer property. The getter and setter receive an untyped
// pointer and cast it to ProcessContext, so the property fits only a class whose objects are
// registered as such. The accessors are copied into the closures and outlive this call; without
// set the property has no setter.
ScriptProperty IntProperty(const char* name, std::function<qint64(ProcessContext&)> get,
                           std::function<void(ProcessContext&, qint64)> set)
{
    ScriptProperty p;
    p.name = QLatin1String(name);
    p.kind = PropKind::Integer;
    p.typeName = QStringLiteral("Integer");
    p.get = [get](void* o) { return IntValue(get(*static_cast<ProcessContext*>(o))); };
    if (set)
        p.set = [set](void* o, const PropValue& v) { set(*static_cast<ProcessContext*>(o), v.i); };
    return p;
}

// The members of the application object scripts read and write through "_app": the
// process's settings and help mode, under the class name scripts know it by.
std::shared_ptr<ScriptClass> ApplicationClass()
{
    auto cls = std::make_shared<ScriptClass>();
    cls->name = QStringLiteral("TDAppl");
    // The setters write into the process's own settings, so a change holds for the whole process
    // and not just for the script that made it. The help flag keeps only zero or not zero: writing
    // 5 to on_help reads back as 1.
    cls->properties = {
        IntProperty(
            "FetchTimeout", [](ProcessContext& a) { return a.Settings.FetchTimeout; },
            [](ProcessContext& a, qint64 v) { a.Settings.FetchTimeout = qint32(v); }),
        IntProperty(
            "FetchRecCount", [](ProcessContext& a) { return a.Settings.QueryPageSize; },
            [](ProcessContext& a, qint64 v) { a.Settings.QueryPageSize = qint32(v); }),
        IntProperty(
            "ShowErrorHistory", [](ProcessContext& a) { return a.Settings.ShowErrorHistory; },
            [](ProcessContext& a, qint64 v) { a.Settings.ShowErrorHistory = qint32(v); }),
        IntProperty(
            "ShowCodeHistory", [](ProcessContext& a) { return a.Settings.ShowCodeHistory; },
            [](ProcessContext& a, qint64 v) { a.Settings.ShowCodeHistory = qint32(v); }),
        IntProperty(
            "DatabaseRecording", [](ProcessContext& a) { return a.Settings.DatabaseRecording; },
            [](ProcessContext& a, qint64 v) { a.Settings.DatabaseRecording = qint32(v); }),
        // The no-user-interface flag: forms fire no events and fetch no rows while it is set.
        IntProperty(
            "on_help", [](ProcessContext& a) { return a.HelpMode.load() ? 1 : 0; },
            [](ProcessContext& a, qint64 v) { a.HelpMode.store(v != 0); }),
    };
    return cls;
}

// A query as scripts see it through the property bridge: its SQL text and its rows.
std::shared_ptr<ScriptClass> QueryClass()
{
    auto cls = std::make_shared<ScriptClass>();
    cls->name = QStringLiteral("TZQuery");
    const auto q = [](void* o) { return static_cast<TZQuery*>(o); };
    ScriptProperty sql;
    sql.name = QStringLiteral("SQL");
    sql.kind = PropKind::String;
    sql.typeName = QStringLiteral("TStrings");
    sql.get = [q](void* o) {
        PropValue v;
        // The lines travel as one text joined by CR LF, and the setter splits at the same pair, so
        // a two-line query read and written back is the same two lines. Text with bare LF breaks
        // becomes a single entry of the list.
        v.s = q(o)->SQL.join(QStringLiteral("\r\n"));
        return v;
    };
    sql.set = [q](void* o, const PropValue& v) { q(o)->SQL = v.s.split(QStringLiteral("\r\n")); };
    ScriptProperty active;
    active.name = QStringLiteral("Active");
    active.kind = PropKind::Enum;
    active.typeName = QStringLiteral("Boolean");
    // The value is an index into these names, so False must stay first: the getter gives 0 for a
    // closed query and 1 for an open one.
    active.elementNames = {QStringLiteral("False"), QStringLiteral("True")};
    active.get = [q](void* o) { return IntValue(q(o)->IsOpen() ? 1 : 0); };
    active.set = [q](void* o, const PropValue& v) { q(o)->Activate(v.i != 0); };
    ScriptProperty count;
    count.name = QStringLiteral("RecordCount");
    count.kind = PropKind::Integer;
    count.typeName = QStringLiteral("Integer");
    // No setter is given, since the count follows from the rows.
    count.get = [q](void* o) { return IntValue(q(o)->recordCount()); };
    ScriptProperty fetch;
    fetch.name = QStringLiteral("FetchRowCount");
    fetch.kind = PropKind::Integer;
    fetch.typeName = QStringLiteral("Integer");
    fetch.get = [q](void* o) { return IntValue(q(o)->FetchRowCount); };
    fetch.set = [q](void* o, const PropValue& v) { q(o)->FetchRowCount = int(v.i); };
    cls->properties = {sql, active, count, fetch};
    return cls;
}

}  // namespace

// Classes of the component model as scripts see them: each published property reads and
// writes through the component model's own text forms, an object property leads on to the
// object it holds. Components made or reached by scripts stay registered until they are
// freed (a free notification), and the objects reached through them until they go.
class TScriptClasses::Watcher final : public TComponent {
public:
    explicit Watcher(TScriptClasses& owner) : TComponent(nullptr), m_owner(owner) {}
    ~Watcher() override { Destroying(); }
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // The component is being destroyed at this point, so forget uses the pointer as a key and
        // calls nothing on it.
        if (operation == opRemove)
            m_owner.forget(component);
    }

private:
    TScriptClasses& m_owner;
};

TScriptClasses::TScriptClasses(ScriptEngine& engine) : m_engine(engine), m_watcher(std::make_unique<Watcher>(*this))
{
    // A node's data is a number scripts keep with it (a record key).
    m_nodeClass = std::make_shared<ScriptClass>();
    // Built by hand because nodeHandle registers each node under this class. Both accessors go
    // through liveNode, so a handle to a deleted node raises an error before any memory of the
    // node is read. A value that is no number is stored as 0.
    m_nodeClass->name = QStringLiteral("TTreeNode");
    m_nodeClass->members.push_back(
        {QStringLiteral("Data"), QStringLiteral("Data : TObject"),
         [this](void* o, const Arguments&, void*& next) {
             next = nullptr;
             return QString::number(liveNode(o)->Data());
         },
         [this](void* o, const QString& value, const Arguments&) { liveNode(o)->SetData(StrToInt64Safe(value, 0)); }});
    m_engine.objects().RegisterClass(m_nodeClass);
}

TScriptClasses::~TScriptClasses()
{
    // Objects made without an owner go with the classes; nothing stays registered. A pen,
    // brush or font sends no free notification: its handle goes here.
    for (const auto& object : m_unowned)
        if (!dynamic_cast<TComponent*>(object.get()))
            m_engine.objects().Unregister(object.get());
    // Freeing a component here brings a notification to forget, which takes m_lock itself, so the
    // list is emptied before the lock is taken below. The watcher still exists at this point, as
    // members are destroyed only after this body has run.
    m_unowned.clear();
    std::lock_guard lock(m_lock);
    // What remains belongs to components that live on. Their handles have to go, because the class
    // descriptions call back into this object and would be left pointing at nothing.
    for (auto it = m_reachedVia.begin(); it != m_reachedVia.end(); ++it)
        m_engine.objects().Unregister(it.key());
    for (TComponent* c : std::as_const(m_components))
        m_engine.objects().Unregister(static_cast<TObject*>(c));
}

// Takes m_lock, so code that already holds it must call classForLocked instead. Null info, as left
// by a failed FindClass, gives null.
const ScriptClass* TScriptClasses::ClassFor(const TClassInfo* info)
{
    if (!info)
        return nullptr;
    std::lock_guard lock(m_lock);
    return classForLocked(info);
}

// Describes a class once and then answers from the cache. Ancestors are described first, so that
// inherited properties can be looked up through parent. The cached shared pointer keeps a
// description alive for the bare pointers returned here and stored as parent in descendants. The
// caller must hold m_lock.
const ScriptClass* TScriptClasses::classForLocked(const TClassInfo* info)
{
    if (const auto it = m_classes.constFind(info); it != m_classes.cend())
        return it->get();
    auto cls = std::make_shared<ScriptClass>();
    cls->name = info->Name();
    cls->parent = info->Parent() ? classForLocked(info->Parent()) : nullptr;
    for (const TPropInfo* prop : info->Properties()) {
        if (prop->name.isEmpty() || (cls->parent && cls->parent->findProperty(prop->name)))
            continue;  // the ancestor's entry serves
        ScriptProperty p;
        p.name = prop->name;
        p.typeName = prop->typeName;
        // Copied because the closures run long after this loop. They hold no object, only the
        // name, and look the property up again on the object they are given.
        const QString name = prop->name;
        if (prop->kind == TTypeKind::Class) {
            p.kind = PropKind::Class;
            p.get = [this, name](void* o) {
                PropValue v;
                // The held object gets its handle when it is read, not in advance. Passing the
                // holder ties the two together, so a held object that is no component loses its
                // handle along with the component behind it. The getter runs after the description
                // is built, when m_lock is free for Reach to take.
                auto* held = qvariant_cast<TObject*>(GetPropValue(static_cast<TObject*>(o), name));
                v.object = held ? Reach(held, static_cast<TObject*>(o)) : nullptr;
                return v;
            };
        } else if (prop->kind == TTypeKind::Method) {
            p.kind = PropKind::Method;
            p.signature = EventSignatureText(*prop);
            p.get = [name](void* o) {
                PropValue v;
                // Tells only whether a handler is assigned: the object itself stands for yes and
                // null for no.
                v.object = GetPropValue(static_cast<TObject*>(o), name).toBool() ? o : nullptr;
                return v;
            };
        } else {
            // The component model's text form already is the script's (colour names,
            // enumeration names, sets in brackets).
            p.kind = PropKind::String;
            p.get = [name](void* o) {
                PropValue v;
                v.s = GetPropTextByName(static_cast<TObject*>(o), name);
                return v;
            };
            // A property without a setter in its class info gets none here either, and so stays
            // read-only for scripts.
            if (prop->set)
                p.set = [name](void* o, const PropValue& v) { SetPropTextByName(static_cast<TObject*>(o), name, v.s); };
        }
        cls->properties.push_back(std::move(p));
    }
    // Methods are not in the property list; they are added by class name, before the description
    // is registered for scripts to find.
    addMembers(*cls);
    m_classes.insert(info, cls);
    m_engine.objects().RegisterClass(cls);
    return cls.get();
}

// Registers a node and records two things about it: the list it sits in, which liveNode searches
// later, and the component whose end also ends the handle. If via is itself a component, as the
// view is for Selected, it becomes that component; otherwise the one recorded for via is taken
// over. A null node gives "0" and leaves no record.
QString TScriptClasses::nodeHandle(TTreeNode* node, TTreeNodes* nodes, TObject* via)
{
    if (!node)
        return QStringLiteral("0");
    {
        std::lock_guard lock(m_lock);
        m_nodeLists.insert(node, nodes);
        if (auto* holder = dynamic_cast<TComponent*>(via))
            m_reachedVia.insert(node, holder);
        else if (const auto it = m_reachedVia.constFind(via); it != m_reachedVia.cend())
            m_reachedVia.insert(node, *it);
    }
    return QString::number(m_engine.objects().Register(node, m_nodeClass.get()));
}

// Turns a registered address back into a node or raises a script error. An address with no
// recorded list fails the same way as a deleted node. The search compares addresses one by one, so
// each access costs time in proportion to the size of the tree.
TTreeNode* TScriptClasses::liveNode(void* object)
{
    std::lock_guard lock(m_lock);
    TTreeNodes* nodes = m_nodeLists.value(object);
    // The node may be gone: it is looked for among the list's nodes, never read first.
    TTreeNode* node = nullptr;
    for (int i = 0; nodes && !node && i < nodes->Count(); ++i)
        if (nodes->Item(i) == object)
            node = nodes->Item(i);
    if (!node)
        throw EScriptError(QStringLiteral("The tree node %1 was deleted").arg(m_engine.objects().HandleOf(object)));
    return node;
}

// Adds the members that a class has beyond its published properties, chosen by the class name. It
// runs once per class while m_lock is held, so it must not call ClassFor or Reach itself. The
// closures it stores run later, without the lock, and may do so.
void TScriptClasses::addMembers(ScriptClass& cls)
{
    if (cls.name == u"TTreeNodes") {
        for (const bool first : {false, true}) {
            const QString name = first ? QStringLiteral("AddChildFirst") : QStringLiteral("AddChild");
            cls.members.push_back({name, name + QStringLiteral("(node,caption)"),
                                   [this, first](void* o, const Arguments& args, void*& next) {
                                       auto* nodes = static_cast<TTreeNodes*>(static_cast<TObject*>(o));
                                       TTreeNode* parent = nullptr;
                                       void* object = nullptr;
                                       const ScriptClass* c = nullptr;
                                       const QString text = args.at(0);
                                       // "0", or text that is no number, leaves the parent null
                                       // and skips the lookup. Any other number must be the handle
                                       // of a tree node that still exists, or the call fails
                                       // before anything is added.
                                       if (StrToInt64Safe(text, 0) != 0) {
                                           if (!m_engine.objects().Lookup(text, object, c, QStringLiteral("TTreeNode")))
                                               throw EScriptError(QStringLiteral("%1 is no tree node").arg(text));
                                           parent = liveNode(object);
                                       }
                                       TTreeNode* made = first ? nodes->AddChildFirst(parent, args.at(1))
                                                               : nodes->AddChild(parent, args.at(1));
                                       const QString handle = nodeHandle(made, nodes, static_cast<TObject*>(o));
                                       next = made;
                                       return handle;
                                   },
                                   nullptr});
        }
        return;
    }
    if (cls.name == u"TTreeView") {
        cls.members.push_back({QStringLiteral("Selected"), QStringLiteral("Selected : TTreeNode"),
                               [this](void* o, const Arguments&, void*& next) {
                                   auto* view = static_cast<TTreeView*>(static_cast<TObject*>(o));
                                   // With nothing selected next is null and the handle reads "0".
                                   next = view->Selected();
                                   return nodeHandle(view->Selected(), view->Items(), view);
                               },
                               nullptr});
        return;
    }

    // Each of these answers true for a class it handles, which ends the search; the string lists
    // below come last.
    if (addChartMembers(cls) || addGridMembers(cls) || addCanvasMembers(cls))
        return;

    // Objects are registered by their TObject address, so the untyped pointer is cast to TObject
    // first and only then down to the real type. A direct cast to TStrings would rely on both
    // lying at the same address.
    const auto lines = [](void* o) { return static_cast<TStrings*>(static_cast<TObject*>(o)); };
    const auto textGet = [lines](void* o, const Arguments&, void*& next) {
        next = nullptr;
        return lines(o)->Text();
    };
    const auto textSet = [lines](void* o, const QString& value, const Arguments&) { lines(o)->SetText(value); };
    if (cls.name == u"TStringList") {
        // Strings and Text share their accessors: either one reads the whole text, and writing
        // either replaces all the lines.
        cls.members.push_back({QStringLiteral("Strings"), QStringLiteral("Strings : String"), textGet, textSet});
        cls.members.push_back({QStringLiteral("Text"), QString(), textGet, textSet});
    } else if (cls.name == u"TStrings" || cls.name == u"TMemoStrings") {
        cls.members.push_back({QStringLiteral("Text"), QStringLiteral("Text : String"), textGet, textSet});
        cls.members.push_back({QStringLiteral("Clear"), QStringLiteral("Clear()"),
                               [lines](void* o, const Arguments&, void*& next) {
                                   next = nullptr;
                                   lines(o)->Clear();
                                   return QString();
                               },
                               textSet});
        cls.members.push_back({QStringLiteral("Add"), QStringLiteral("Add(txt)"),
                               [lines](void* o, const Arguments& args, void*& next) {
                                   next = nullptr;
                                   lines(o)->Add(args.at(0));
                                   return QString();
                               },
                               textSet});
    }
}

// A member that runs with its arguments and answers a text; nothing to write.
void TScriptClasses::addMethod(ScriptClass& cls, const QString& text,
                               std::function<QString(TObject& object, const Arguments& args)> run)
{
    // The text shown to the user also supplies the name: "SetCell(col,row,value)" is registered as
    // SetCell.
    const QString name = text.left(text.indexOf(u'('));
    cls.members.push_back({name, text,
                           [run](void* o, const Arguments& args, void*& next) {
                               next = nullptr;
                               return run(*static_cast<TObject*>(o), args);
                           },
                           nullptr});
}

double TScriptClasses::number(const QString& text) const
{
    // The format is asked for at each call, so a number is read by the format in force at that
    // moment and not by the one at registration.
    return NumberArg(text, m_engine.host().Format());
}

bool TScriptClasses::addChartMembers(ScriptClass& cls)
{
    // A value enters the chart's text in one form, whatever the script's number format.
    const auto point = [this](TObject& o, const QString& label, const QString& value) {
        // The script's text is parsed and written again with up to 15 significant digits and a
        // decimal point. Under a format with a decimal comma, 1,5 reaches the series as 1.5.
        return QString::number(static_cast<TChartSeries&>(o).AddPoint(label, QString::number(number(value), 'g', 15)));
    };
    if (cls.name == u"TBarSeries" || cls.name == u"TLineSeries") {
        // A point without a label is named by its x.
        addMethod(cls, QStringLiteral("AddXY(x,y,label)"), [point](TObject& o, const Arguments& a) {
            // x 3 and y 10 with an empty label add the value 10 under the label 3; with the label
            // March the same value goes under March.
            return point(o, a.at(2).isEmpty() ? a.at(0) : a.at(2), a.at(1));
        });
        // The script passes the value first and point takes the label first, hence the swapped
        // indexes: AddBar with 5 and Jan adds 5 under Jan.
        if (cls.name == u"TBarSeries")
            addMethod(cls, QStringLiteral("AddBar(y,label,color)"),
                      [point](TObject& o, const Arguments& a) { return point(o, a.at(1), a.at(0)); });
        return true;
    }
    if (cls.name == u"TPieSeries") {
        addMethod(cls, QStringLiteral("Add(y,label,color)"),
                  [point](TObject& o, const Arguments& a) { return point(o, a.at(1), a.at(0)); });
        return true;
    }
    if (cls.name == u"TGanttSeries") {
        addMethod(cls, QStringLiteral("AddGanttColor(start,end,ay,label,color)"),
                  [this](TObject& o, const Arguments& a) {
                      // A bar's two ends travel as one value with a colon between them, each in
                      // the number form used for other points. Start 2 and end 5.5 give "2:5.5".
                      const QString bar =
                          QString::number(number(a.at(0)), 'g', 15) + u':' + QString::number(number(a.at(1)), 'g', 15);
                      return QString::number(static_cast<TChartSeries&>(o).AddPoint(a.at(3), bar));
                  });
        return true;
    }
    if (cls.name == u"TChartAxis") {
        addMethod(cls, QStringLiteral("SetMinMax(min,max)"), [this](TObject& o, const Arguments& a) {
            auto& axis = static_cast<TChartAxis&>(o);
            axis.SetMinimum(number(a.at(0)));
            axis.SetMaximum(number(a.at(1)));
            return QString();
        });
        return true;
    }
    return false;
}

bool TScriptClasses::addGridMembers(ScriptClass& cls)
{
    if (cls.name != u"TStringGrid1")
        return false;
    // List grids and the plain grids made by CreateControl are registered under this one class, so
    // the members may use only what TStringGrid offers and must not cast further down to
    // TListGrid.
    const auto grid = [](TObject& o) -> TStringGrid& { return static_cast<TStringGrid&>(o); };
    // Spaces around the number are allowed, so " 3 " is 3. Text that is no number becomes 0 and
    // raises no error.
    const auto whole = [](const QString& text) { return int(StrToInt64Safe(text.trimmed(), 0)); };
    addMethod(cls, QStringLiteral("ColWidths(col,value)"), [grid, whole](TObject& o, const Arguments& a) {
        grid(o).SetColWidths(whole(a.at(0)), whole(a.at(1)));
        return QString();
    });
    addMethod(cls, QStringLiteral("RowHeights(row,value)"), [grid, whole](TObject& o, const Arguments& a) {
        grid(o).SetRowHeights(whole(a.at(0)), whole(a.at(1)));
        return QString();
    });
    addMethod(cls, QStringLiteral("SetCell(col,row,value)"), [grid, whole](TObject& o, const Arguments& a) {
        grid(o).SetCells(whole(a.at(0)), whole(a.at(1)), a.at(2));
        return QString();
    });
    addMethod(cls, QStringLiteral("GetCell(col,row) : String"),
              [grid, whole](TObject& o, const Arguments& a) { return grid(o).Cells(whole(a.at(0)), whole(a.at(1))); });
    addMethod(cls, QStringLiteral("Row : Integer"),
              [grid](TObject& o, const Arguments&) { return QString::number(grid(o).Row()); });
    addMethod(cls, QStringLiteral("Col : Integer"),
              [grid](TObject& o, const Arguments&) { return QString::number(grid(o).Col()); });
    // The grid's script canvas: what is drawn through it stays on the grid, over its cells.
    cls.members.push_back({QStringLiteral("Canvas"), QStringLiteral("Canvas : TControlCanvas"),
                           [this, grid](void* o, const Arguments&, void*& next) {
                               TObject& object = *static_cast<TObject*>(o);
                               // The grid is passed as the holder, so a canvas that is no
                               // component loses its handle when the grid is freed. Reach has to
                               // come first, as it registers the canvas whose handle is read next.
                               next = Reach(&TControlCanvas::Of(grid(object)), &object);
                               return QString::number(m_engine.objects().HandleOf(next));
                           },
                           nullptr});
    return true;
}

bool TScriptClasses::addCanvasMembers(ScriptClass& cls)
{
    if (cls.name != u"TControlCanvas")
        return false;
    // The rectangle is left, top, right and bottom (right and bottom not filled), as four
    // numbers or as one text of them separated by commas.
    addMethod(cls, QStringLiteral("FillRect(rect)"), [](TObject& o, const Arguments& a) {
        // Left 0, top 0, right 10 and bottom 5 fill an area 10 wide and 5 high.
        TRect rect;
        if (!ScriptRect(a.texts(0, 4), rect))
            throw EScriptError(QStringLiteral("FillRect: '%1' is no rectangle").arg(a.texts(0, 4).join(u',')));
        // The rectangle is captured by value, so the drawing does not depend on this call's local
        // variables if the canvas keeps it for repainting.
        static_cast<TControlCanvas&>(o).Draw([rect](TCanvas& canvas) { canvas.FillRect(rect); });
        return QString();
    });
    return true;
}

// Makes sure an object has a handle and that the handle will not outlast the object. A component
// is watched directly. Anything else is filed under a component: via itself, or the one via was
// filed under. ClassFor is called before the lock is taken because it locks too.
void* TScriptClasses::Reach(TObject* object, TObject* via)
{
    const ScriptClass* cls = ClassFor(object->ClassInfo());
    void* key = object;
    if (auto* component = dynamic_cast<TComponent*>(object)) {
        std::lock_guard lock(m_lock);
        // Scripts reach the same component many times; the set has the watcher signed up for it
        // only once.
        if (!m_components.contains(component)) {
            m_components.insert(component);
            component->FreeNotification(m_watcher.get());
        }
    } else if (auto* holder = dynamic_cast<TComponent*>(via)) {
        std::lock_guard lock(m_lock);
        m_reachedVia.insert(key, holder);
    } else {
        std::lock_guard lock(m_lock);
        // If component C holds P and P holds Q, Q is filed under C as well, so forget has only one
        // level to clear. With a null via nothing is recorded, and the handle must be dropped
        // elsewhere, as the destructor does for the objects from CreateGraphic.
        if (const auto it = m_reachedVia.constFind(via); it != m_reachedVia.cend())
            m_reachedVia.insert(key, *it);  // held by what held its holder
    }
    m_engine.objects().Register(key, cls);
    return key;
}

QString TScriptClasses::HandleOf(TObject* object)
{
    // No holder is given here, so this suits components and objects kept in m_unowned. Null gives
    // "0".
    return object ? QString::number(m_engine.objects().HandleOf(Reach(object, nullptr))) : QStringLiteral("0");
}

// Ends the handle of a freed component and of everything filed under it, so that a script's old
// handle is no longer found instead of leading to freed memory. It takes m_lock, so no component
// may be freed by code that holds the lock.
void TScriptClasses::forget(TComponent* component)
{
    std::lock_guard lock(m_lock);
    m_components.remove(component);
    // The cast to TObject yields the address the component was registered under; its own pointer
    // need not be the same once it is untyped.
    m_engine.objects().Unregister(static_cast<TObject*>(component));
    for (auto it = m_reachedVia.begin(); it != m_reachedVia.end();) {
        if (it.value() == component) {
            m_engine.objects().Unregister(it.key());
            // Tree nodes are in both maps. Removing the entry here keeps liveNode from searching a
            // list that went with its view.
            m_nodeLists.remove(it.key());
            // Erasing gives the next position, so the iterator moves on by itself only in the
            // other branch.
            it = m_reachedVia.erase(it);
        } else {
            ++it;
        }
    }
}

// Answers null for text that is no number, for 0 and for an unknown handle, without raising an
// error. Callers treat null as no owner or no parent.
TObject* TScriptClasses::objectOf(const QString& text)
{
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    const qint64 id = StrToInt64Safe(text, 0);
    if (id == 0 || !m_engine.objects().Lookup(QString::number(id), object, cls))
        return nullptr;
    return static_cast<TObject*>(object);
}

// Creates a control from the script's texts: name, owner handle and parent handle, in that order.
// Missing texts count as empty, so a control can be made without any of them. The answer is the
// new handle, or "-1" when the class is unknown.
QString TScriptClasses::CreateControl(const QString& className, const QStringList& texts)
{
    auto* owner = dynamic_cast<TComponent*>(objectOf(texts.value(1)));
    TComponent* made = nullptr;
    if (className == u"TStringGrid1") {
        // A grid of its own, not a list's: the list grid's script class gives it its members.
        auto* grid = new TStringGrid(owner);
        grid->SetOptions(GridOption(goFixedVertLine) | GridOption(goFixedHorzLine) | GridOption(goVertLine)
                         | GridOption(goHorzLine) | GridOption(goColSizing));
        made = grid;
    } else {
        const TClassInfo* info = FindClass(className);
        made = info ? info->Create(owner) : nullptr;
    }
    if (!made)
        return QStringLiteral("-1");
    // An owner frees its components. Without one nobody would, so m_unowned takes the control
    // over.
    if (!owner)
        m_unowned.emplace_back(made);
    if (!texts.value(0).isEmpty())
        made->SetName(texts.value(0));
    // A handle that is not a windowed control leaves the new control without a parent; creation
    // still succeeds and the script gets its handle.
    if (auto* control = dynamic_cast<TControl*>(made))
        if (auto* parent = dynamic_cast<TWinControl*>(objectOf(texts.value(2))))
            control->SetParent(parent);
    if (className == u"TStringGrid1") {
        // HandleOf would choose the script class from the grid's own class info, so the steps of
        // Reach are done here with the list grid's class instead. ClassFor stays ahead of the lock
        // because it takes m_lock itself.
        const ScriptClass* gridClass = ClassFor(TListGrid::StaticClassInfo());
        std::lock_guard lock(m_lock);
        m_components.insert(made);
        made->FreeNotification(m_watcher.get());
        return QString::number(m_engine.objects().Register(static_cast<TObject*>(made), gridClass));
    }
    return HandleOf(made);
}

// Creates a component that needs no parent. A null owner text means the class takes no owner
// handle, so none is looked up; a handle that leads to no component has the same outcome, and the
// part then goes to m_unowned. An unknown class gives "-1".
QString TScriptClasses::CreatePart(const QString& className, const QString& ownerText, const QString& name)
{
    const TClassInfo* info = FindClass(className);
    auto* owner = ownerText.isNull() ? nullptr : dynamic_cast<TComponent*>(objectOf(ownerText));
    TComponent* made = info ? info->Create(owner) : nullptr;
    if (!made)
        return QStringLiteral("-1");
    if (!owner)
        m_unowned.emplace_back(made);
    if (!name.isEmpty())
        made->SetName(name);
    return HandleOf(made);
}

// Creates a pen, brush or font that stands alone. These are not made through FindClass, so a
// further kind needs its own branch here; any other name gives "-1".
QString TScriptClasses::CreateGraphic(const QString& className)
{
    std::unique_ptr<TObject> made;
    if (className == u"TPen")
        made = std::make_unique<TPen>();
    else if (className == u"TBrush")
        made = std::make_unique<TBrush>();
    else if (className == u"TFont")
        made = std::make_unique<TFont>();
    if (!made)
        return QStringLiteral("-1");
    // The handle is taken before the move, which leaves made empty. The object stays at the same
    // address in m_unowned, so the handle remains valid.
    const QString handle = HandleOf(made.get());
    m_unowned.push_back(std::move(made));
    return handle;
}

// Connects an engine to the process and to the script classes. The closures installed here keep
// references to process and classes, so both must live as long as scripts can run on this engine.
void RegisterScriptClasses(ScriptEngine& engine, ProcessContext& process, TScriptClasses& classes)
{
    ObjectRegistry& registry = engine.objects();
    auto app = ApplicationClass();
    registry.RegisterClass(app);
    registry.SetApplication(&process, app.get());
    // The handle exists only once the application object is set in the registry, so this comes
    // after SetApplication. Where ApplScriptHost finds no such host, the step is skipped.
    if (TApplScriptHost* host = ApplScriptHost(engine))
        host->SetAppHandle(QString::number(registry.HandleOf(&process)));
    auto query = QueryClass();
    registry.RegisterClass(query);
    // The chart and gauge classes and the list grid's register when first used; scripts
    // find them by name from the start.
    RegisterChartScriptClasses();
    TListGrid::StaticClassInfo();
    // A name that FindClass does not know gives null, which ClassFor passes over, so one missing
    // class does not stop the rest.
    for (const char* name : kRegisteredClasses)
        classes.ClassFor(FindClass(QString::fromLatin1(name)));
    classes.ClassFor(FindClass(QStringLiteral("TStringList")));
    classes.ClassFor(TPen::StaticClassInfo());
    classes.ClassFor(TControlCanvas::StaticClassInfo());

    // Data sets live in the storage layer's handle map: queries show their class there.
    const ScriptClass* queryClass = query.get();
    // The lookup keeps a bare pointer to the query class, so that class must stay alive as long as
    // the registry does. Only the query's address is handed out; the handle map goes on owning it.
    registry.SetForeignLookup([queryClass](qint64 id, void*& object, const ScriptClass*& cls) {
        const auto found = storage_handles::Find<TZQuery>(QString::number(id));
        if (!found)
            return false;
        object = found.get();
        cls = queryClass;
        return true;
    });

    for (const char* name : kCreatableControls) {
        const QString className = QLatin1String(name);
        // The class name is copied into the closure because the local one ends with each turn of
        // the loop.
        registry.RegisterFactory(className, [&classes, className](const QStringList& texts) {
            return classes.CreateControl(className, texts);
        });
    }
    // Series, chart parts and settings: owned by the object a handle names, or by nobody.
    const auto part = [&registry, &classes](const char* name, int ownerText, int nameText) {
        // The two numbers are positions in the script's texts, and a negative one means the class
        // takes no such text. TBarSeries with 1 and 0 reads the name first and the owner second;
        // TPieSeries with 0 and -1 reads an owner and no name.
        const QString className = QLatin1String(name);
        registry.RegisterFactory(className, [&classes, className, ownerText, nameText](const QStringList& texts) {
            return classes.CreatePart(className, ownerText < 0 ? QString() : texts.value(ownerText, QLatin1String("")),
                                      nameText < 0 ? QString() : texts.value(nameText));
        });
    };
    for (const char* name : {"TBarSeries", "TLineSeries"})
        part(name, 1, 0);
    for (const char* name : {"TPieSeries", "TGanttSeries", "TChartWall", "TChartAxis", "TChartDepthAxis", "TChartTitle",
                             "TChartLegend", "TSeriesMarks", "TChartValueList", "TDataSource", "TField"})
        part(name, 0, -1);
    // A pen draws the outline of the chart or series a first handle names; without one it
    // belongs to nobody.
    part("TChartPen", 0, -1);
    for (const char* name :
         {"TArrowSettings", "TMinMax", "TScaleSettings", "TSectorSettings", "TSignalSettings", "TExcelApplication"})
        part(name, -1, -1);
    // A pen, brush or font of a script's own: nobody owns it, so the classes free it.
    for (const char* name : {"TPen", "TBrush", "TFont"}) {
        const QString className = QLatin1String(name);
        registry.RegisterFactory(
            className, [&classes, className](const QStringList&) { return classes.CreateGraphic(className); });
    }
    // A query on the main session's connection, owned by the handle map.
    registry.RegisterFactory(QStringLiteral("TZQuery"), [&process](const QStringList&) {
        const BuiltinPorts* ports = process.Find<BuiltinPorts>();
        // Without registered ports, or without a MainSession among them, the query is created with
        // a null session.
        auto made = std::make_shared<TZQuery>(ports && ports->MainSession ? ports->MainSession() : nullptr);
        made->UseClientMode();
        // The handle comes from the storage layer's map and not from Reach, so it is resolved by
        // the foreign lookup set above, and neither forget nor m_unowned has a part in the query's
        // life.
        return KeepWithRun(storage_handles::Put(std::move(made)), nullptr);
    });
}

}  // namespace zentra
