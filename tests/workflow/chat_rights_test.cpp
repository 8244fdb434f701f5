// Who posts into a chat from the network: its owner and its participants (themselves or
// through a position they hold, also one who left), on the process tables of a SQLite file.

#include "tests/agents/workflow_world.h"

#include "workflow/chat_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(ChatRights, TheOwnerAndTheParticipantsTakePartInAChatNobodyElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::WorkflowWorld world(dir.path(), true);
    for (const char* name : {"anna", "nikos", "eve"})
        world.execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES (:N, :M)", {name, name});
    const auto key = [&](const char* name) {
        return world.value("SELECT OV_USER FROM OV_USER WHERE UNAME = :N", {name});
    };
    // admin's chat with maria, the position 10 (anna holds it) and nikos, who left it.
    world.execute("INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (900, 'Delivery', 'admin')");
    world.execute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (900, :U)", {key("maria")});
    world.execute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_POS) VALUES (900, 10)");
    world.execute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER, CDECLINED) VALUES (900, :U, '1')", {key("nikos")});
    world.execute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_CONTACT) VALUES (900, 70)");
    world.execute("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (10, :U)", {key("anna")});
    world.execute("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (11, :U)", {key("eve")});
    struct Case {
        const char* who;
        QString name, userKey;
        bool takesPart;
    };
    const Case cases[] = {
        {"the owner", "admin", key("admin"), true},
        {"a participant", "maria", key("maria"), true},
        {"a holder of a participating position", "anna", key("anna"), true},
        {"a participant who left", "nikos", key("nikos"), true},
        {"another user (of another position)", "eve", key("eve"), false},
        {"nobody", "", "", false},
        {"a user of no key", "admin", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TakesPartInChat(*world.session, "900", c.name, c.userKey), c.takesPart) << c.who;
    EXPECT_FALSE(TakesPartInChat(*world.session, "901", "admin", key("admin"))) << "a chat that does not exist";
}

}  // namespace
}  // namespace zentra
