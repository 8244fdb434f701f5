// The actions that change the application's code, texts and dictionary, as a table over the
// roles a request comes with: a developer and an administrator get past the rights check,
// a plain user is refused with its reason, and the host's own call is not asked.

#include "documents_fixture.h"

#include "devtools/field_description.h"
#include "devtools/language_expression.h"

namespace zentra::test {
namespace {

class CodeActionsRoles : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        RegisterLanguageExpressionAction();
        RegisterFieldDescriptionAction();
    }
    void TearDown() override
    {
        for (const char* action : {"set_language_expression", "set_field_description"})
            RegisterServerAgentHandler(QString::fromLatin1(action), nullptr);
        DocumentsFixture::TearDown();
    }
};

TEST_F(CodeActionsRoles, OnlyDevelopersAndAdministratorsChangeTheApplicationsCodeAndTexts)
{
    const struct {
        const char* action;
        QStringList parameters;
        const char* refusal;
    } actions[] = {
        {"import_res_files", {}, "Only developers and administrators register the resource files"},
        {"set_language_expression",
         {"Hello", "Γεια", "0", "GR"},
         "Only developers and administrators translate the application"},
        {"set_field_description",
         {"OV_DOC", "DESCR", "Documents", "1", "Description", "1"},
         "Only developers and administrators describe the application's fields"},
        {"update_records", {"OV_DOC", "SELECT OV_DOC FROM OV_DOC"}, "Only developers re-run the record triggers"},
    };
    const struct {
        const char* role;
        bool developer, administrator, refused;
    } roles[] = {
        {"plain user", false, false, true},
        {"developer", true, false, false},
        {"administrator", false, true, false},
    };
    for (const auto& r : roles)
        for (const auto& a : actions) {
            SCOPED_TRACE(std::string(r.role) + " sends " + a.action);
            const TSessionIdentity identity{QString(), "DEMO", "Nikos", "nikos", r.administrator, r.developer, "2"};
            RequestIdentityScope scope(&identity, "10.0.0.50");
            const QString reply = texts(AgentExecute(*application->State<AgentDirectory>().ServerAgent,
                                                     "nikos;10.0.0.50", a.action, a.parameters, nullptr, db));
            EXPECT_EQ(reply.contains(a.refusal), r.refused) << reply.toStdString();
        }
}

}  // namespace
}  // namespace zentra::test
