// The action store: the database file and its schema, insertion order, exact name
// matches, deletes, bound values, and files that are not databases.
#include "settings/actions/RQActionStore.h"

#include "platform/foundation/ContainerPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every test starts and ends with the database's folder gone, so no file or row carries over
// between tests.
class RQActionStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
    }
    void TearDown() override { SetUp(); }

    // The folder the database is expected in; tests create or remove it on their own.
    static QString folder() { return ContainerPaths::cachesDirectory() + QStringLiteral("/ZRMSqlite"); }

    // Runs `sql` with the `values` bound on the database file through a connection of the
    // test's own.
    static QList<QVariantList> query(const QString& sql, const QVariantList& values = {})
    {
        // The connection lives in an inner block, so db and q are destroyed before removeDatabase;
        // removing a connection that is still in use makes Qt warn and keeps it alive.
        QList<QVariantList> rows;
        {
            // A connection of its own, named "test", separate from the store's, so the file is
            // seen as any other program would see it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
            db.setDatabaseName(RQActionStore::databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(sql)) << sql.toStdString();
            for (const QVariant& value : values)
                q.addBindValue(value);
            EXPECT_TRUE(q.exec()) << sql.toStdString();
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                rows << row;
            }
            // The statement is released before close, so the connection holds nothing when it is
            // removed.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test"));
        return rows;
    }
};

// Filled by recordMessage only while it is the installed handler; cleared by the test before use.
QStringList g_logged;

void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // The category is prefixed, so a test can check which logging category each message came from.
    g_logged << QString::fromUtf8(context.category) + QStringLiteral(": ") + message;
}

QStringList namesOf(const QList<RQActionModel>& rows)
{
    QStringList names;
    for (const RQActionModel& m : rows)
        names << m.name;
    return names;
}

} // namespace

TEST_F(RQActionStoreTest, FirstStartAnswersEmptyAndCreatesNothing)
{
    const QString library = ContainerPaths::containerDirectory() + QStringLiteral("/Library");
    // With Library removed, the checks below prove that reads and a failed delete create no folder
    // at all.
    QDir(library).removeRecursively();
    // No file is an empty list, not a failed read.
    bool readable = false;
    EXPECT_TRUE(RQActionStore::allActions(&readable).isEmpty());
    EXPECT_TRUE(readable);
    EXPECT_TRUE(RQActionStore::actionsWithName(QStringLiteral("x")).isEmpty());
    // Delete on a missing file reports false, while reads report an empty, readable list.
    EXPECT_FALSE(RQActionStore::deleteActionWithName(QStringLiteral("x"), 0, QStringLiteral("y")));
    // Not even the folders above the database's.
    EXPECT_FALSE(QFileInfo::exists(library));
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(RQActionStore::databasePath(),
              ContainerPaths::containerDirectory() +
                  QStringLiteral("/Library/Caches/ZRMSqlite/RQActionModel_v1.0.sqlite"));
}

TEST_F(RQActionStoreTest, FileTableAndColumnsAreTheStoredFormat)
{
    const QString library = ContainerPaths::containerDirectory() + QStringLiteral("/Library");
    QDir(library).removeRecursively();
    // The first insert creates the folders, the file and the table.
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("docs"), RQActionTypeFile, QStringLiteral("file:///tmp/a"), "/tmp/a")));
    ASSERT_TRUE(QFileInfo(RQActionStore::databasePath()).isFile());
    // Every folder the first insert made is private.
    for (const QString& made : {library, library + QStringLiteral("/Caches"), folder()}) {
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0) << made.toStdString();
        // The mask keeps all permission bits, setuid and sticky included, so only exactly 0700
        // passes.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made.toStdString();
    }
    QFile f(RQActionStore::databasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The 16-byte SQLite header string shows a real database file.
    EXPECT_EQ(f.read(16), QByteArray("SQLite format 3\0", 16));
    f.close();

    // Internal tables such as sqlite_sequence, which AUTOINCREMENT creates, are left out of the
    // count.
    const auto tables = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                             "name NOT LIKE 'sqlite_%'"));
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0][0].toString(), QStringLiteral("RQActionModel"));

    // cid, name, type, notnull, default, pk
    const auto columns = query(QStringLiteral("PRAGMA table_info(RQActionModel)"));
    // _id and the six data columns.
    ASSERT_EQ(columns.size(), 7);
    EXPECT_EQ(columns[0][1].toString(), QStringLiteral("_id"));
    EXPECT_EQ(columns[0][2].toString(), QStringLiteral("INTEGER"));
    // _id is NOT NULL and the primary key.
    EXPECT_EQ(columns[0][3].toInt(), 1);
    EXPECT_EQ(columns[0][5].toInt(), 1);
    const auto sql = query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'RQActionModel'"));
    // With AUTOINCREMENT, SQLite never hands out again the key of a deleted row.
    EXPECT_TRUE(sql[0][0].toString().contains(QStringLiteral("AUTOINCREMENT")));
    struct Column
    {
        const char* name;
        const char* type;
        const char* defaultValue;
    };
    // "INTERGER" is the stored type name; it contains "INT", so SQLite gives the column integer
    // affinity, which is why typeof(type) reads integer below. NVARCHAR contains "CHAR", so
    // selected gets text affinity.
    const Column expected[] = {{"name", "TEXT", "NULL"},         {"type", "INTERGER", "0"},
                               {"url", "TEXT", "NULL"},          {"bookmark", "BLOB", "NULL"},
                               {"selected", "NVARCHAR", "NULL"}, {"isLoading", "NVARCHAR", "NULL"}};
    for (const Column& c : expected) {
        bool found = false;
        for (const auto& row : columns) {
            if (row[1].toString() != QLatin1String(c.name))
                continue;
            found = true;
            EXPECT_EQ(row[2].toString(), QLatin1String(c.type)) << c.name;
            EXPECT_EQ(row[4].toString(), QLatin1String(c.defaultValue)) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
    }

    const auto stored =
        query(QStringLiteral("SELECT name, type, typeof(type), url, bookmark, selected, typeof(selected), "
                             "isLoading FROM RQActionModel"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("docs"));
    // The file type is stored as the number 2.
    EXPECT_EQ(stored[0][1].toLongLong(), 2);
    EXPECT_EQ(stored[0][2].toString(), QStringLiteral("integer"));
    EXPECT_EQ(stored[0][3].toString(), QStringLiteral("file:///tmp/a"));
    EXPECT_EQ(stored[0][4].toByteArray(), QByteArray("/tmp/a"));
    // The selection mark is stored as the text "0", matching the column's text affinity.
    EXPECT_EQ(stored[0][5].toString(), QStringLiteral("0"));
    EXPECT_EQ(stored[0][6].toString(), QStringLiteral("text"));
    EXPECT_EQ(stored[0][7].toString(), QStringLiteral("0"));
}

TEST_F(RQActionStoreTest, RowsComeBackInInsertionOrderWithTheirValues)
{
    // Marked selected, to show the mark is dropped on the way in.
    RQActionModel marked(QStringLiteral("web"), RQActionTypeWebAddress, QStringLiteral("www.example.com"));
    marked.selected = true;
    const QList<RQActionModel> inserted = {
        marked,
        RQActionModel(QStringLiteral("计算器"), RQActionTypeApplication, QStringLiteral("Calculator")),
        RQActionModel(QStringLiteral("a doc"), RQActionTypeFile, QStringLiteral("file:///home/u/a doc.txt"),
                      QByteArray("/home/u/a doc.txt")),
        RQActionModel(QString(), RQActionTypeFile, QString()),
    };
    for (const RQActionModel& m : inserted)
        ASSERT_TRUE(RQActionStore::insertAction(m));

    bool readable = false;
    const auto rows = RQActionStore::allActions(&readable);
    EXPECT_TRUE(readable);
    ASSERT_EQ(rows.size(), inserted.size());
    EXPECT_EQ(namesOf(rows), (QStringList{"web", "计算器", "a doc", ""}));
    // The selection mark is never stored.
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[1].type, RQActionTypeApplication);
    EXPECT_EQ(rows[1].url, QStringLiteral("Calculator"));
    EXPECT_TRUE(rows[1].bookmark.isNull());
    EXPECT_EQ(rows[2].bookmark, QByteArray("/home/u/a doc.txt"));
    // Absent texts are stored as the empty text, an absent bookmark as NULL.
    EXPECT_FALSE(rows[3].name.isNull());
    EXPECT_TRUE(rows[3].name.isEmpty());
    EXPECT_TRUE(rows[3].url.isEmpty());
    // Key 1 is the first insert, the web row, which has no bookmark.
    EXPECT_TRUE(query(QStringLiteral("SELECT bookmark FROM RQActionModel WHERE _id = 1"))[0][0].isNull());
}

TEST_F(RQActionStoreTest, NamesMatchExactlyAndValuesAreNeverStatementText)
{
    // Two rows named "Mail", one "mail", and names holding quotes, SQL fragments and LIKE
    // wildcards.
    const QStringList names = {
        QStringLiteral("Mail"),
        QStringLiteral("mail"),
        QStringLiteral("O'Brien \"quoted\" name"),
        QStringLiteral("x'); DROP TABLE RQActionModel; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("dots.and spaces %_"),
        QStringLiteral("Mail"),
    };
    for (const QString& n : names)
        ASSERT_TRUE(RQActionStore::insertAction(RQActionModel(n, RQActionTypeWebAddress, n + "/url")));
    ASSERT_EQ(RQActionStore::allActions().size(), names.size());

    struct Case
    {
        QString name;
        int count;
    };
    // Matching is exact and case-sensitive: "MAIL" and "Mail " find nothing, and "dots%" finds
    // nothing, so % is not a wildcard.
    const Case cases[] = {
        {QStringLiteral("Mail"), 2},
        {QStringLiteral("mail"), 1},
        {QStringLiteral("MAIL"), 0},
        {QStringLiteral("Mail "), 0},
        {QStringLiteral("O'Brien \"quoted\" name"), 1},
        {QStringLiteral("x'); DROP TABLE RQActionModel; --"), 1},
        {QStringLiteral("' OR '1'='1"), 1},
        {QStringLiteral("dots.and spaces %_"), 1},
        {QStringLiteral("dots%"), 0},
    };
    for (const Case& c : cases) {
        const auto rows = RQActionStore::actionsWithName(c.name);
        EXPECT_EQ(rows.size(), c.count) << c.name.toStdString();
        // Every returned row must carry the searched name exactly.
        for (const RQActionModel& m : rows)
            EXPECT_EQ(m.name, c.name);
    }
    const auto mails = RQActionStore::actionsWithName(QStringLiteral("Mail"));
    ASSERT_EQ(mails.size(), 2);
}

TEST_F(RQActionStoreTest, DeleteRemovesEveryRowEqualInNameTypeAndUrl)
{
    const QList<RQActionModel> rows = {
        RQActionModel(QStringLiteral("a"), 0, QStringLiteral("u")),
        RQActionModel(QStringLiteral("a"), 1, QStringLiteral("u")),
        RQActionModel(QStringLiteral("a"), 0, QStringLiteral("v")),
        RQActionModel(QStringLiteral("a"), 0, QStringLiteral("u")),
        RQActionModel(QStringLiteral("it's"), 2, QStringLiteral("file:///x'y")),
        RQActionModel(QStringLiteral("b"), 0, QStringLiteral("u")),
    };
    for (const RQActionModel& m : rows)
        ASSERT_TRUE(RQActionStore::insertAction(m));

    // Removes both a/0/u rows, the first and the fourth, and none that differ in type or url.
    EXPECT_TRUE(RQActionStore::deleteActionWithName(QStringLiteral("a"), 0, QStringLiteral("u")));
    EXPECT_TRUE(
        RQActionStore::deleteActionWithName(QStringLiteral("it's"), 2, QStringLiteral("file:///x'y")));
    // Nothing matches: the statement still ran.
    EXPECT_TRUE(RQActionStore::deleteActionWithName(QStringLiteral("A"), 0, QStringLiteral("u")));
    // A name holding SQL is only a value that matches no row, so the table stays.
    EXPECT_TRUE(RQActionStore::deleteActionWithName(QStringLiteral("' OR 1=1 --"), 0, QStringLiteral("u")));

    const auto left = RQActionStore::allActions();
    ASSERT_EQ(left.size(), 3);
    // What is left keeps insertion order: a/1/u, a/0/v, then b.
    EXPECT_EQ(left[0].type, 1);
    EXPECT_EQ(left[1].url, QStringLiteral("v"));
    EXPECT_EQ(left[2].name, QStringLiteral("b"));
}

// Rows another program or an older version wrote: a NULL name, a type that is no number,
// two rows alike. Each is read with its key, and deleting by the key removes that row
// and no other; a key no row has removes nothing and says so.
TEST_F(RQActionStoreTest, DeleteByKeyRemovesThatRowWhateverItHolds)
{
    // One row comes through the store; the others are written raw, bypassing any rule the store
    // applies on insert.
    ASSERT_TRUE(RQActionStore::insertAction(RQActionModel(QStringLiteral("kept"), 0, QStringLiteral("k"))));
    // A null QString binds as SQL NULL, and "abc" cannot become a number, so it stays text in the
    // integer-affinity column.
    for (const QVariantList& row : {QVariantList{QVariant(QMetaType::fromType<QString>()), 1, "Vexo Notes"},
                                    QVariantList{"typed", "abc", "https://x.test"},
                                    QVariantList{"twin", 0, "u"}, QVariantList{"twin", 0, "u"}})
        query(QStringLiteral("INSERT INTO RQActionModel (name, type, url) VALUES (?, ?, ?)"), row);
    const QList<RQActionModel> rows = RQActionStore::allActions();
    ASSERT_EQ(rows.size(), 5);
    // The keys are read independently, to match each row of allActions to its own _id.
    const auto keys = query(QStringLiteral("SELECT _id FROM RQActionModel ORDER BY _id"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i].id.has_value()) << i;
        EXPECT_EQ(*rows[i].id, keys[i][0].toLongLong()) << i;
    }
    const auto left = [] {
        QStringList names;
        for (const auto& row : query(QStringLiteral("SELECT _id, name FROM RQActionModel ORDER BY _id")))
            names << QStringLiteral("%1 %2").arg(row[0].toLongLong()).arg(row[1].toString());
        return names;
    };

    using Failure = RQActionStore::Failure;
    // Deletes the NULL-named row, the text-typed row and the first twin; the second twin stays, so
    // deletion by key tells apart rows that are equal in every other column.
    for (const qsizetype i : {1, 2, 3}) {
        // Preset to Other, so a success is seen to set None.
        Failure failure = Failure::Other;
        EXPECT_TRUE(RQActionStore::deleteActionWithId(*rows[i].id, &failure)) << i;
        EXPECT_EQ(failure, Failure::None) << i;
    }
    const QStringList expected{QStringLiteral("%1 kept").arg(*rows[0].id),
                               QStringLiteral("%1 twin").arg(*rows[4].id)};
    EXPECT_EQ(left(), expected);

    // Gone already: nothing is removed, and the caller is told so.
    Failure failure = Failure::None;
    // The key is gone already, so false with Gone, and nothing else changes.
    EXPECT_FALSE(RQActionStore::deleteActionWithId(*rows[1].id, &failure));
    EXPECT_EQ(failure, Failure::Gone);
    EXPECT_EQ(left(), expected);
}

// Why the actions could not be read: nothing to read is no failure, a file that is not
// a database is damaged.
TEST_F(RQActionStoreTest, AFailedReadSaysWhy)
{
    using Failure = RQActionStore::Failure;
    enum class File { None, Database, NotADatabase };
    struct Case
    {
        const char* what;
        File file;
        bool readable;
        Failure failure;
    };
    const Case cases[] = {
        {"no file", File::None, true, Failure::None},
        {"a database", File::Database, true, Failure::None},
        {"not a database", File::NotADatabase, false, Failure::Damaged},
    };
    for (const Case& c : cases) {
        QFile::remove(RQActionStore::databasePath());
        if (c.file == File::Database) {
            ASSERT_TRUE(
                RQActionStore::insertAction(RQActionModel(QStringLiteral("a"), 0, QStringLiteral("u"))));
        } else if (c.file == File::NotADatabase) {
            ASSERT_TRUE(ContainerPaths::ensureDirectory(folder()));
            QFile f(RQActionStore::databasePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 1500 bytes of text, so SQLite sees a file that is not a database.
            f.write(QByteArray("not a database\n").repeated(100));
        }
        // Preset to the opposite of the expected value, so the call must set it.
        bool readable = !c.readable;
        Failure failure = Failure::Other;
        RQActionStore::allActions(&readable, &failure);
        EXPECT_EQ(readable, c.readable) << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
    }
}

TEST_F(RQActionStoreTest, ColumnsInAnotherOrderAreReadByName)
{
    ASSERT_TRUE(ContainerPaths::ensureDirectory(folder()));
    // The table is made before the store first touches the file, with the same columns in another
    // order; the store reads the table that is already there.
    query(QStringLiteral("CREATE TABLE RQActionModel (_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                         "isLoading NVARCHAR, bookmark BLOB, url TEXT, selected NVARCHAR, type INTERGER, "
                         "name TEXT)"));
    // The second row has NULL name and url; the third has a zero-length bookmark.
    query(QStringLiteral("INSERT INTO RQActionModel (isLoading, bookmark, url, selected, type, name) "
                         "VALUES (0, x'2f61', 'file:///a', '1', 2, 'first'), "
                         "(0, NULL, NULL, '0', 1, NULL), (0, x'', 'w', '0', 0, 'third')"));
    const auto rows = RQActionStore::allActions();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("first"));
    EXPECT_EQ(rows[0].type, 2);
    EXPECT_EQ(rows[0].url, QStringLiteral("file:///a"));
    EXPECT_EQ(rows[0].bookmark, QByteArray("/a"));
    // The text '1' in selected is read as true.
    EXPECT_TRUE(rows[0].selected);
    // NULL texts stay absent; a zero-length bookmark is none.
    EXPECT_TRUE(rows[1].name.isNull());
    EXPECT_TRUE(rows[1].url.isNull());
    EXPECT_TRUE(rows[2].bookmark.isNull());
}

TEST_F(RQActionStoreTest, AFileThatIsNotADatabaseIsLeftAloneAndReadsEmpty)
{
    ASSERT_TRUE(ContainerPaths::ensureDirectory(folder()));
    const QByteArray garbage = QByteArray("this is not an SQLite database\n").repeated(200);
    {
        QFile f(RQActionStore::databasePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    g_logged.clear();
    // Installed only around the store calls, so just the store's messages are captured; restored
    // before the asserts.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    // The list is empty because the file cannot be read, and the caller can tell.
    bool readable = true;
    EXPECT_TRUE(RQActionStore::allActions(&readable).isEmpty());
    EXPECT_FALSE(readable);
    EXPECT_TRUE(RQActionStore::actionsWithName(QStringLiteral("x")).isEmpty());
    EXPECT_FALSE(RQActionStore::insertAction(RQActionModel(QStringLiteral("x"), 0, QStringLiteral("y"))));
    EXPECT_FALSE(RQActionStore::deleteActionWithName(QStringLiteral("x"), 0, QStringLiteral("y")));
    qInstallMessageHandler(previous);
    // One message for each of the four calls.
    ASSERT_EQ(g_logged.size(), 4);
    for (const QString& line : g_logged) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("vexo.actions: "))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("not a database"))) << line.toStdString();
    }

    QFile f(RQActionStore::databasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is not changed, and no other file has been added next to it.
    EXPECT_EQ(f.readAll(), garbage);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files),
              QStringList{QStringLiteral("RQActionModel_v1.0.sqlite")});
}

TEST_F(RQActionStoreTest, AFailedInsertChangesNothing)
{
    ASSERT_TRUE(RQActionStore::insertAction(RQActionModel(QStringLiteral("keep"), 0, QStringLiteral("u"))));
    // A table that refuses new rows.
    query(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON RQActionModel BEGIN "
                         "SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(RQActionStore::insertAction(RQActionModel(QStringLiteral("new"), 0, QStringLiteral("v"))));
    // The failed insert leaves the existing row as it was.
    EXPECT_EQ(namesOf(RQActionStore::allActions()), QStringList{QStringLiteral("keep")});
}

// A failed write says why, as far as the user can act on it: a file SQLite may only read
// and a folder that cannot be made cannot be written, a file that is not a database is
// damaged, and a write lock held by another connection is something else (trying
// again helps there).
TEST_F(RQActionStoreTest, AFailedWriteSaysWhy)
{
    using Failure = RQActionStore::Failure;
    const RQActionModel row(QStringLiteral("a"), 0, QStringLiteral("u"));
    const auto insertFails = [&] {
        Failure failure = Failure::None;
        EXPECT_FALSE(RQActionStore::insertAction(row, &failure));
        return failure;
    };
    const auto deleteFails = [&] {
        Failure failure = Failure::None;
        EXPECT_FALSE(RQActionStore::deleteActionWithName(row.name, row.type, row.url, &failure));
        return failure;
    };
    // The row's key is 1: the first row of the file.
    const auto deleteByKeyFails = [&] {
        Failure failure = Failure::None;
        EXPECT_FALSE(RQActionStore::deleteActionWithId(1, &failure));
        return failure;
    };
    Failure failure = Failure::Other;
    ASSERT_TRUE(RQActionStore::insertAction(row, &failure));
    EXPECT_EQ(failure, Failure::None);

    // A write version above 2 in the header: the rows can be read, not written.
    {
        QFile f(RQActionStore::databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Offset 18 of the SQLite header holds the write version; above 2, SQLite opens the file
        // read-only, so reads work and writes fail.
        ASSERT_TRUE(f.seek(18));
        ASSERT_EQ(f.write("\x03", 1), 1);
    }
    EXPECT_EQ(namesOf(RQActionStore::allActions()), QStringList{QStringLiteral("a")});
    EXPECT_EQ(insertFails(), Failure::ReadOnly);
    EXPECT_EQ(deleteFails(), Failure::ReadOnly);
    EXPECT_EQ(deleteByKeyFails(), Failure::ReadOnly);

    {
        QFile f(RQActionStore::databasePath());
        // Truncated and refilled, so the file at the same path is no longer a database.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("not a database\n").repeated(100));
    }
    EXPECT_EQ(insertFails(), Failure::Damaged);
    EXPECT_EQ(deleteFails(), Failure::Damaged);
    EXPECT_EQ(deleteByKeyFails(), Failure::Damaged);

    // Held by another connection's write transaction.
    ASSERT_TRUE(QFile::remove(RQActionStore::databasePath()));
    ASSERT_TRUE(RQActionStore::insertAction(row));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(RQActionStore::databasePath());
        ASSERT_TRUE(db.open());
        // BEGIN IMMEDIATE takes the write lock, so the store's insert finds the database busy.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
        EXPECT_EQ(insertFails(), Failure::Other);
        // Rolled back before close, so the lock is gone for the steps that follow.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    // Only after db has left its scope, so the connection is no longer in use.
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));

    // The folder cannot be made: a file stands where it belongs.
    QDir(folder()).removeRecursively();
    {
        // An empty file at the folder's path, so the folder cannot be created.
        QFile f(folder());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(insertFails(), Failure::ReadOnly);
    // The file is removed so that later tests can create the folder.
    QFile::remove(folder());
}
