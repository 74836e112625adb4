/*
 * Keeps user actions in one SQLite table and reads, adds and removes them. Each public call takes
 * the process-wide mutex and opens a new connection under a unique name through open(), which also
 * makes sure the table exists. It then runs one statement with bound values, and closes and
 * removes the connection before returning. select() serves both readers and runDelete() both
 * deletes, while failureOf() and reportFailure() turn SQLite errors into the Failure the caller
 * gets. Reads and deletes return early when the file is absent rather than let opening create it.
 */
#include "settings/actions/RQActionStore.h"

#include "platform/foundation/ContainerPaths.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

Q_LOGGING_CATEGORY(lcActions, "vexo.actions")

namespace {

// Removes the connection when the scope ends, after every database object of it is gone.
class ConnectionScope
{
public:
    ConnectionScope()
    {
        static QAtomicInteger<quint64> counter;
        // A process-wide counter gives every scope a new name, so a connection is never added
        // under the name of one still registered.
        m_name = QStringLiteral("vexo.RQActionStore.%1").arg(counter.fetchAndAddRelaxed(1));
    }
    // The scope is declared before the braces that hold the QSqlDatabase and QSqlQuery, so it is
    // destroyed after them; Qt warns about removing a connection still in use.
    ~ConnectionScope() { QSqlDatabase::removeDatabase(m_name); }
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

// SQL NULL reads as a null text, the absent value; a stored value is never null, so an empty
// stored name reads back as empty, not absent.
QString textOf(const QVariant& v)
{
    if (v.isNull())
        return QString();
    const QString s = v.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// Absent texts are written as the empty text.
QVariant boundText(const QString& s)
{
    // Binding the empty text, not NULL, also lets the "name = ?" and "url = ?" of the lookups find
    // rows written from absent values, since NULL equals nothing in SQL.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

} // namespace

QString RQActionStore::databasePath()
{
    return ContainerPaths::cachesDirectory() + QStringLiteral("/ZRMSqlite/RQActionModel_v1.0.sqlite");
}

QString RQActionStore::tableName()
{
    return QStringLiteral("RQActionModel");
}

QMutex& RQActionStore::lock()
{
    // The mutex is not recursive: the public calls each lock it and none calls another, while
    // open() and runDelete() take no lock and must run with it held.
    static QMutex mutex;
    return mutex;
}

RQActionStore::Failure RQActionStore::failureOf(const QSqlError& error)
{
    bool numeric = false;
    // The primary result code, whether the driver reports it or an extended one.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    if (!numeric)
        return Failure::Other;
    switch (code) {
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
        return Failure::ReadOnly;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Failure::Damaged;
    default:
        return Failure::Other;
    }
}

bool RQActionStore::reportFailure(Failure why, Failure* failure)
{
    // A caller passing None still gets Other, so a failed call never reports None.
    if (failure)
        *failure = why == Failure::None ? Failure::Other : why;
    return false;
}

bool RQActionStore::open(QSqlDatabase& db, const QString& connection, Failure* failure)
{
    // Opening creates the file when it is missing, which is why the readers and deleters check for
    // it first.
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(databasePath());
    if (!db.open()) {
        qCWarning(lcActions) << "cannot open the action database" << databasePath() << db.lastError().text();
        if (failure)
            *failure = failureOf(db.lastError());
        return false;
    }
    QSqlQuery create(db);
    // IF NOT EXISTS leaves an existing table and its rows as they are.
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS RQActionModel ("
                                    "_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                    "name TEXT DEFAULT NULL, "
                                    "type INTERGER DEFAULT 0, "
                                    "url TEXT DEFAULT NULL, "
                                    "bookmark BLOB DEFAULT NULL, "
                                    "selected NVARCHAR DEFAULT NULL, "
                                    "isLoading NVARCHAR DEFAULT NULL)"))) {
        qCWarning(lcActions) << "cannot prepare the action table in" << databasePath()
                             << create.lastError().text();
        if (failure)
            *failure = failureOf(create.lastError());
        // Closed here, so the caller only has to let the connection's scope end.
        db.close();
        return false;
    }
    return true;
}

QList<RQActionModel> RQActionStore::select(const QString& whereName, bool byName, bool* readable,
                                           Failure* failure)
{
    // The locker is declared before the scope, so the lock is released only after the connection
    // is removed.
    QMutexLocker locker(&lock());
    QList<RQActionModel> rows;
    Failure why = Failure::None;
    // Sets `readable` to false and passes `why` on, as Other when it is still None.
    auto readFailed = [readable, failure, &why] {
        if (readable)
            *readable = false;
        reportFailure(why, failure);
    };
    // Preset to success, so each early return without a read failure reports a readable store.
    if (readable)
        *readable = true;
    if (failure)
        *failure = Failure::None;
    // A missing file is an empty, readable store, and it is not created.
    if (!QFileInfo::exists(databasePath()))
        return rows;
    ConnectionScope scope;
    {
        QSqlDatabase db;
        if (!open(db, scope.name(), &why)) {
            readFailed();
            return rows;
        }
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            bool ok = false;
            if (byName) {
                ok = q.prepare(QStringLiteral("SELECT * FROM RQActionModel WHERE name = ? ORDER BY _id"));
                q.addBindValue(boundText(whereName));
            } else {
                ok = q.prepare(QStringLiteral("SELECT * FROM RQActionModel ORDER BY _id"));
            }
            if (!ok || !q.exec()) {
                qCWarning(lcActions) << "cannot read the actions" << q.lastError().text();
                why = failureOf(q.lastError());
                readFailed();
            } else {
                const QSqlRecord rec = q.record();
                // Columns are found by name. One the table lacks gives -1, which at() reads as an
                // invalid QVariant, so type reads 0 and selected reads false.
                const int cId = rec.indexOf(QStringLiteral("_id"));
                const int cName = rec.indexOf(QStringLiteral("name"));
                const int cType = rec.indexOf(QStringLiteral("type"));
                const int cUrl = rec.indexOf(QStringLiteral("url"));
                const int cBookmark = rec.indexOf(QStringLiteral("bookmark"));
                const int cSelected = rec.indexOf(QStringLiteral("selected"));
                auto at = [&q](int column) { return column < 0 ? QVariant() : q.value(column); };
                while (q.next()) {
                    RQActionModel m;
                    // The key is set only for a non-null _id, so `id` stays empty otherwise.
                    if (const QVariant id = at(cId); !id.isNull())
                        m.id = id.toLongLong();
                    m.name = textOf(at(cName));
                    m.type = at(cType).toLongLong();
                    m.url = textOf(at(cUrl));
                    const QVariant b = at(cBookmark);
                    // A NULL or zero-length blob leaves the bookmark null, just as insertAction()
                    // writes an empty bookmark as NULL.
                    if (!b.isNull() && !b.toByteArray().isEmpty())
                        m.bookmark = b.toByteArray();
                    m.selected = at(cSelected).toLongLong() != 0;
                    rows.append(m);
                }
            }
        }
        // Closed before `db` leaves its braces, ahead of the connection's removal.
        db.close();
    }
    return rows;
}

QList<RQActionModel> RQActionStore::allActions(bool* readable, Failure* failure)
{
    return select(QString(), false, readable, failure);
}

QList<RQActionModel> RQActionStore::actionsWithName(const QString& name)
{
    return select(name, true, nullptr, nullptr);
}

bool RQActionStore::insertAction(const RQActionModel& action, Failure* failure)
{
    QMutexLocker locker(&lock());
    Failure why = Failure::None;
    const auto failed = [&why, failure] { return reportFailure(why, failure); };
    if (failure)
        *failure = Failure::None;
    const QString folder = QFileInfo(databasePath()).absolutePath();
    // SQLite does not create missing folders, so the folder is made first, and a failure there
    // counts as ReadOnly.
    if (!ContainerPaths::ensureDirectory(folder)) {
        qCWarning(lcActions) << "cannot create the action folder" << folder;
        why = Failure::ReadOnly;
        return failed();
    }
    bool stored = false;
    ConnectionScope scope;
    {
        QSqlDatabase db;
        if (!open(db, scope.name(), &why))
            return failed();
        // The insert and its commit form one unit: any failure below rolls back, so no
        // half-written row is left.
        if (!db.transaction()) {
            qCWarning(lcActions) << "cannot begin storing an action" << db.lastError().text();
            why = failureOf(db.lastError());
        } else {
            {
                QSqlQuery q(db);
                const bool ok = q.prepare(QStringLiteral("INSERT INTO RQActionModel "
                                                         "(name, type, url, bookmark, selected, isLoading) "
                                                         "VALUES (?, ?, ?, ?, ?, ?)"));
                if (ok) {
                    q.addBindValue(boundText(action.name));
                    q.addBindValue(QVariant(qlonglong(action.type)));
                    q.addBindValue(boundText(action.url));
                    // A typed null QByteArray binds SQL NULL for the blob column.
                    q.addBindValue(action.bookmark.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                                             : QVariant(action.bookmark));
                    // The selection mark is never stored.
                    q.addBindValue(QVariant(0));
                    // isLoading is written 0 as well.
                    q.addBindValue(QVariant(0));
                }
                stored = ok && q.exec();
                if (!stored) {
                    qCWarning(lcActions) << "cannot store an action" << q.lastError().text();
                    why = failureOf(q.lastError());
                }
            }
            // A failed commit turns the stored insert into a failure, so it is rolled back below.
            if (stored && !db.commit()) {
                qCWarning(lcActions) << "cannot commit an action" << db.lastError().text();
                why = failureOf(db.lastError());
                stored = false;
            }
            if (!stored)
                db.rollback();
        }
        db.close();
    }
    // failed() always returns false: a failed insert gives false after `failure` is set.
    return stored || failed();
}

int RQActionStore::runDelete(const QString& statement, const QVariantList& values, Failure* why)
{
    int removed = -1;
    ConnectionScope scope;
    {
        QSqlDatabase db;
        // `why` comes from open(), as failureOf() of its error.
        if (!open(db, scope.name(), why))
            return -1;
        {
            QSqlQuery q(db);
            bool ran = q.prepare(statement);
            if (ran) {
                for (const QVariant& v : values)
                    q.addBindValue(v);
                ran = q.exec();
            }
            if (ran) {
                // 0 when no row matched, which the callers treat differently.
                removed = q.numRowsAffected();
            } else {
                qCWarning(lcActions) << "cannot delete actions" << q.lastError().text();
                *why = failureOf(q.lastError());
            }
        }
        db.close();
    }
    return removed;
}

bool RQActionStore::deleteActionWithName(const QString& name, qint64 type, const QString& url,
                                         Failure* failure)
{
    QMutexLocker locker(&lock());
    Failure why = Failure::None;
    if (failure)
        *failure = Failure::None;
    // A missing file gives false with `failure` left None.
    if (!QFileInfo::exists(databasePath()))
        return false;
    const int removed =
        runDelete(QStringLiteral("DELETE FROM RQActionModel WHERE name = ? AND type = ? AND url = ?"),
                  {boundText(name), QVariant(qlonglong(type)), boundText(url)}, &why);
    // Zero rows removed still counts as success here.
    return removed >= 0 || reportFailure(why, failure);
}

bool RQActionStore::deleteActionWithId(qint64 id, Failure* failure)
{
    QMutexLocker locker(&lock());
    Failure why = Failure::None;
    if (failure)
        *failure = Failure::None;
    // A missing file means the row is gone too.
    if (!QFileInfo::exists(databasePath()))
        return reportFailure(Failure::Gone, failure);
    const int removed =
        runDelete(QStringLiteral("DELETE FROM RQActionModel WHERE _id = ?"), {QVariant(qlonglong(id))}, &why);
    // The statement ran but no row had that key: another program removed it.
    if (removed == 0) {
        qCWarning(lcActions) << "no action to delete with the key" << id;
        return reportFailure(Failure::Gone, failure);
    }
    return removed > 0 || reportFailure(why, failure);
}
