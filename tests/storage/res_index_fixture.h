#pragma once
// Fixtures of the property index tests. Forms have no saver yet, so the form fixtures are
// written with TRes's record writers under the tags and value kinds the form savers use.

#include "storage/resources/res_index.h"
#include "storage/resources/res_stream.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <functional>

namespace zentra::test {

// A form file (version 4, kind 10000) with `body` as the form's items, then its end tag.
inline QByteArray formFile(const std::function<void(TRes&)>& body)
{
    TRes res;
    res.WriteVersionByte(4);
    res.WriteKindWord(10000);
    body(res);
    res.WriteEndTag();
    return res.Memory();
}

// A small customer form: a title, two script lines, a panel holding a data list of three
// columns, a field and a navigator of three buttons.
inline QByteArray customerForm()
{
    return formFile([](TRes& r) {
        r.WriteInt(1, 10);
        r.WriteString(12, QStringLiteral("Πελάτες"));
        r.WriteString(15, QStringLiteral("x := 1;"));
        r.WriteString(15, QStringLiteral("Show(x);"));
        r.WriteKindWord(11002);
        r.WriteString(16, QStringLiteral("Main"));
        r.WriteKindWord(10010);
        r.WriteInt(6, 3);
        for (const char* caption : {"Code", "Name", "City"})
            r.WriteString(8, QLatin1String(caption));
        r.WriteInt(6, 3);
        for (const char* field : {"CODE", "NAME", "CITY"})
            r.WriteString(28, QLatin1String(field));
        r.WriteEndTag();
        r.WriteKindWord(10003);
        r.WriteString(37, QStringLiteral("NAME"));
        r.WriteEndTag();
        r.WriteEndTag();
        r.WriteKindWord(10016);
        for (const char* fun : {"First", "Next", "Last"})
            r.WriteString(5, QLatin1String(fun));
        r.WriteInt(19, 3);
        r.WriteEndTag();
    });
}

// One expected entry of the index.
struct IndexRow {
    const char* name;
    const char* value;
    const char* type;
    int element;
    int tag;
};

inline void ExpectIndex(const TRes& res, const QList<IndexRow>& rows)
{
    ASSERT_EQ(res.Count, rows.size());
    ASSERT_EQ(res.Names.size(), rows.size());
    ASSERT_EQ(res.Values.size(), rows.size());
    ASSERT_EQ(res.Types.size(), rows.size());
    ASSERT_EQ(res.Elements.size(), rows.size());
    ASSERT_EQ(res.Tags.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const IndexRow& row = rows[i];
        SCOPED_TRACE(testing::Message() << "entry " << i << " (" << row.name << ", tag " << row.tag << ")");
        EXPECT_EQ(res.Names[i], QString::fromUtf8(row.name));
        EXPECT_EQ(res.Values[i], QString::fromUtf8(row.value));
        EXPECT_EQ(res.Types[i], QString::fromUtf8(row.type));
        EXPECT_EQ(res.Elements[i], row.element);
        EXPECT_EQ(res.Tags[i], row.tag);
    }
}

}  // namespace zentra::test
