// The bytes one user's requests hold in service at once: a request beyond his budget is
// refused while it lasts, the others' are not, and what ends gives its bytes back. A
// single request larger than the budget still runs alone (its size has its own limit).

#include "remote/appl_remote_byte_budget.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

constexpr qint64 kMb = 1024 * 1024;

TEST(RequestByteBudget, OneUsersRequestsHoldHisBudgetAndNoMore)
{
    TRequestByteBudget budget(100 * kMb);
    {
        const TRequestByteBudget::Charge first(budget, QStringLiteral("DEMO\nclerk"), 60 * kMb);
        ASSERT_TRUE(first.Admitted());
        const TRequestByteBudget::Charge second(budget, QStringLiteral("DEMO\nCLERK"), 60 * kMb);
        EXPECT_FALSE(second.Admitted()) << "the same user, whatever the letter case";
        const TRequestByteBudget::Charge other(budget, QStringLiteral("DEMO\nanna"), 60 * kMb);
        EXPECT_TRUE(other.Admitted());
        const TRequestByteBudget::Charge small(budget, QStringLiteral("DEMO\nclerk"), 30 * kMb);
        EXPECT_TRUE(small.Admitted());
        EXPECT_EQ(budget.HeldBy(QStringLiteral("DEMO\nclerk")), 90 * kMb);
    }
    EXPECT_EQ(budget.HeldBy(QStringLiteral("DEMO\nclerk")), 0);
    const TRequestByteBudget::Charge alone(budget, QStringLiteral("DEMO\nclerk"), 150 * kMb);
    EXPECT_TRUE(alone.Admitted());
    const TRequestByteBudget::Charge beside(budget, QStringLiteral("DEMO\nclerk"), 1);
    EXPECT_FALSE(beside.Admitted());
}

}  // namespace
}  // namespace zentra
