#pragma once

#include <QString>
#include <QStringList>

class TestHome;

// Desktop entries of a test home whose programs only record that they ran: a default
// web browser (registered for http and https in the home's mimeapps.list) that records
// every address it is asked to open, and applications that record their launch.
class RecordingDesktop
{
public:
    explicit RecordingDesktop(const TestHome& home);

    // The browser entry and the default-application registrations.
    bool addBrowser();
    // An application entry named `name`; its launches are recorded under `tag`.
    bool addApplication(const QString& name, const QString& tag);

    // The addresses the browser was asked to open, in order.
    QStringList openedAddresses() const;
    // The tags of the applications launched, in order.
    QStringList launchedApplications() const;

private:
    bool writeScript();
    bool writeEntry(const QString& id, const QString& body);
    static QStringList readLines(const QString& path);

    QString m_applications;
    QString m_config;
    QString m_records;
};
