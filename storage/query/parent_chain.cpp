/*
 * Collects keys upward from a start until a root, a key already seen or the cap ends the walk.
 * Reading a parent is left to the caller's function, called once for each key taken.
 */
#include "storage/query/parent_chain.h"

#include "platform/base/log_sink.h"

namespace zentra {

namespace {

bool isNone(const QString& key)
{
    return key.isEmpty() || key == u"0";
}

}  // namespace

ParentChain WalkParentChain(const QString& start, const std::function<QString(const QString& key)>& parentOf,
                            QSet<QString> seen, int cap)
{
    ParentChain chain;
    QString key = start;
    while (!isNone(key)) {
        if (seen.contains(key)) {
            chain.end = ParentChain::End::Circle;
            LogTrace(QStringLiteral("The parents of %1 come back to %2: the walk ends there")
                         .arg(start.left(40), key.left(40)));
            break;
        }
        // Tested before the key is added: with a cap of 2, the chain A, B, C keeps A and B and
        // ends as TooLong.
        if (chain.keys.size() == cap) {
            chain.end = ParentChain::End::TooLong;
            LogTrace(QStringLiteral("The parents of %1 go more than %2 levels up: the walk ends there")
                         .arg(start.left(40))
                         .arg(cap));
            break;
        }
        seen.insert(key);
        chain.keys << key;
        const QString parent = parentOf(key);
        // A key that is its own parent is a root; without this test the next round would report it
        // as a circle.
        if (parent == key)
            break;
        key = parent;
    }
    return chain;
}

}  // namespace zentra
