#pragma once

#include "settings/actions/RQActionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

// Holds the write lock of the action database (BEGIN IMMEDIATE on a connection of its
// own) while it lives: readers go on, every write of the store fails once SQLite's
// wait for the lock has run out. File modes would not do, as CI runs as root.
class ActionDatabaseLock
{
public:
    ActionDatabaseLock()
    {
        QDir().mkpath(QFileInfo(RQActionStore::databasePath()).absolutePath());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection());
            db.setDatabaseName(RQActionStore::databasePath());
            m_locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
    }
    ~ActionDatabaseLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(connection(), false);
            if (db.isOpen()) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection());
    }
    ActionDatabaseLock(const ActionDatabaseLock&) = delete;
    ActionDatabaseLock& operator=(const ActionDatabaseLock&) = delete;

    bool isLocked() const { return m_locked; }

private:
    static QString connection() { return QStringLiteral("vexo.test.ActionDatabaseLock"); }
    bool m_locked = false;
};
