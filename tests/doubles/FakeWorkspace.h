#pragma once

#include "platform/Workspace.h"

#include <QSet>
#include <QStringList>

// Records every request ("openURL <url>", "openFile <path>", "openFileWithApplication
// <path> <app>", "launchApplication <app>") and answers from its script: a request
// succeeds unless its record is listed in `failing`, or `failsAll` is set.
class FakeWorkspace : public Workspace
{
    Q_OBJECT
public:
    using Workspace::Workspace;

    QStringList requests;
    QSet<QString> failing;
    bool failsAll = false;
    QList<Application> applications;

    bool openURL(const QUrl& url) override
    {
        return answer(QStringLiteral("openURL ") + url.toString(QUrl::FullyEncoded));
    }
    bool openFile(const QString& path) override { return answer(QStringLiteral("openFile ") + path); }
    bool openFileWithApplication(const QString& path, const QString& application) override
    {
        return answer(QStringLiteral("openFileWithApplication ") + path + u' ' + application);
    }
    bool launchApplication(const QString& application) override
    {
        return answer(QStringLiteral("launchApplication ") + application);
    }
    QList<Application> installedApplications() override { return applications; }
    QIcon iconForFile(const QString&) override { return QIcon(); }

private:
    bool answer(const QString& request)
    {
        requests << request;
        return !failsAll && !failing.contains(request);
    }
};
