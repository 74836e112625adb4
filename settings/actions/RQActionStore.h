#pragma once

#include "settings/actions/RQActionModel.h"

#include <QList>
#include <QString>
#include <QVariantList>

class QMutex;
class QSqlDatabase;
class QSqlError;

// The store of the user-defined actions: one SQLite file in the container's caches
// folder, table "RQActionModel". Every call opens and closes the file under one
// process-wide lock; every value is a bound parameter. Failures give the empty
// result and go to the system log; a file that is not a database is left untouched.
class RQActionStore
{
public:
    // Why a write failed, so the page can say what the user can do about it.
    enum class Failure {
        None,
        // The file, its folder or the folder above cannot be written.
        ReadOnly,
        // The file is not a database, or its content is broken.
        Damaged,
        // Anything else, a lock held by another program among them: trying again may help.
        Other,
        // The row to delete is not there (any more): another program removed it, or the file.
        Gone,
    };

    // Every action in insertion order, each with its row's key; empty when the file does
    // not exist. `readable`, when given, is set to false when the file exists but cannot
    // be read; `failure`, when given, says why (None when it could be read).
    static QList<RQActionModel> allActions(bool* readable = nullptr, Failure* failure = nullptr);
    // The actions whose name equals `name` exactly (case-sensitive), in insertion order.
    static QList<RQActionModel> actionsWithName(const QString& name);
    // True when the action has been committed. Creates the folder and file on first use.
    // `failure`, when given, says why it was not.
    static bool insertAction(const RQActionModel& action, Failure* failure = nullptr);
    // Removes every row equal in name, type and url. True when the statement ran
    // (also when nothing matched); false when the file does not exist or on failure.
    // `failure`, when given, says why it failed (None when the file does not exist).
    static bool deleteActionWithName(const QString& name, qint64 type, const QString& url,
                                     Failure* failure = nullptr);
    // Removes the row whose key is `id`, whatever its other columns hold. True when a row
    // was removed; false when the file does not exist or no row has that key (`failure`
    // Gone) or on failure.
    static bool deleteActionWithId(qint64 id, Failure* failure = nullptr);

    // <caches>/ZRMSqlite/RQActionModel_v1.0.sqlite
    static QString databasePath();
    static QString tableName();

    // The failure an SQLite error stands for.
    static Failure failureOf(const QSqlError& error);

private:
    static QMutex& lock();
    // Tells `failure`, when given, why a write failed (Other when nothing more is known); false.
    static bool reportFailure(Failure why, Failure* failure);
    // Runs a DELETE with `values` bound to its parameters; the rows it removed, or -1 when
    // the database cannot be opened or the statement fails (`why` says why).
    static int runDelete(const QString& statement, const QVariantList& values, Failure* why);
    static QList<RQActionModel> select(const QString& whereName, bool byName, bool* readable,
                                       Failure* failure);
    // Opens the file under a unique connection name and makes sure the table exists.
    static bool open(QSqlDatabase& db, const QString& connection, Failure* failure = nullptr);
};
