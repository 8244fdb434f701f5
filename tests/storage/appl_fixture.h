#pragma once
// An application object for the storage tests: one installed application whose resource
// folder (and so the daily log in its BACKUP folder) lies in a temporary folder.

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {

class ApplFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TZServer* server = app.AddServer(QStringLiteral("demo"));
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        server->ResourceFolder = dir.path() + QStringLiteral("\\RESOURCES");
        app.MainContext = server->ServerContext.get();
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QByteArray dailyLog() const
    {
        QFile f(dir.path() + QStringLiteral("/RESOURCES/BACKUP/") + TDAppl::DailyLogFileName(app.Clock().date()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    TDAppl app;
};

}  // namespace zentra::test
