#include "platform/base/path_resolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra;

TEST(PathResolver, StoredPathsFindTheRealFileWhateverTheirCase)
{
    QTemporaryDir tmp;
    const QString base = tmp.path();
    QDir().mkpath(base + "/DEMO/RESOURCES/My Edits");
    QFile(base + "/DEMO/RESOURCES/Customers.FM").open(QIODevice::WriteOnly);

    struct Case {
        QString stored;
        QString expected;
    } cases[] = {
        {base + "\\demo\\resources\\CUSTOMERS.fm", base + "/DEMO/RESOURCES/Customers.FM"},
        {base + "/DEMO/RESOURCES/Customers.FM", base + "/DEMO/RESOURCES/Customers.FM"},
        {base + "\\Demo\\Resources\\my edits\\new.fm", base + "/DEMO/RESOURCES/My Edits/new.fm"},
        {base + "\\Demo\\nothere\\X.FM", base + "/DEMO/nothere/X.FM"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.stored), c.expected) << c.stored.toStdString();
}

TEST(PathResolver, JoinUsesOneSeparator)
{
    EXPECT_EQ(JoinPath("/a/b/", "\\RESOURCES\\x.fm"), "/a/b/RESOURCES/x.fm");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("C:\\Apps", "DEMO"), "/Apps/DEMO");
}
