// The shop-floor layout file: the bytes it is written as, and a reader that still finds
// the script in files other tools wrote (other records, nested objects, damage).

#include "scheduling/view/scheduler_layout_file.h"
#include "storage/resources/res_stream.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace zentra::sched {
namespace {

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

QByteArray le32(int v)
{
    return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF);
}

// The script record: its size one more than the text, as the format wants.
QByteArray script(const QByteArray& text)
{
    return le16(1) + le32(int(text.size()) + 1) + text;
}

// Any other record, skipped by its size.
QByteArray record(int tag, const QByteArray& bytes)
{
    return le16(tag) + le32(int(bytes.size())) + bytes;
}

TEST(SchedulerLayoutFile, IsWrittenAsVersionKindScriptRecordAndEndTag)
{
    TRes res;
    WriteSchedulerLayout(res, QStringLiteral("proc Form_Start(f)\nend"));
    const QByteArray golden = QByteArray("\x01", 1) + QByteArray("\x98\x3a", 2)  // 15000
                              + QByteArray("\x01\x00", 2) + QByteArray("\x17\x00\x00\x00", 4)
                              + QByteArray("proc Form_Start(f)\nend") + QByteArray("\x00\x00", 2);
    EXPECT_EQ(res.Memory().toHex(' '), golden.toHex(' '));

    TRes back(res.Memory());
    EXPECT_EQ(ReadSchedulerLayout(back), QStringLiteral("proc Form_Start(f)\nend"));
}

TEST(SchedulerLayoutFile, TheReaderFindsTheScriptWhateverSurroundsIt)
{
    const QByteArray head = QByteArray("\x07", 1) + le16(12345);  // header taken unchecked
    const QByteArray nested =
        le16(10020) + record(1, "not the script") + le16(10021) + record(3, "deeper") + le16(0) + le16(0);
    const struct {
        const char* name;
        QByteArray bytes;
        QString script;
    } cases[] = {
        {"a nested object before the script", head + nested + script("x = 1") + le16(0), "x = 1"},
        {"other records skipped by size", head + record(2, "zz") + record(9999, "") + script("y = 2") + le16(0),
         "y = 2"},
        {"the last script record wins", head + script("old") + script("new") + le16(0), "new"},
        {"no end tag: what was read is kept", head + script("kept"), "kept"},
        {"cut inside the script record", head + le16(1) + le32(50) + QByteArray("short"), ""},
        {"damage after the script", head + script("first") + le16(5) + le32(1000), "first"},
        {"an empty file", QByteArray(), ""},
    };
    for (const auto& c : cases) {
        TRes res(c.bytes);
        EXPECT_EQ(ReadSchedulerLayout(res), c.script) << c.name;
    }
}

}  // namespace
}  // namespace zentra::sched
