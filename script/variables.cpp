// Script variables of a procedure: by name, by index, arrays, object members, parameters.

#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"

namespace zentra {

// Goes through text(k) instead of copying m_texts, because a value stored as a whole number may
// not have its text written yet.
QStringList VarValues::texts() const
{
    QStringList list;
    list.reserve(size());
    for (std::size_t k = 0; k < m_texts.size(); ++k)
        list.append(text(k));
    return list;
}

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Elements beyond this index are a range fault: a script index must not be able to make
// the process allocate without bound.
constexpr int kMaxElement = 1'000'000;

// Kept out of line so that growTo stays a single comparison when the element already exists.
// Element 1,000,000 is still allowed; 1,000,001 throws before anything is appended. Callers refuse
// negative elements first.
[[gnu::noinline]] void growSlowly(TVar& v, int element)
{
    if (element > kMaxElement)
        throw ERangeError();
    while (v.Values.size() <= element) {
        v.Values.append(QString());
        v.Statuses.append(QString());
    }
}

inline void growTo(TVar& v, int element)
{
    if (element >= v.Values.size())
        growSlowly(v, element);
}

// Marking twice gives the same result as marking once: an empty status becomes "*", "A" becomes
// "*A", and "*A" stays as it is.
QString markChanged(const QString& status)
{
    if (status.isEmpty())
        return QStringLiteral("*");
    if (status.startsWith(u'*'))
        return status;
    return u'*' + status;
}

// A zero closes the list and its position becomes Rank: {5, 3, 0} sets Dims[0] to 5, Dims[1] to 3
// and Rank to 2. Without a zero Rank keeps its old value.
void setDims(TVar& v, const std::vector<qint32>& sizes)
{
    for (std::size_t i = 0; i < sizes.size() && i < 10; ++i) {
        if (sizes[i] == 0) {
            v.Rank = static_cast<qint32>(i);
            return;
        }
        v.Dims[i] = sizes[i];
    }
}

}  // namespace

// Searches this frame alone and never follows SharedScope, so the caller must choose the frame.
// Small frames are scanned in order; once addVar has started the name index, the hash answers.
// Both find the first variable of a name, and -1 means there is none.
int TProcedure::ownVarIndex(const QString& name) const
{
    if (m_varByName.isEmpty()) {
        for (std::size_t i = 0; i < m_vars.size(); ++i)
            if (sameName(m_vars[i]->Name, name))
                return static_cast<int>(i);
        return -1;
    }
    return m_varByName.value(name.toCaseFolded(), -1);
}

// Takes ownership and does not check whether the name exists already. The returned reference
// survives later additions, since the vector moves only the unique_ptrs while the TVar stays in
// place; the cells kept by findPlainCell and findCallCell rely on that.
TVar& TProcedure::addVar(std::unique_ptr<TVar> var)
{
    // The name index exists exactly from the size it starts at (ClearVars empties both).
    Q_ASSERT(m_varByName.isEmpty() == (m_vars.size() < kVarIndexFrom));
    m_vars.push_back(std::move(var));
    const std::size_t count = m_vars.size();
    if (count < kVarIndexFrom)
        return *m_vars.back();
    // The index starts when the frame reaches its size and is kept from then on; the first
    // variable of a name wins, as a search in a row finds it.
    for (std::size_t i = m_varByName.isEmpty() ? 0 : count - 1; i < count; ++i) {
        const QString key = m_vars[i]->Name.toCaseFolded();
        if (!m_varByName.contains(key))
            m_varByName.insert(key, static_cast<qint32>(i));
    }
    return *m_vars.back();
}

// Gives a direct pointer to a variable and keeps it in m_cells under the same index. Null means
// the shortcut does not apply: writes to a variable store must mark the change, and a member's
// value may live behind the bridge.
TVar* TProcedure::findPlainCell(qint32 index)
{
    // The same tests as StoredVarForWrite, made once for the variable; the element's tests
    // are the user's, at each use.
    if (m_isVarStore)
        return nullptr;
    TProcedure& scope = cellScope();
    if (&scope != this && scope.m_isVarStore)
        return nullptr;
    if (index < 0 || index >= scope.VarCount())
        return nullptr;
    TVar* var = scope.m_vars[static_cast<std::size_t>(index)].get();
    if (var->IsMember)
        return nullptr;
    if (m_cells.size() < scope.m_vars.size())
        m_cells.resize(scope.m_vars.size(), nullptr);
    m_cells[static_cast<std::size_t>(index)] = var;
    return var;
}

TVar* TProcedure::FindVar(const QString& name)
{
    if (SharedScope())
        return m_owner->FindVar(name);
    const int i = ownVarIndex(name);
    return i < 0 ? nullptr : m_vars[static_cast<std::size_t>(i)].get();
}

// FindVar may climb to the owner but addVar adds to this frame, so SetVar and SetVarEx hand over
// to the owner before they call this. An added variable has no values yet and must be grown before
// element 0 is written.
TVar& TProcedure::FindOrAddVar(const QString& name)
{
    if (TVar* v = FindVar(name))
        return *v;
    auto added = std::make_unique<TVar>();
    added->Name = name;
    return addVar(std::move(added));
}

TVar* TProcedure::FindVarDeep(const QString& name)
{
    if (SharedScope())
        return m_owner->FindVarDeep(name);
    if (TVar* v = FindVar(name))
        return v;
    for (auto& sub : m_subProcedures)
        if (const int i = sub->ownVarIndex(name); i >= 0)
            return sub->m_vars[static_cast<std::size_t>(i)].get();
    return nullptr;
}

// Leaves value and typeCode untouched when it returns false. A variable that lacks the element
// does not end the search: if x has one value here and three in a nested procedure, element 2
// comes from the nested one.
bool TProcedure::GetVar(const QString& name, QString& value, int& typeCode, int element)
{
    if (SharedScope())
        return m_owner->GetVar(name, value, typeCode, element);
    if (element < 0)
        return false;
    // The first variable of the name in this frame, then in each nested procedure's, that
    // has the element.
    const auto read = [&](const TProcedure& frame) {
        const int i = frame.ownVarIndex(name);
        if (i < 0)
            return false;
        const TVar& v = *frame.m_vars[static_cast<std::size_t>(i)];
        if (element >= v.Values.size())
            return false;
        value = v.Values[element];
        typeCode = v.TypeCode;
        return true;
    };
    if (read(*this))
        return true;
    for (auto& sub : m_subProcedures)
        if (read(*sub))
            return true;
    return false;
}

bool TProcedure::GetVarEx(const QString& name, QString& value, int& typeCode, int element, QString& status)
{
    if (SharedScope())
        return m_owner->GetVarEx(name, value, typeCode, element, status);
    if (!GetVar(name, value, typeCode, element))
        return false;
    TVar* v = FindVarDeep(name);
    // Statuses can be shorter than Values, as SetArrayElement appends values alone; a missing
    // status reads as empty.
    status = v && element < v->Statuses.size() ? v->Statuses[element] : QString();
    return true;
}

void TProcedure::SetVar(const QString& name, const QString& value, int typeCode, int element)
{
    if (element < 0)
        throw ERangeError();
    // This test comes before the shared scope test so that a store adds its change mark even when
    // the owner holds the variable. SetVarEx then writes the marked status as given.
    if (m_isVarStore) {
        QString old, status;
        int tc = typeCode;
        // An element that already exists keeps its variable's type code; the passed one counts
        // only for a new element.
        if (GetVarEx(name, old, tc, element, status))
            typeCode = tc;
        SetVarEx(name, value, typeCode, element, markChanged(status));
        return;
    }
    if (SharedScope()) {
        m_owner->SetVar(name, value, typeCode, element);
        return;
    }
    TVar* v = &FindOrAddVar(name);
    growTo(*v, element);
    v->Values.set(element, value);
    // The type code belongs to the variable, not the element: writing element 3 changes the type
    // reported for element 0 too.
    v->TypeCode = static_cast<std::uint8_t>(typeCode);
}

void TProcedure::SetVarEx(const QString& name, const QString& value, int typeCode, int element, const QString& status)
{
    if (SharedScope()) {
        m_owner->SetVarEx(name, value, typeCode, element, status);
        return;
    }
    if (element < 0)
        throw ERangeError();
    TVar* v = &FindOrAddVar(name);
    growTo(*v, element);
    v->Values.set(element, value);
    // growTo adds statuses only when it adds values, so a short list must be filled up before it
    // is indexed.
    while (v->Statuses.size() <= element)
        v->Statuses.append(QString());
    v->Statuses[element] = status;
    v->TypeCode = static_cast<std::uint8_t>(typeCode);
}

bool TProcedure::GetVarByIndex(int index, QString& value, int& typeCode, int element)
{
    if (SharedScope())
        return m_owner->GetVarByIndex(index, value, typeCode, element);
    value.clear();
    if (index < 0 || index >= VarCount() || element < 0)
        return false;
    TVar& v = *m_vars[static_cast<std::size_t>(index)];
    if (element >= v.Values.size())
        return false;
    // A member binds late: "a.b" is read as plain stored text until the variable "a" has a class
    // name; then Bound is set and the lookup is not repeated. Only the part before the first dot
    // is asked about, so "a.b.c" also depends on "a".
    if (v.IsMember && !v.Bound) {
        QString className;
        GetVarClass(v.Name.section(u'.', 0, 0), className);
        if (!className.isEmpty())
            v.Bound = true;
    }
    if (v.Bound) {
        value = GetMemberValue(v.Name, Arguments());
        return true;
    }
    value = v.Values[element];
    typeCode = v.TypeCode;
    return true;
}

bool TProcedure::GetVarExByIndex(int index, QString& value, int element, QString& status)
{
    if (SharedScope())
        return m_owner->GetVarExByIndex(index, value, element, status);
    if (index < 0 || index >= VarCount() || element < 0)
        return false;
    TVar& v = *m_vars[static_cast<std::size_t>(index)];
    if (element >= v.Values.size())
        return false;
    value = v.Values[element];
    status = element < v.Statuses.size() ? v.Statuses[element] : QString();
    return true;
}

void TProcedure::SetVarByIndex(int index, QString value, int typeCode, int element)
{
    SetVarByIndex(index, ScriptValue{std::move(value)}, typeCode, element);
}

void TProcedure::SetVarByIndex(int index, ScriptValue value, int typeCode, int element)
{
    if (element < 0)
        throw ERangeError();
    if (m_isVarStore) {
        QString old, status;
        // The result is not tested: for an element that does not exist yet, status stays empty and
        // markChanged makes it "*".
        GetVarExByIndex(index, old, element, status);
        SetVarExByIndex(index, value.text(), typeCode, element, markChanged(status));
        return;
    }
    if (SharedScope()) {
        m_owner->SetVarByIndex(index, std::move(value), typeCode, element);
        return;
    }
    if (index < 0 || index >= VarCount())
        return;
    TVar& v = *m_vars[static_cast<std::size_t>(index)];
    // Growing comes before the member branch because a bound member stores nothing here, yet
    // GetVarByIndex still refuses an element that Values does not have.
    growTo(v, element);
    if (v.IsMember && !v.Bound) {
        QString className;
        GetVarClass(v.Name.section(u'.', 0, 0), className);
        if (!className.isEmpty())
            v.Bound = true;
    }
    if (v.Bound) {
        SetMemberValue(v.Name, value.text(), Arguments());
        return;
    }
    v.Values.set(element, std::move(value));
    v.TypeCode = static_cast<std::uint8_t>(typeCode);
}

// A negative element is ignored here, where SetVarEx throws; one above kMaxElement still throws
// from growTo. The text goes to Values even for a member, without using the bridge.
void TProcedure::SetVarExByIndex(int index, const QString& value, int typeCode, int element, const QString& status)
{
    if (SharedScope()) {
        m_owner->SetVarExByIndex(index, value, typeCode, element, status);
        return;
    }
    if (index < 0 || index >= VarCount() || element < 0)
        return;
    TVar& v = *m_vars[static_cast<std::size_t>(index)];
    growTo(v, element);
    v.Values.set(element, value);
    while (v.Statuses.size() <= element)
        v.Statuses.append(QString());
    v.Statuses[element] = status;
    v.TypeCode = static_cast<std::uint8_t>(typeCode);
}

// Returns the index of an existing variable without touching its type or sizes, so a second
// declaration changes nothing. A new variable starts with one empty element, marked as changed if
// this is a store.
int TProcedure::DeclareVar(const QString& name, int typeCode, const std::vector<qint32>& dims)
{
    if (const int found = ownVarIndex(name); found >= 0)
        return found;
    auto v = std::make_unique<TVar>();
    v->Name = name;
    v->IsMember = name.contains(u'.');
    v->TypeCode = static_cast<std::uint8_t>(typeCode);
    v->Values.append(QString());
    v->Statuses.append(m_isVarStore ? QStringLiteral("*") : QString());
    setDims(*v, dims);
    addVar(std::move(v));
    return VarCount() - 1;
}

void TProcedure::SetArrayDims(const QString& name, const std::vector<qint32>& sizes)
{
    if (TVar* v = FindVar(name))
        setDims(*v, sizes);
    else
        DeclareVar(name, 1, sizes);
}

namespace {

// Two indexes fold into one element, the first running fastest and both counted from 1: with
// Dims[0] = 5, (1, 1) is element 1, (5, 1) is 5 and (2, 3) is 2 + 2 * 5 = 12. Any other Rank uses
// the first index alone. The sum is made in 64 bits so that large indexes reach the range check
// without overflowing.
int arrayElement(const TVar& v, const std::array<qint32, 10>& idx)
{
    const qint64 e = v.Rank == 2 ? qint64(idx[0]) + (qint64(idx[1]) - 1) * v.Dims[0] : idx[0];
    if (e < 0 || e > kMaxElement)
        throw ERangeError();
    return static_cast<int>(e);
}

}  // namespace

// Unlike SetVar this does not create a missing variable, and it leaves the type code and the
// statuses alone.
void TProcedure::SetArrayElement(const QString& name, const std::array<qint32, 10>& indexes, const QString& value)
{
    TVar* v = FindVar(name);
    if (!v)
        throw EScriptError(QStringLiteral("Variable %1 does not exist").arg(name));
    const int e = arrayElement(*v, indexes);
    while (v->Values.size() <= e)
        v->Values.append(QString());
    v->Values.set(e, value);
}

QString TProcedure::GetArrayElement(const QString& name, const std::array<qint32, 10>& indexes)
{
    TVar* v = FindVar(name);
    if (!v)
        throw EScriptError(QStringLiteral("Variable %1 does not exist").arg(name));
    const int e = arrayElement(*v, indexes);
    return e < v->Values.size() ? v->Values[e] : QString();
}

void TProcedure::SetVarClass(const QString& name, const QString& className)
{
    if (SharedScope()) {
        m_owner->SetVarClass(name, className);
        return;
    }
    if (TVar* v = FindVar(name))
        v->ClassName = className;
}

namespace {
bool IsAppPrefix(const QString& name)
{
    return name.compare(QLatin1String("_app"), Qt::CaseInsensitive) == 0;
}
}  // namespace

// className stays as it was when no variable is found, so the binding code passes in an empty
// string and tests it afterwards.
void TProcedure::GetVarClass(const QString& name, QString& className)
{
    // "_app" is no variable: it always names the application object.
    if (IsAppPrefix(name)) {
        className = QStringLiteral("TDAppl");
        return;
    }
    if (SharedScope()) {
        m_owner->GetVarClass(name, className);
        return;
    }
    if (TVar* v = FindVarDeep(name))
        className = v->ClassName;
}

// Takes element 0 of the variable before the dot as the object's handle and passes its number as
// text, along with the whole member path. Without a bridge the member reads as empty, and
// SetMemberValue drops the write.
QString TProcedure::GetMemberValue(const QString& member, const Arguments& args)
{
    if (IsAppPrefix(member.section(u'.', 0, 0))) {
        MemberBridge* bridge = m_engine.memberBridge();
        return bridge ? bridge->GetMember(QStringLiteral("_app"), member, args) : QString();
    }
    QString handle;
    int tc = 0;
    GetVar(member.section(u'.', 0, 0), handle, tc, 0);
    MemberBridge* bridge = m_engine.memberBridge();
    if (!bridge)
        return {};
    return bridge->GetMember(QString::number(StrToInt64Safe(handle, 0)), member, args);
}

void TProcedure::SetMemberValue(const QString& member, const QString& value, const Arguments& args)
{
    if (IsAppPrefix(member.section(u'.', 0, 0))) {
        if (MemberBridge* bridge = m_engine.memberBridge())
            bridge->SetMember(QStringLiteral("_app"), member, value, args);
        return;
    }
    QString handle;
    int tc = 0;
    GetVar(member.section(u'.', 0, 0), handle, tc, 0);
    if (MemberBridge* bridge = m_engine.memberBridge())
        bridge->SetMember(QString::number(StrToInt64Safe(handle, 0)), member, value, args);
}

// Gives the frame where a plain write ends, or null when a variable store lies on the way up. On
// null the write must go through SetVar, because writing to cells would skip the change marks.
TProcedure* TProcedure::plainWriteScope()
{
    // The frames SetVar passes through.
    TProcedure* frame = this;
    for (;;) {
        if (frame->m_isVarStore)
            return nullptr;
        if (!frame->SharedScope())
            return frame;
        frame = frame->m_owner;
    }
}

// Keeps for each call slot the index its name had last time, and checks it before use, since the
// frame may hold other variables by now. The tests run from cheap to costly: same shared text,
// same characters, same letters regardless of case. If all fail, ownVarIndex searches and its
// answer is kept, even -1.
int TProcedure::slotVarIndex(TProcedure& scope, int slot, const QString& name)
{
    qint32& kept = m_callSlots[static_cast<std::size_t>(slot)];
    if (kept >= 0 && kept < scope.VarCount()) {
        const QString& held = scope.m_vars[static_cast<std::size_t>(kept)]->Name;
        // The variable was named from the same text as a rule (its data is shared).
        if (held.constData() == name.constData() && held.size() == name.size())
            return kept;
        if (held.size() == name.size() && held == name) {
            // The same name: held takes the caller's text, so the next check is the one above.
            scope.m_vars[static_cast<std::size_t>(kept)]->Name = name;
            return kept;
        }
        if (held.size() == name.size() && sameName(held, name))
            return kept;
    }
    kept = scope.ownVarIndex(name);
    return kept;
}

// A failed search without add stores no cell, so a variable created later is still found.
TVar* TProcedure::findCallCell(CallCells& cells, TProcedure& scope, int slot, const QString& name, bool add)
{
    int i = slotVarIndex(scope, slot, name);
    if (i < 0) {
        if (!add)
            return nullptr;
        auto added = std::make_unique<TVar>();
        added->Name = name;
        scope.addVar(std::move(added));
        i = scope.VarCount() - 1;
        m_callSlots[static_cast<std::size_t>(slot)] = i;
    }
    TVar* cell = scope.m_vars[static_cast<std::size_t>(i)].get();
    cells.vars[static_cast<std::size_t>(slot)] = cell;
    return cell;
}

// pass writes the value of one place, counted from 1, into a variable that already has element 0.
// The scope must come from plainWriteScope, as nothing here marks changes.
template <typename Pass>
void TProcedure::writeParams(TProcedure& scope, int places, bool writeCancel, Pass pass)
{
    // A call writes the same few variables each time: they are found once and written
    // through their cells, as SetVar writes them; an argument passed as a whole number
    // is stored as one (its text written when read).
    static const QString empty;
    static const QString cancel = QStringLiteral("_CANCEL");
    static const QString zero = QStringLiteral("0");
    const auto& names = code().HeaderNames;
    syncCallCells(m_paramCells, scope);
    const auto cell = [&](int slot, const QString& name) -> TVar& {
        TVar& v = *callCell(m_paramCells, scope, slot, name, true);
        growTo(v, 0);
        v.TypeCode = 1;
        return v;
    };
    cell(0, names[0]).Values.setShared(0, empty);
    for (int i = 1; i <= places; ++i)
        pass(cell(i, names[static_cast<std::size_t>(i)]), i);
    if (writeCancel)
        cell(kCancelSlot, cancel).Values.setShared(0, zero);
}

// A negative n acts as 0, and one above kMaxArguments - 1 throws before any write. Otherwise a
// count over 20, such as 22, writes the first 20 parameters and then throws.
void TProcedure::SetParams(int n, const Arguments& args)
{
    if (n < 0)
        n = 0;
    if (n > Arguments::kMaxArguments - 1)
        throw ERangeError();
    // Place 0 names the procedure itself and is emptied; the parameters follow.
    const int places = std::min(n, 20);
    TProcedure* scope = plainWriteScope();
    if (!scope) {
        const auto& names = code().HeaderNames;
        SetVar(names[0], QString(), 1, 0);
        for (int i = 1; i <= places; ++i)
            SetVar(names[static_cast<std::size_t>(i)], args.at(i - 1), 1, 0);
        if (n > 20)
            throw ERangeError();
        SetVar(QStringLiteral("_CANCEL"), QStringLiteral("0"), 1, 0);
        return;
    }
    // Past the parameters a call may pass, those it may are written, "_CANCEL" is not.
    writeParams(*scope, places, n <= 20, [&](TVar& v, int i) {
        double number = 0;
        bool pending = false;
        // Arguments count from 0 and places from 1. A whole number whose text is still pending is
        // stored as the number alone, one with text keeps both, and anything else is stored as
        // text.
        if (!args.wholeNumber(i - 1, number, pending))
            v.Values.setShared(0, args.at(i - 1));
        else if (pending)
            v.Values.setWholeNumber(0, number);
        else
            v.Values.setSharedWholeText(0, args.at(i - 1), number);
    });
    if (n > 20)
        throw ERangeError();
}

bool TProcedure::RunForCall(int argCount, const Arguments& args, TZThread* session, ScriptValue& result,
                            TComp* callerLexer)
{
    SetParams(argCount, args);
    return runCalled(session, result, callerLexer);
}

// The caller must make sure that plainWriteScope is not null here and that argCount is within
// kMaxPassedValues. values[0] goes to place 1.
bool TProcedure::RunForPassedCall(int argCount, const PassedValue* values, TComp& callerLexer, ScriptValue& result)
{
    Q_ASSERT(argCount >= 0 && argCount <= kMaxPassedValues);
    writeParams(*plainWriteScope(), argCount, true, [values](TVar& v, int i) {
        const PassedValue& value = values[i - 1];
        if (value.kind == PassedValue::WholeNumber)
            v.Values.setWholeNumber(0, value.number);
        else if (value.kind == PassedValue::WholeText)
            v.Values.setSharedWholeText(0, *value.text, value.number);
        else
            v.Values.setShared(0, *value.text);
    });
    return runCalled(callerLexer.session, result, &callerLexer);
}

// Returns true for a function, with its value in result, and false for a procedure, which leaves
// result untouched. A function with no "result" variable gives an empty text and still returns
// true.
bool TProcedure::runCalled(TZThread* session, ScriptValue& result, TComp* callerLexer)
{
    if (callerLexer)
        ExecCalledLines(*callerLexer, session);
    else
        ExecLine(session);
    if (!code().IsFunction)
        return false;
    static const QString name = QStringLiteral("result");
    // GetVar's first place to look: the variable of the frame that holds this one's.
    TProcedure* scope = this;
    // Reading needs no change marks, so this climb does not stop at a store as plainWriteScope
    // does.
    while (scope->SharedScope())
        scope = scope->m_owner;
    syncCallCells(m_resultCell, *scope);
    if (const TVar* v = callCell(m_resultCell, *scope, kResultSlot, name, false); v && !v->Values.isEmpty()) {
        v->Values.get(0, result);
        return true;
    }
    QString value;
    int tc = 0;
    GetVar(name, value, tc, 0);
    result.setText(std::move(value));
    return true;
}

void TProcedure::AssignVars(TProcedure& other)
{
    TProcedure* source = &other;
    if (other.m_vars.empty() && other.m_owner)
        source = other.m_owner;
    // Copy first: the source may be this procedure's own scope.
    std::vector<std::pair<QString, std::pair<QStringList, int>>> copy;
    for (auto& v : source->m_vars)
        copy.push_back({v->Name, {v->Values.texts(), v->TypeCode}});
    // Writing goes through SetVar, so a store marks each change. Statuses are not copied, and a
    // variable without values is not created.
    for (auto& [name, data] : copy)
        for (int e = 0; e < data.first.size(); ++e)
            SetVar(name, data.first[e], data.second, e);
}

void TProcedure::CopyVarValues(TProcedure& other, int targetIndex, int sourceIndex)
{
    try {
        if (sourceIndex < 0 || sourceIndex >= other.VarCount())
            return;
        const TVar& src = *other.m_vars[static_cast<std::size_t>(sourceIndex)];
        // The texts are taken before writing, as source and target may be the same variable. With
        // 2 values copied onto 5, elements 2 to 4 keep their old ones, and a failure part way
        // leaves the elements already written.
        const QStringList values = src.Values.texts();
        const int tc = src.TypeCode;
        for (int e = 0; e < values.size(); ++e)
            SetVarByIndex(targetIndex, values[e], tc, e);
    } catch (const std::exception&) {
        // A copy that fails ends quietly.
    }
}

void TProcedure::CopyVarToAgent(const QString& name, TZThread* session)
{
    Q_UNUSED(session);
    if (!m_agent)
        return;
    // Sends the first match in this frame only, under the variable's own spelling rather than the
    // caller's; the type code is not passed on.
    for (auto& v : m_vars) {
        if (!sameName(v->Name, name))
            continue;
        for (int e = 0; e < v->Values.size(); ++e)
            m_agent->SetVar(v->Name, v->Values[e], e);
        return;
    }
}

}  // namespace zentra
