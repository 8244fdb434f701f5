// A hosting instance's remote service in a process of its own, for the two-process tests.
// Listens on 127.0.0.1 at a free port, prints "PORT <n>", and serves until its standard
// input closes. The executor echoes: "ok", the session token, then the request's
// parameters; a request whose first parameter is "sleep" waits 20 s first.

#include "comm/remote_server.h"
#include "comm/remote_service.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace zentra;

int main()
{
    TZentraService service;
    service.SetMainApplicationName(QStringLiteral("PEER"));
    service.SetHandler([](TCommand& request, const TRemoteCall& call) -> std::optional<TCommand> {
        if (GetCommandString(request, 1) == QStringLiteral("sleep"))
            std::this_thread::sleep_for(std::chrono::seconds(20));
        TCommand reply = NewCommand(0);
        AddCommandString(reply, QStringLiteral("ok"));
        AddCommandString(reply, call.sessionToken);
        for (qint32 i = 1; i <= request.count; ++i) {
            const QByteArray p = GetCommandBytes(request, i);
            AddCommandBytes(reply, p.constData(), qint32(p.size()));
        }
        return reply;
    });
    TROServer server(service);
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    try {
        server.Setup(options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::cout << "PORT " << server.Port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.Stop();
    return 0;
}
