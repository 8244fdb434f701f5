// The document search answers at most kMostDocumentHits documents: all of them at the
// limit, the first ones by key one past it; a stored command never rides along.

#include "documents/document_search.h"
#include "documents_fixture.h"

namespace zentra::test {
namespace {

class DocumentSearchCap : public DocumentsFixture {
protected:
    void documents(int from, int to)
    {
        for (int key = from; key <= to; ++key)
            serverExecute("INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, OPENCOMMAND) VALUES (:K, 'capped', 'c.txt', "
                          "'call Evil()')",
                          {QString::number(key)});
    }
    // The keys the host's own search answers, in order.
    QStringList found()
    {
        const CommandReply reply = local("search_documents", {"capped"});
        QStringList keys;
        for (qint32 i = 1; reply && i + 3 <= reply->count; ++i)
            if (GetCommandString(*reply, i + 1) == "capped") {
                keys << GetCommandString(*reply, i);
                EXPECT_EQ(GetCommandString(*reply, i + 3), "");
                i += 3;
            }
        return keys;
    }
};

TEST_F(DocumentSearchCap, TheSearchAnswersEveryHitUpToItsLimitAndNoneBeyond)
{
    documents(1, kMostDocumentHits - 1);
    EXPECT_EQ(found().size(), kMostDocumentHits - 1);
    documents(kMostDocumentHits, kMostDocumentHits);
    const QStringList atLimit = found();
    ASSERT_EQ(atLimit.size(), kMostDocumentHits);
    EXPECT_EQ(atLimit.last(), QString::number(kMostDocumentHits));
    documents(kMostDocumentHits + 1, kMostDocumentHits + 1);
    const QStringList past = found();
    ASSERT_EQ(past.size(), kMostDocumentHits);
    EXPECT_EQ(past.first(), "1");
    EXPECT_EQ(past.last(), QString::number(kMostDocumentHits));
}

}  // namespace
}  // namespace zentra::test
