#pragma once

#include <QString>
#include <QVariant>

class TestHome;

// What another process (the application) has written to the user defaults of a test
// home, read from a fresh copy of its file: this process's own settings objects keep a
// cached view of the file.
class StoredDefaults
{
public:
    static QVariant value(const TestHome& home, const QString& key);
};
