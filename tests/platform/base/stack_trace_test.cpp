/*
 * Checks that an exception keeps the stack of its throw and that a captured trace leaves out the
 * capturing function.
 */
#include "platform/base/exception.h"
#include "platform/base/stack_trace.h"

#include <gtest/gtest.h>

using namespace zentra;

// Inlined, the function would have no frame of its own, and the trace could lack the name looked
// for below.
[[gnu::noinline]] void raiseFromNamedFunction()
{
    throw EInOutError("disk full");
}

TEST(StackTrace, AnExceptionCarriesTheStackOfWhereItWasRaised)
{
    try {
        raiseFromNamedFunction();
        FAIL();
    } catch (const Exception& e) {
        const QStringList lines = FormatStackTrace(e);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.join('\n').contains("raiseFromNamedFunction")) << lines.join('\n').toStdString();
        EXPECT_EQ(e.message(), "disk full");
    }
}

TEST(StackTrace, CaptureSkipsItsOwnFrame)
{
    const QStringList lines = CaptureStackTrace();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.first().contains("CaptureStackTrace"));
}
