/*
 * Builds, edits and queries trees of typed nodes for scripts, linking nodes by registry handles
 * instead of pointers. CodeObjects owns the nodes and registers them with the engine's object
 * registry; walks along parent and child links look each handle up again, so a freed node reads as
 * not found. Select fills the target node's own selection, Child reads that list by position, and
 * Value reuses it as scratch space, so a selection must be read before the same node is asked for
 * a value. The script builtins check their node handles first and then call these methods.
 */
#include "script/code_objects.h"

#include "script/engine.h"
#include "script/procedure.h"

namespace zentra {

namespace {

constexpr int kMaxPathParts = 11;
const QString kNodeClass = QStringLiteral("TCodeObject");
const QString kTranslatorClass = QStringLiteral("TTranslator");

// The function-local static gives one descriptor at one fixed address, built on first use and
// passed with each node registration.
ScriptClass& nodeClass()
{
    static ScriptClass cls{kNodeClass, nullptr, {}, {}};
    return cls;
}
ScriptClass& translatorClass()
{
    static ScriptClass cls{kTranslatorClass, nullptr, {}, {}};
    return cls;
}

// Splits a dotted path and keeps the first 11 parts. Callers take the last kept part as the type
// or field, so in a path of 12 parts the eleventh plays that role. An empty path still yields one
// empty part, so the list is never empty.
QStringList pathParts(const QString& path)
{
    return path.split(u'.').mid(0, kMaxPathParts);
}

}  // namespace

// Two passes make a rule for the current inputContext win over a general one wherever each stands
// in the list; within a pass the earliest rule wins. The result points into rules, so changing
// that vector can invalidate it.
const GrammarRule* TTranslator::FindRule(const QString& name) const
{
    for (const GrammarRule& r : rules)
        if (r.name == name && r.context == inputContext)
            return &r;
    for (const GrammarRule& r : rules)
        if (r.name == name && r.context.isEmpty())
            return &r;
    return nullptr;
}

// Handles are withdrawn while the nodes still exist, because m_nodes is destroyed only after this
// body. The engine's registry must therefore outlive this object.
CodeObjects::~CodeObjects()
{
    for (auto& [ptr, node] : m_nodes)
        m_engine.objects().Unregister(ptr);
}

qint64 CodeObjects::Create(const QString& typeName)
{
    auto node = std::make_unique<TCodeObject>();
    node->typeName = typeName;
    TCodeObject* raw = node.get();
    {
        // The lock covers the map only. The raw pointer was taken before the move and stays valid
        // through rehashing, since the map holds the node by unique_ptr.
        std::lock_guard lock(m_lock);
        m_nodes.emplace(raw, std::move(node));
    }
    return m_engine.objects().Register(raw, &nodeClass());
}

TCodeObject* CodeObjects::Node(qint64 handle) const
{
    return Node(QString::number(handle));
}

TCodeObject* CodeObjects::Node(const QString& handle) const
{
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    // The class name is part of the lookup: the cast from void* below is valid only for objects
    // registered as nodes.
    if (!m_engine.objects().Lookup(handle, object, cls, kNodeClass))
        return nullptr;
    return static_cast<TCodeObject*>(object);
}

// Ownership stays with the caller: the translator is not put in m_nodes, so neither freeTree nor
// the destructor touches it.
qint64 CodeObjects::RegisterTranslator(TTranslator* translator)
{
    return m_engine.objects().Register(translator, &translatorClass());
}

// Unlike Node, this goes through Require, which fails the call on a bad handle; the export builtin
// relies on that when it dereferences the result.
TTranslator* CodeObjects::Translator(const QString& handle) const
{
    return static_cast<TTranslator*>(m_engine.objects().Require(handle, kTranslatorClass));
}

void CodeObjects::AddChild(qint64 parent, qint64 child)
{
    TCodeObject* p = Node(parent);
    TCodeObject* c = Node(child);
    if (!p || !c)
        return;
    c->parent = parent;
    // The index is the size before the push, so the third child gets 2.
    c->index = static_cast<qint32>(p->children.size());
    p->children.push_back(child);
}

// Names and values are parallel lists and must grow together. A repeated name is kept as a further
// entry, not overwritten.
void CodeObjects::AddVariable(qint64 node, const QString& name, const QString& value)
{
    if (TCodeObject* n = Node(node)) {
        n->valueNames.append(name);
        n->values.append(value);
    }
}

namespace {

// Restores the rule that a child's index equals its position in the parent's list; handles that no
// longer resolve are skipped but still take up a position.
void renumber(CodeObjects& store, TCodeObject& parent)
{
    for (std::size_t i = 0; i < parent.children.size(); ++i)
        if (TCodeObject* c = store.Node(parent.children[i]))
            c->index = static_cast<qint32>(i);
}

void detach(CodeObjects& store, qint64 handle, TCodeObject& node)
{
    if (TCodeObject* p = store.Node(node.parent)) {
        std::erase(p->children, handle);
        renumber(store, *p);
    }
    node.parent = 0;
}

}  // namespace

void CodeObjects::freeTree(qint64 handle)
{
    TCodeObject* n = Node(handle);
    if (!n)
        return;
    // Copied first, because the erase below destroys the node together with its list.
    const std::vector<qint64> children = n->children;
    // Unregistering before the recursion also ends a walk that would come back to this node. The
    // lock is released before recursing because std::mutex cannot be locked twice by one thread.
    m_engine.objects().Unregister(n);
    {
        std::lock_guard lock(m_lock);
        m_nodes.erase(n);
    }
    // Children shared with a full copy, or freed already, are simply not found again.
    for (qint64 c : children)
        freeTree(c);
}

void CodeObjects::Delete(qint64 handle)
{
    TCodeObject* n = Node(handle);
    if (!n)
        return;
    // Detaching first takes the handle out of the parent's list and closes the gap in the
    // siblings' indexes; freeTree itself never touches the parent.
    detach(*this, handle, *n);
    freeTree(handle);
}

// Places a node directly after the anchor, under the anchor's parent. With children A, B, C,
// moving A behind C first leaves B, C and then gives B, C, A, renumbered 0, 1, 2.
void CodeObjects::Move(qint64 anchor, qint64 handle)
{
    TCodeObject* n = Node(handle);
    TCodeObject* a = Node(anchor);
    if (!n || !a)
        return;
    detach(*this, handle, *n);
    TCodeObject* p = Node(a->parent);
    if (!p)
        return;  // an anchor without parent: the node is inserted nowhere
    // Searched only after the detach, since removing the node may have shifted the anchor. An
    // anchor can name a parent that does not list it, as a full copy does; the node then goes to
    // the end.
    const auto at = std::find(p->children.begin(), p->children.end(), anchor);
    p->children.insert(at == p->children.end() ? at : at + 1, handle);
    n->parent = a->parent;
    renumber(*this, *p);
}

// A full copy is shallow: it lists the same child handles, whose parent remains the source, and it
// takes over the source's parent without being added to that parent's children. Any other mode, or
// a source that does not resolve, creates an empty node of type name.
qint64 CodeObjects::CreateCopy(qint64 source, const QString& mode, const QString& name)
{
    TCodeObject* s = Node(source);
    if (mode == u"full" && s) {
        const qint64 h = Create(s->typeName);
        TCodeObject* n = Node(h);
        n->valueNames = s->valueNames;
        n->values = s->values;
        n->parent = s->parent;
        n->index = s->index;
        n->children = s->children;
        n->selection = s->selection;
        n->sourceLine = s->sourceLine;
        n->word1 = s->word1;
        n->word2 = s->word2;
        return h;
    }
    return Create(name);
}

// The position is zero-based. Out of range, or an entry whose node is gone, gives 0.
qint64 CodeObjects::Child(qint64 node, qint64 i) const
{
    const TCodeObject* n = Node(node);
    if (!n || i < 0 || i >= static_cast<qint64>(n->selection.size()))
        return 0;
    return Node(n->selection[static_cast<std::size_t>(i)]) ? n->selection[static_cast<std::size_t>(i)] : 0;
}

// Appends matches in depth-first order and does not look below a match, so nested nodes of the
// same type are not reported. The start node itself can match.
void CodeObjects::selectPlain(TCodeObject& target, qint64 start, const QString& type)
{
    TCodeObject* n = Node(start);
    if (!n)
        return;
    if (n->typeName == type) {
        target.selection.push_back(start);
        return;
    }
    for (qint64 c : std::vector<qint64>(n->children)) {
        const TCodeObject* child = Node(c);
        if (!child)
            continue;
        // A child of the target's own type ends the scan of this level, including later siblings.
        // For a target of type T with children B, T, B, selecting B finds only the first.
        if (child->typeName == target.typeName)
            break;
        selectPlain(target, c, type);
    }
}

// The node itself counts, not just its descendants.
bool CodeObjects::hasTypeBelow(qint64 handle, const QString& type) const
{
    const TCodeObject* n = Node(handle);
    if (!n)
        return false;
    if (n->typeName == type)
        return true;
    for (qint64 c : n->children)
        if (hasTypeBelow(c, type))
            return true;
    return false;
}

// The ancestors of a node of parts[ownPart], read upward, are parts[ownPart - 1] .. parts[0].
bool CodeObjects::ancestorsMatch(qint64 handle, const QStringList& parts, int ownPart) const
{
    // For parts A, B, C and ownPart 2, the parent must be B and the grandparent A; nodes above
    // that are not checked. With ownPart 0 there is nothing to compare and the answer is true.
    const TCodeObject* n = Node(handle);
    for (int k = ownPart - 1; k >= 0; --k) {
        n = n ? Node(n->parent) : nullptr;
        if (!n || n->typeName != parts[k])
            return false;
    }
    return true;
}

qint64 CodeObjects::ancestorAt(qint64 handle, int levels) const
{
    for (int k = 0; k < levels; ++k) {
        const TCodeObject* n = Node(handle);
        if (!n)
            return 0;
        handle = n->parent;
    }
    return handle;
}

// Returns the size of the selection, emptied entries included. The empty mode and
// with_child_object append to what is already selected, so InitCObjCount must come first for a
// fresh result; the other three modes clear it themselves.
int CodeObjects::Select(qint64 targetHandle, const QString& type, const QString& mode, const QString& path,
                        const QString& value)
{
    TCodeObject* target = Node(targetHandle);
    if (!target)
        return 0;
    auto& sel = target->selection;
    const QStringList parts = pathParts(path);
    if (mode.isEmpty()) {
        selectPlain(*target, targetHandle, type);
    } else if (mode == u"with_child_object") {
        // Here path is one whole type name, not split. The walk does not descend into a match, but
        // unlike selectPlain it does not stop at nodes of the target's type.
        std::function<void(qint64)> walk = [&](qint64 h) {
            const TCodeObject* n = Node(h);
            if (!n)
                return;
            if (n->typeName == type && hasTypeBelow(h, path)) {
                sel.push_back(h);
                return;
            }
            for (qint64 c : std::vector<qint64>(n->children))
                walk(c);
        };
        walk(targetHandle);
    } else if (mode == u"object_seir") {
        sel.clear();
        const int own = static_cast<int>(parts.size()) - 1;
        selectPlain(*target, targetHandle, parts.value(own));
        // Mismatches become 0 instead of being removed, so positions and the returned count stay
        // as selected.
        for (qint64& e : sel)
            if (!ancestorsMatch(e, parts, own))
                e = 0;
    } else if (mode == u"field_value" || mode == u"no_field_exists") {
        sel.clear();
        // The last part is the field and the one before it the type that holds it. For A.B.f, own
        // is 1: B nodes are searched for f, and the result is the A node one level up.
        const int own = static_cast<int>(parts.size()) - 2;
        if (own < 0)
            return static_cast<int>(sel.size());
        const QString field = parts.last();
        selectPlain(*target, targetHandle, parts[own]);
        if (mode == u"field_value") {
            for (qint64 e : sel) {
                const TCodeObject* n = Node(e);
                if (!n)
                    continue;
                bool has = false;
                for (int k = 0; k < n->valueNames.size(); ++k)
                    if (n->valueNames[k] == field && n->values[k] == value)
                        has = true;
                if (has && ancestorsMatch(e, parts, own)) {
                    sel.assign(1, ancestorAt(e, own));
                    // The assign replaces the list being iterated, so the loop must end here.
                    break;
                }
            }
        } else {
            int last = -1;
            for (std::size_t i = 0; i < sel.size(); ++i) {
                const TCodeObject* n = Node(sel[i]);
                if (!n || n->valueNames.contains(field) || !ancestorsMatch(sel[i], parts, own)) {
                    sel[i] = 0;
                    continue;
                }
                sel[i] = ancestorAt(sel[i], own);
                last = static_cast<int>(i);
            }
            // Drops the zeros after the last hit; those between hits stay, so callers must expect
            // 0 from Child.
            if (last >= 0)
                sel.resize(static_cast<std::size_t>(last) + 1);
        }
    }
    return static_cast<int>(sel.size());
}

// Reads the field named by the last part from nodes of the type before it. For A.B.f it returns
// the first f on a B whose parent is A. The node's previous selection is lost.
QString CodeObjects::Value(qint64 handle, const QString& path)
{
    TCodeObject* n = Node(handle);
    if (!n)
        return {};
    const QStringList parts = pathParts(path);
    if (parts.size() < 2)
        return {};
    const QString field = parts.last();
    const int own = static_cast<int>(parts.size()) - 2;
    n->selection.clear();
    selectPlain(*n, handle, parts[own]);
    QString result;
    for (qint64 e : std::vector<qint64>(n->selection)) {
        const TCodeObject* s = Node(e);
        if (!s)
            continue;
        for (int k = 0; k < s->valueNames.size(); ++k) {
            if (s->valueNames[k] != field)
                continue;
            result = s->values[k];
            if (ancestorsMatch(e, parts, own)) {
                n->selection.clear();
                return result;
            }
        }
    }
    return result;
}

}  // namespace zentra

namespace zentra {

// Argument 0 is used only by the export command, as the translator; node handles start at argument
// 1.
void RegisterCodeObjectBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // A handle argument that names a node must name a live one, as for object variables:
    // a freed or made-up handle fails the call instead of answering as an empty node.
    const auto node = [](auto& call, int i) {
        call.engine.objects().Require(call.args.at(i), kNodeClass);
        return StrToInt64Safe(call.args.at(i), 0);
    };
    auto& c = engine.commands();
    c.add(QStringLiteral("AddChildCObj"), Takes(Handle, Handle, Handle),
          [node](CommandCall& call) { call.engine.codeObjects().AddChild(node(call, 1), node(call, 2)); });
    c.add(QStringLiteral("AddVariableCObj"), Takes(Handle, Handle, Text, Text), [node](CommandCall& call) {
        call.engine.codeObjects().AddVariable(node(call, 1), call.args.at(2), call.args.at(3));
    });
    c.add(QStringLiteral("DeleteCObjObject"), Takes(Handle, Handle),
          [node](CommandCall& call) { call.engine.codeObjects().Delete(node(call, 1)); });
    c.add(QStringLiteral("MoveCObjObject"), Takes(Handle, Handle, Handle),
          [node](CommandCall& call) { call.engine.codeObjects().Move(node(call, 1), node(call, 2)); });
    // The result needs no null test, because the helper has already required a live node.
    c.add(QStringLiteral("InitCObjCount"), Takes(Handle, Handle),
          [node](CommandCall& call) { call.engine.codeObjects().Node(node(call, 1))->selection.clear(); });
    c.add(QStringLiteral("ExportCObjChilds"), Takes(Handle, Handle), [node](CommandCall& call) {
        CodeObjects& store = call.engine.codeObjects();
        TTranslator& translator = *store.Translator(call.args.at(0));
        store.Export(translator, node(call, 1));
    });
    auto& f = engine.functions();
    f.add(QStringLiteral("CreateCObjObject"), Takes(Handle, Handle, Text, Text).Returns(Handle),
          [node](FunctionCall& call) {
              // The source is "0" (none) for a new node of the named type.
              const bool noSource = StrToInt64Safe(call.args.at(1), 0) == 0 && call.args.at(2) != u"full";
              // With mode full, a source of 0 is still passed to the check and fails the call,
              // since there is nothing to copy.
              const qint64 source = noSource ? 0 : node(call, 1);
              call.result =
                  QString::number(call.engine.codeObjects().CreateCopy(source, call.args.at(2), call.args.at(3)));
          });
    f.add(QStringLiteral("SelectCObjChilds"), Takes(Handle, Handle, Text, Text, Text, Text).Returns(Whole),
          [node](FunctionCall& call) {
              call.result = QString::number(call.engine.codeObjects().Select(
                  node(call, 1), call.args.at(2), call.args.at(3), call.args.at(4), call.args.at(5)));
              call.typeCode = 6;
          });
    f.add(QStringLiteral("GetCObjChild"), Takes(Handle, Handle, Whole).Returns(Handle), [node](FunctionCall& call) {
        call.result =
            QString::number(call.engine.codeObjects().Child(node(call, 1), StrToInt64Safe(call.args.at(2), 0)));
    });
    f.add(QStringLiteral("GetCObjValue"), Takes(Handle, Handle, Text).Returns(Text), [node](FunctionCall& call) {
        call.result = call.engine.codeObjects().Value(node(call, 1), call.args.at(2));
    });
}

}  // namespace zentra
