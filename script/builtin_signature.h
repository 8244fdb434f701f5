#pragma once
// What a built-in takes and gives, declared where it is registered: how many arguments a
// call gives (the first ones required, then optional ones, or any number more of one
// kind) and the kind of each, in the terms of the calling contract (builtin_args.h), and
// the kind of a function's result. The registration lists read as the built-ins' summary:
//
//   f.add(QStringLiteral("GetExCell1"), Takes(Whole, Whole).Optional({Text}).Returns(Text), handler);
//
// The run time calls a built-in with whatever count a line gives (the language rejects no
// call for its count); the declaration lets the developers' tools report, before a run, a
// call that gives a count the built-in does not take (see call_check.h).

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zentra {

enum class ArgKind : std::uint8_t { Whole, Handle, Number, Amount, Date, Character, Flag, Text };

// The word a kind is called by in reports ("whole", "handle", ...).
QString ArgKindName(ArgKind kind);

class Signature {
public:
    Signature() = default;
    Signature(std::initializer_list<ArgKind> required)
        : m_kinds(required), m_required(static_cast<int>(required.size()))
    {}
    // Arguments a call may leave out, after the required ones.
    Signature& Optional(std::initializer_list<ArgKind> kinds)
    {
        m_kinds.insert(m_kinds.end(), kinds);
        return *this;
    }
    // Any number of further arguments of this kind.
    Signature& Rest(ArgKind kind)
    {
        m_kinds.push_back(kind);
        m_rest = true;
        return *this;
    }
    Signature& Returns(ArgKind kind)
    {
        m_result = kind;
        return *this;
    }

    int MinCount() const { return m_required; }
    // -1: no most.
    int MaxCount() const { return m_rest ? -1 : static_cast<int>(m_kinds.size()); }
    // Whether a call may give `count` arguments.
    bool Accepts(int count) const { return count >= m_required && (m_rest || count <= MaxCount()); }
    // The kind of the argument at index (from 0); text beyond the declared ones.
    ArgKind KindAt(int index) const;
    ArgKind Result() const { return m_result; }
    // The arguments as a report names them: "whole, whole[, text]".
    QString Describe() const;

private:
    std::vector<ArgKind> m_kinds;
    int m_required = 0;
    bool m_rest = false;
    ArgKind m_result = ArgKind::Text;
};

// The registration lists' spelling: Takes(Whole, Text), Takes() for none, with the kinds
// by their short names after "using namespace builtin_kinds".
template <class... Kinds>
Signature Takes(Kinds... kinds)
{
    return Signature{kinds...};
}
namespace builtin_kinds {
inline constexpr ArgKind Whole = ArgKind::Whole;
inline constexpr ArgKind Handle = ArgKind::Handle;
inline constexpr ArgKind Number = ArgKind::Number;
inline constexpr ArgKind Amount = ArgKind::Amount;
inline constexpr ArgKind Date = ArgKind::Date;
inline constexpr ArgKind Character = ArgKind::Character;
inline constexpr ArgKind Flag = ArgKind::Flag;
inline constexpr ArgKind Text = ArgKind::Text;
}  // namespace builtin_kinds

}  // namespace zentra
