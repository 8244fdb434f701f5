// The walk up parent links that users write: the keys up to the root, and its end at a
// circle, at the bound of its length, or at a key it was told to stop at.

#include "storage/query/parent_chain.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(ParentChain, EndsAtTheRootACircleOrItsBound)
{
    using End = ParentChain::End;
    // 1 is its own parent; 2 → 1; 3 → 2; 5 → 6 → 7 → 5; 8 → 0; 9 → (no row).
    const QHash<QString, QString> parents{{"1", "1"}, {"2", "1"}, {"3", "2"}, {"5", "6"},
                                          {"6", "7"}, {"7", "5"}, {"8", "0"}};
    int reads = 0;
    const auto parentOf = [&](const QString& key) {
        ++reads;
        return parents.value(key);
    };
    struct Case {
        const char* start;
        QSet<QString> seen;
        int cap;
        QStringList keys;
        End end;
    };
    const Case cases[] = {
        {"3", {}, kMaxParentChain, {"3", "2", "1"}, End::Root},
        {"5", {}, kMaxParentChain, {"5", "6", "7"}, End::Circle},
        {"3", {"1"}, kMaxParentChain, {"3", "2"}, End::Circle},
        {"3", {}, 2, {"3", "2"}, End::TooLong},
        {"8", {}, kMaxParentChain, {"8"}, End::Root},
        {"9", {}, kMaxParentChain, {"9"}, End::Root},
        {"0", {}, kMaxParentChain, {}, End::Root},
        {"", {}, kMaxParentChain, {}, End::Root},
    };
    for (const Case& c : cases) {
        reads = 0;
        const ParentChain chain = WalkParentChain(QString::fromLatin1(c.start), parentOf, c.seen, c.cap);
        EXPECT_EQ(chain.keys, c.keys) << c.start;
        EXPECT_EQ(chain.end, c.end) << c.start;
        EXPECT_EQ(reads, chain.keys.size()) << "each key's parent is read once";
    }
}

// A chain far deeper than any drawn tree stops at the bound, reading no more rows.
TEST(ParentChain, AnEndlessChainStopsAtTheBound)
{
    int reads = 0;
    const ParentChain chain = WalkParentChain("1", [&](const QString& key) {
        ++reads;
        return QString::number(key.toLongLong() + 1);
    });
    EXPECT_EQ(chain.keys.size(), kMaxParentChain);
    EXPECT_EQ(chain.end, ParentChain::End::TooLong);
    EXPECT_EQ(reads, kMaxParentChain);
}

}  // namespace
}  // namespace zentra
