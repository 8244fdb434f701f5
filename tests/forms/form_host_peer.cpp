// A hosting instance of "DEMO" in a process of its own, for the form's two-process test:
// the order tables of the form-data fixture on a SQLite file, the server agent with the
// query services and "SaveFormData", listening on 127.0.0.1. Prints "PORT <n>" and
// "TOKEN <session token of maria>", then serves until its standard input closes.

#include "tests/agents/form_data_fixture.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

class Host : public zentra::test::FormDataFixture {
public:
    void TestBody() override {}
    bool start()
    {
        SetUp();
        return !HasFailure() && remote;
    }
    void stop() { TearDown(); }
    int port() { return remote->Host().Server().Port(); }
    QString token()
    {
        return remote->Tokens().Issue(
            {QString(), QStringLiteral("DEMO"), QStringLiteral("Maria"), QStringLiteral("maria"), false, false});
    }
};

}  // namespace

int main()
{
    Host host;
    if (!host.start()) {
        std::cerr << "the hosting instance did not start" << std::endl;
        return 1;
    }
    std::printf("PORT %d\nTOKEN %s\n", host.port(), qPrintable(host.token()));
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    host.stop();
    return 0;
}
