/*
 * Reads and writes object members as text. A call from the script resolves its start object, then
 * walks the dotted path one segment at a time, trying a published property first and the class's
 * further members second. Each read also yields the object the member holds, and the walk goes on
 * from there once the registry has given its class. Failures inside a getter or setter end here as
 * a placeholder text or a trace line, while a path that runs out of objects throws to the caller.
 */
#include "script/property_bridge.h"

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "script/colour_names.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// Counts the segments after the prefix; a longer path is cut there without an error.
constexpr int kMaxPathMembers = 20;

}  // namespace

void PropertyBridge::traceFailure(const QString& line)
{
    if (m_engine.host().ShowErrorHistory())
        m_engine.host().WriteTrace(line);
}

QString PropertyBridge::GetPropText(void* object, const ScriptProperty& p, void*& next)
{
    // Cleared before the getter runs, so one that throws leaves no stale object for the path walk
    // to follow.
    next = nullptr;
    try {
        if (!p.get)
            return QStringLiteral("[Access denied]");
        const PropValue v = p.get(object);
        switch (p.kind) {
        case PropKind::Integer: return QString::number(v.i);
        case PropKind::Color: return ColorToString(v.i);
        case PropKind::Cursor: return CursorToString(v.i);
        case PropKind::Char: return QString::number(v.i);
        case PropKind::Enum:
            // An ordinal without a name is shown as its number instead of failing.
            return v.i >= 0 && v.i < p.elementNames.size() ? p.elementNames[static_cast<int>(v.i)]
                                                           : QString::number(v.i);
        case PropKind::Float: return FloatToStr(v.f, AppFormatSettings());
        case PropKind::String: return v.s;
        // Bit k stands for elementNames[k]: with the names A, B, C the value 5 has bits 0 and 2
        // set and gives [A,C].
        case PropKind::Set: {
            QStringList names;
            for (int bit = 0; bit < 32 && bit < p.elementNames.size(); ++bit)
                if (v.i & (qint64(1) << bit))
                    names.append(p.elementNames[bit]);
            return u'[' + names.join(u',') + u']';
        }
        // The text is the registry's handle, which SetPropText takes back for a class-type
        // property; the pointer itself goes out through next.
        case PropKind::Class: next = v.object; return QString::number(m_registry.HandleOf(v.object));
        case PropKind::Method: return v.object ? QStringLiteral("[Unknown]") : QString();
        case PropKind::Other: return QStringLiteral("[Unknown]");
        }
    } catch (const std::exception&) {
    }
    return QStringLiteral("[Access denied]");
}

void PropertyBridge::SetPropText(void* object, const ScriptProperty& p, const QString& name, const QString& text)
{
    // The throws in this block are meant for the catch at its end: the caller gets no error, and
    // the property's setter is not reached.
    try {
        if (!p.set)
            throw EScriptError(QStringLiteral("Property %1 is read-only").arg(p.name));
        PropValue v;
        switch (p.kind) {
        case PropKind::Integer: v.i = StrToInt64Strict(text); break;
        case PropKind::Color:
            if (!StringToColor(text, v.i))
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            break;
        case PropKind::Cursor:
            if (!StringToCursor(text, v.i))
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            break;
        case PropKind::Char:
            if (text.isEmpty())
                throw ERangeError();
            v.i = text.at(0).unicode();
            break;
        case PropKind::Enum: {
            // No ordinal is negative, so -1 still standing after the loop means that no name
            // matched.
            v.i = -1;
            for (int k = 0; k < p.elementNames.size(); ++k)
                if (p.elementNames[k].compare(text, Qt::CaseInsensitive) == 0)
                    v.i = k;
            if (v.i < 0)
                throw EConvertError(QStringLiteral("Invalid property value %1").arg(text));
            break;
        }
        case PropKind::Float: v.f = StrToFloat(text, AppFormatSettings()); break;
        case PropKind::String: v.s = text; break;
        case PropKind::Set: {
            // The opening bracket may be missing, but without a closing one the list counts as
            // empty. The cut to 10000 characters comes first, so a closing bracket beyond it is
            // not seen.
            const qsizetype open = text.indexOf(u'[');
            QString inner = (open >= 0 ? text.mid(open + 1) : text).left(10000);
            const qsizetype close = inner.indexOf(u']');
            inner = close >= 0 ? inner.left(close) : QString();
            int count = 0;
            for (QString item : inner.split(u',')) {
                // Spaces go before the comparison, so "[A, C]" with the names A, B, C sets bits 0
                // and 2. An empty item ends the list: "[A,,C]" sets only A.
                item.remove(u' ');
                if (item.isEmpty() || ++count > 1001)
                    break;
                int ordinal = -1;
                for (int k = 0; k < p.elementNames.size(); ++k)
                    if (p.elementNames[k].compare(item, Qt::CaseInsensitive) == 0)
                        ordinal = k;
                if (ordinal < 0 || ordinal > 255)
                    throw EConvertError(QStringLiteral("Invalid property element: %1").arg(item));
                if (ordinal < 32)
                    v.i |= qint64(1) << ordinal;
            }
            break;
        }
        case PropKind::Class: {
            // Text that reads as zero skips the lookup and sets no held object. A handle the
            // registry does not know is reported to the user, and the property keeps its value.
            if (StrToInt64Safe(text, 0) != 0) {
                const ScriptClass* cls = nullptr;
                void* held = nullptr;
                if (!m_registry.Lookup(text, held, cls)) {
                    m_engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                                    name + QStringLiteral(" is not assigned"));
                    return;
                }
                v.object = held;
            }
            break;
        }
        case PropKind::Method:
        // Properties of these kinds cannot be set from text; the attempt is dropped without a
        // trace.
        case PropKind::Other: return;
        }
        p.set(object, v);
    } catch (const std::exception& e) {
        traceFailure(ExceptionMessage(e) + u'(' + name + u'=' + text + u')');
    }
}

QString PropertyBridge::GetPropTextByName(void* object, const ScriptClass& cls, const QString& name)
{
    const ScriptProperty* p = cls.findProperty(name);
    // An unknown name gives the same text as a failed read, so a caller cannot tell the two apart.
    if (!p)
        return QStringLiteral("[Access denied]");
    void* next = nullptr;
    return GetPropText(object, *p, next);
}

void PropertyBridge::SetPropTextByName(void* object, const ScriptClass& cls, const QString& name, const QString& text)
{
    if (const ScriptProperty* p = cls.findProperty(name))
        SetPropText(object, *p, name, text);
    else
        traceFailure(QStringLiteral("Unknown property %1(%1=%2)").arg(name, text));
}

QString PropertyBridge::GetUnpublishedMember(void* object, const ScriptClass* cls, const QString& member,
                                             const Arguments& args, void*& next)
{
    next = nullptr;
    // A class without any further members answers with a bracketed notice, whereas one that has
    // some but not this one, or cannot read it, answers with an empty text.
    if (!cls || cls->members.empty())
        return QStringLiteral("[unpublished get (%1)]").arg(member);
    const ScriptMember* m = cls->findMember(member);
    if (!m || !m->get)
        return {};
    try {
        return m->get(object, args, next);
    } catch (const std::exception&) {
        // The getter may have filled next before it threw; clearing it keeps the path walk from
        // going on with that object.
        next = nullptr;
        return {};
    }
}

void PropertyBridge::SetUnpublishedMember(void* object, const ScriptClass* cls, const QString& member,
                                          const QString& value, const Arguments& args)
{
    if (!cls || cls->members.empty()) {
        traceFailure(QStringLiteral("[unpublished set (%1=%2)]").arg(member, value));
        return;
    }
    const ScriptMember* m = cls->findMember(member);
    // Unlike a read-only published property, which is traced, a member that is unknown or has no
    // setter is passed over silently.
    if (!m || !m->set)
        return;
    try {
        m->set(object, value, args);
    } catch (const std::exception& e) {
        traceFailure(ExceptionMessage(e) + u'(' + member + u'=' + value + u')');
    }
}

namespace {

// Where a path walk stands. The class may be null beside a valid object; the member is then looked
// up as an unpublished one, which handles a null class.
struct Step {
    void* object;
    const ScriptClass* cls;
};

}  // namespace

QString PropertyBridge::GetObjectPathText(void* start, const ScriptClass* cls, const QString& path,
                                          const Arguments& args)
{
    const QStringList segments = path.split(u'.');
    QString text;
    Step cur{start, cls};
    // Segment 0 is the prefix that start already stands for. For "a.b.c", b is read from start and
    // c from the object b holds; the text of the last segment read is the result.
    for (int i = 1; i < segments.size() && i <= kMaxPathMembers; ++i) {
        const QString& segment = segments[i];
        if (segment.isEmpty())
            break;
        // Checked only when a further segment follows, so the last member may be a plain value. If
        // b in "a.b.c" holds no object, the message names "a.b".
        if (!cur.object)
            throw EScriptError(QStringLiteral("Access violation: %1 has no object").arg(segments.mid(0, i).join(u'.')));
        void* next = nullptr;
        const ScriptProperty* p = cur.cls ? cur.cls->findProperty(segment) : nullptr;
        text = p ? GetPropText(cur.object, *p, next) : GetUnpublishedMember(cur.object, cur.cls, segment, args, next);
        const ScriptClass* nextClass = nullptr;
        void* found = nullptr;
        // The member gives only a pointer; the trip through its handle finds the class, and an
        // object the registry does not know ends the walk.
        if (next && m_registry.Lookup(QString::number(m_registry.HandleOf(next)), found, nextClass))
            cur = {next, nextClass};
        else
            cur = {nullptr, nullptr};
    }
    return text;
}

void PropertyBridge::SetObjectPathText(void* start, const ScriptClass* cls, const QString& path, const QString& value,
                                       const Arguments& args)
{
    const QStringList segments = path.split(u'.');
    Step cur{start, cls};
    Step holder = cur;
    QString last;
    for (int i = 1; i < segments.size() && i <= kMaxPathMembers; ++i) {
        const QString& segment = segments[i];
        if (segment.isEmpty())
            break;
        if (!cur.object)
            throw EScriptError(QStringLiteral("Access violation: %1 has no object").arg(segments.mid(0, i).join(u'.')));
        // Holder is the object the current segment belongs to, so after the loop holder and last
        // name the member to set.
        holder = cur;
        last = segment;
        void* next = nullptr;
        const ScriptProperty* p = cur.cls ? cur.cls->findProperty(segment) : nullptr;
        // Read only for the object it holds. The last segment is read too, so its getter runs
        // before its setter.
        if (p)
            GetPropText(cur.object, *p, next);
        else
            GetUnpublishedMember(cur.object, cur.cls, segment, args, next);
        const ScriptClass* nextClass = nullptr;
        void* found = nullptr;
        if (next && m_registry.Lookup(QString::number(m_registry.HandleOf(next)), found, nextClass))
            cur = {next, nextClass};
    }
    // A path with nothing after the prefix, such as "a" or "a.", sets nothing.
    if (last.isEmpty() || !holder.object)
        return;
    if (const ScriptProperty* p = holder.cls ? holder.cls->findProperty(last) : nullptr)
        SetPropText(holder.object, *p, path, value);
    else
        SetUnpublishedMember(holder.object, holder.cls, last, value, args);
}

void PropertyBridge::startObject(const QString& object, void*& start, const ScriptClass*& cls)
{
    // The exact name "_app" is taken before any registry lookup, so an object variable of that
    // name cannot be reached here.
    if (object == u"_app") {
        start = m_registry.application();
        cls = m_registry.applicationClass();
        if (!start)
            throw EScriptError(QStringLiteral("No application object is registered"));
        return;
    }
    start = m_registry.Require(object, QString(), &cls);
}

QString PropertyBridge::GetMember(const QString& object, const QString& path, const Arguments& args)
{
    void* start = nullptr;
    const ScriptClass* cls = nullptr;
    startObject(object, start, cls);
    return GetObjectPathText(start, cls, path, args);
}

void PropertyBridge::SetMember(const QString& object, const QString& path, const QString& value, const Arguments& args)
{
    void* start = nullptr;
    const ScriptClass* cls = nullptr;
    startObject(object, start, cls);
    SetObjectPathText(start, cls, path, value, args);
}

QStringList PropertyBridge::GetClassMemberList(const QString& className, int& count) const
{
    QStringList list;
    count = 0;
    const ScriptClass* cls = m_registry.FindClass(className);
    if (!cls)
        return list;
    // Each parent goes in at the front, so inherited properties are listed before the class's own:
    // for C derived from B derived from A the order is A, B, C.
    std::vector<const ScriptClass*> chain;
    for (const ScriptClass* c = cls; c; c = c->parent)
        chain.insert(chain.begin(), c);
    for (const ScriptClass* c : chain)
        for (const ScriptProperty& p : c->properties)
            list.append(p.kind == PropKind::Method ? p.name + p.signature
                                                   : p.name + QStringLiteral(" : ") + p.typeName);
    // Only the class's own further members are listed, not its parents'. They come last, so the
    // properties are the first list.size() - count entries.
    for (const ScriptMember& m : cls->members) {
        list.append(m.memberText);
        ++count;
    }
    return list;
}

}  // namespace zentra
