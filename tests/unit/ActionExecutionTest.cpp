// The assistant's executions of user actions, applications and web searches: the
// name normaliser, the engines and their addresses, and every open fallback.
#include "app/RQAssistantDispatcher.h"
#include "app/RQFeatureWindows.h"
#include "app/RQVexoMainViewController.h"
#include "platform/Platform.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include <QLabel>

#include "doubles/FakeWorkspace.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionStore.h"
#include "support/MainQueueDrain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fake platform, a workspace that records every request as text, and a
// dispatcher wired to both. Members are built in declaration order, and the windows and the
// dispatcher take `*platform->mainQueue`, so `platform` has to stay declared above them. The
// dispatcher is handed the fixture's own `workspace`, not the platform's.
class ActionExecutionTest : public ::testing::Test
{
protected:
    // Each test starts with no stored actions, no location or engine setting, English texts, and a
    // services path that holds no file until `writeServices` writes one.
    void SetUp() override
    {
        // The whole folder holding the database is removed, not only the file, so nothing stored
        // by an earlier test can match a name here.
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.removeObjectForKey(QStringLiteral("K_IpLocation"));
        d.removeObjectForKey(QStringLiteral("K_searchEngineString"));
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        qputenv("VEXO_SERVICES_FILE", (m_dir.path() + QStringLiteral("/services.conf")).toUtf8());
    }
    // Unsets the services path and removes the database folder again, so later suites do not see
    // this suite's actions.
    void TearDown() override
    {
        qunsetenv("VEXO_SERVICES_FILE");
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
    }

    // `ASSERT_TRUE` inside a void helper only returns from the helper, so a failed open stops the
    // write but not the calling test.
    void writeServices(const QByteArray& content)
    {
        QFile f(m_dir.path() + QStringLiteral("/services.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // Lets the queued openings run.
    void drain() { ASSERT_TRUE(drainMainQueue(*platform->mainQueue)); }

    // Deleted with the fixture, together with the services file and any file a test creates in it.
    QTemporaryDir m_dir;
    // Requests are recorded as text such as `openURL <address>`; a request listed in `failing`, or
    // any request once `failsAll` is set, fails.
    FakeWorkspace workspace;
    // Its main queue holds the openings that `drain()` runs.
    std::unique_ptr<Platform> platform = Platform::createFake();
    // Owns the failure window that the dispatcher shows when every way of opening has failed.
    RQFeatureWindows windows{*platform->mainQueue};
    RQAssistantDispatcher dispatcher{*platform->mainQueue, windows, &workspace};
};

} // namespace

// The normal form lowercases the text and keeps only letters, combining marks and digits, with
// compatibility forms folded to plain letters. For example, `Mail-2.0` loses `-` and `.` and
// becomes `mail20`.
TEST_F(ActionExecutionTest, NormaliserKeepsLettersMarksAndDigitsOfAnyScriptFoldedAlike)
{
    struct Case
    {
        QString in;
        // The expected result is a null string only for null or empty input; text with nothing to
        // keep gives an empty, non-null string.
        QString out; // null: absent
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral(""), QString()},
        {QStringLiteral("Open Safari!"), QStringLiteral("opensafari")},
        {QStringLiteral("打开 计算器。"), QStringLiteral("打开计算器")},
        {QStringLiteral("Mail-2.0"), QStringLiteral("mail20")},
        {QStringLiteral("ÄÖÜ straße"), QStringLiteral("äöüstraße")},
        // A combining mark composes with its letter; one that composes with nothing stays.
        {QString::fromUtf8("Cafe\xcc\x81!"), QStringLiteral("caf\u00E9")},
        {QStringLiteral("x\u20DD"), QStringLiteral("x\u20DD")},
        {QStringLiteral("١٢٣ ٤"), QStringLiteral("١٢٣٤")}, // Arabic-Indic digits
        {QStringLiteral("𠀀b"), QStringLiteral("𠀀b")},    // a letter outside the basic plane
        // Compatibility forms are their plain letters.
        {QStringLiteral("𝐀b"), QStringLiteral("ab")},
        {QStringLiteral("\uFF25\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45"), QStringLiteral("example")},
        {QStringLiteral("\uFB01le"), QStringLiteral("file")},
        {QStringLiteral("新年快乐🎉"), QStringLiteral("新年快乐")},
        {QStringLiteral("!?。, ;"), QStringLiteral("")},
        {QStringLiteral("\t\n "), QStringLiteral("")},
    };
    // The loop checks both nullness and equality, because `QString` equality treats null and empty
    // as the same. The `isNull` check is what separates `""` for `!?。, ;` from the null result for
    // empty input.
    for (const Case& c : cases) {
        const QString got = RQAssistantDispatcher::deleteCharacters(c.in);
        EXPECT_EQ(got.isNull(), c.out.isNull()) << c.in.toStdString();
        EXPECT_EQ(got, c.out) << c.in.toStdString();
    }
}

// With a true location, including the string `YES`, Google is chosen only when the engine is
// exactly `Google`, so `google`, an empty string and an absent engine all give Baidu. With a false
// location (`false` or `NO`) or no location at all, Baidu is chosen only when the engine is
// exactly `Baidu`. For example, `{false, "Bing"}` gives Google.
TEST_F(ActionExecutionTest, EngineFollowsTheLocationAndTheChosenEngine)
{
    struct Case
    {
        // An invalid variant means the key is removed, not stored as empty.
        QVariant ipLocation; // invalid: absent
        QVariant engine;
        bool google;
    };
    const Case cases[] = {
        {true, QStringLiteral("Google"), true},
        {true, QStringLiteral("Baidu"), false},
        {true, QVariant(), false},
        {true, QStringLiteral(""), false},
        {true, QStringLiteral("google"), false},
        {QStringLiteral("YES"), QStringLiteral("Google"), true},
        {false, QStringLiteral("Baidu"), false},
        {false, QStringLiteral("Google"), true},
        {false, QVariant(), true},
        {false, QStringLiteral("Bing"), true},
        {QStringLiteral("NO"), QStringLiteral("Baidu"), false},
        {QStringLiteral("NO"), QVariant(), true},
        {QVariant(), QVariant(), true},
    };
    UserDefaults& d = UserDefaults::standardUserDefaults();
    // Both keys are set or removed in every case, so no value carries over from the previous row.
    for (const Case& c : cases) {
        if (c.ipLocation.isValid())
            d.setObject(c.ipLocation, QStringLiteral("K_IpLocation"));
        else
            d.removeObjectForKey(QStringLiteral("K_IpLocation"));
        if (c.engine.isValid())
            d.setObject(c.engine, QStringLiteral("K_searchEngineString"));
        else
            d.removeObjectForKey(QStringLiteral("K_searchEngineString"));
        // The base address ends with the query parameter's name and `=`, so the search text is
        // appended directly after it.
        EXPECT_EQ(dispatcher.getbaseUrl(), c.google ? QStringLiteral("https://www.google.com/search?q=")
                                                    : QStringLiteral("https://www.baidu.com/s?ie=UTF-8&wd="))
            << c.ipLocation.toString().toStdString() << " / " << c.engine.toString().toStdString();
    }
}

// Writing the services file replaces only the hosts; an added port is kept, and the path and query
// prefix stay the same. With a false location and no engine set Google is used, and storing
// `Baidu` switches to the Baidu host.
TEST_F(ActionExecutionTest, EngineHostsAreSettings)
{
    writeServices("[search]\ngoogle_host=127.0.0.1:8443\nbaidu_host=baidu.test\n");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setBool(false, QStringLiteral("K_IpLocation"));
    EXPECT_EQ(dispatcher.getbaseUrl(), QStringLiteral("https://127.0.0.1:8443/search?q="));
    d.setObject(QStringLiteral("Baidu"), QStringLiteral("K_searchEngineString"));
    EXPECT_EQ(dispatcher.getbaseUrl(), QStringLiteral("https://baidu.test/s?ie=UTF-8&wd="));
}

// The whole text becomes a single escaped query value. `&`, `=`, `#`, `+`, `?`, `/`, `:` and `%`
// are all escaped, a space becomes `%20` rather than `+`, and non-ASCII text is escaped as UTF-8
// bytes. A null query leaves the bare prefix.
TEST_F(ActionExecutionTest, SearchQueryIsOneEscapedQueryComponent)
{
    struct Case
    {
        QString query;
        const char* google;
    };
    const Case cases[] = {
        {QStringLiteral("hello world"), "https://www.google.com/search?q=hello%20world"},
        {QStringLiteral("a&b=c#d"), "https://www.google.com/search?q=a%26b%3Dc%23d"},
        {QStringLiteral("1+1?/:"), "https://www.google.com/search?q=1%2B1%3F%2F%3A"},
        {QStringLiteral("100% sure"), "https://www.google.com/search?q=100%25%20sure"},
        {QStringLiteral("天气"), "https://www.google.com/search?q=%E5%A4%A9%E6%B0%94"},
        {QString(), "https://www.google.com/search?q="},
    };
    // A false location with no engine stored selects Google for this table.
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("K_IpLocation"));
    for (const Case& c : cases) {
        // Clearing the requests each round lets the check expect exactly one request per query.
        workspace.requests.clear();
        EXPECT_TRUE(dispatcher.searchWebWithText(c.query));
        EXPECT_EQ(workspace.requests, QStringList{QStringLiteral("openURL ") + QLatin1String(c.google)});
        // `mid(8)` drops the eight characters of `openURL ` to leave the address itself.
        const QUrl opened(workspace.requests.value(0).mid(8));
        // Decoding the opened address gives back `q=` followed by the exact text, so nothing was
        // lost or split while escaping.
        EXPECT_EQ(opened.query(QUrl::FullyDecoded), QStringLiteral("q=") + c.query) << c.query.toStdString();
    }
    // Baidu escapes the same way: the spaces and `&` in `今天 & 明天` become `%20` and `%26`.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("Baidu"),
                                                   QStringLiteral("K_searchEngineString"));
    workspace.requests.clear();
    dispatcher.searchWebWithText(QStringLiteral("今天 & 明天"));
    EXPECT_EQ(workspace.requests,
              QStringList{
                  QStringLiteral("openURL https://www.baidu.com/s?ie=UTF-8&wd=%E4%BB%8A%E5%A4%A9%20%26%20%E6%"
                                 "98%8E%E5%A4%A9")});
}

// `openActionWithName` returns true when no stored action matches and false once one has matched,
// even if its launch then fails. `My Mail!` and `my-mail` both normalise to `mymail`. `MY MAIL`
// normalises the same way and opens only the first of the two in store order.
TEST_F(ActionExecutionTest, FirstActionInStoreOrderWhoseNormalNameMatchesOpens)
{
    // The store is still empty, so no action matches.
    EXPECT_TRUE(dispatcher.openActionWithName(QStringLiteral("mail")));
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("My Mail!"), RQActionTypeApplication, QStringLiteral("Thunderbird"))));
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("my-mail"), RQActionTypeApplication, QStringLiteral("Evolution"))));
    ASSERT_TRUE(RQActionStore::insertAction(
        RQActionModel(QStringLiteral("。"), RQActionTypeApplication, QStringLiteral("X"))));

    // Only one launch is requested, for the first match in store order.
    EXPECT_FALSE(dispatcher.openActionWithName(QStringLiteral("MY MAIL")));
    EXPECT_EQ(workspace.requests, QStringList{QStringLiteral("launchApplication Thunderbird")});
    // The normal form is never written back.
    EXPECT_EQ(RQActionStore::allActions().first().name, QStringLiteral("My Mail!"));

    workspace.requests.clear();
    // `calendar` matches nothing; `!!` and a null name normalise to empty and match nothing
    // either, not even the action named `。`.
    EXPECT_TRUE(dispatcher.openActionWithName(QStringLiteral("calendar")));
    EXPECT_TRUE(dispatcher.openActionWithName(QStringLiteral("!!")));
    EXPECT_TRUE(dispatcher.openActionWithName(QString()));
    // A failed launch shows nothing.
    workspace.failsAll = true;
    EXPECT_FALSE(dispatcher.openActionWithName(QStringLiteral("mymail")));
    // The launch, if any, runs only when the queue is drained, and even then no failure window is
    // created.
    drain();
    EXPECT_EQ(windows.vexoRecordFailedWindowController(), nullptr);
}

// A web action tries `openURL` first and then Safari; a file action tries `openFile`, then
// TextEdit, then Preview. The failure window appears only when every step has failed. Targets that
// are not http, https or a host name request nothing at all and show the failure window straight
// away.
TEST_F(ActionExecutionTest, WebAndFileActionsFallBackInOrderAndReportFailure)
{
    struct Case
    {
        qint64 type;
        QString url;
        QStringList failing;
        QStringList expected;
        bool failureShown;
    };
    // This path need not exist: a plain path is passed to `openFile` as it stands.
    const QString readme = QStringLiteral("/home/u/read me.txt");
    // Only this unescaped name is created on disk, so the escaped `typed` address can only resolve
    // by decoding `%20`.
    const QString typedFile = m_dir.path() + QStringLiteral("/read me.txt");
    const QString typed = m_dir.path() + QStringLiteral("/read%20me.txt");
    ASSERT_TRUE(QFile(typedFile).open(QIODevice::WriteOnly));
    const Case cases[] = {
        {0, QStringLiteral("www.example.com"), {}, {QStringLiteral("openURL http:www.example.com")}, false},
        {0,
         QStringLiteral("https://www.example.com/a"),
         {},
         {QStringLiteral("openURL https://www.example.com/a")},
         false},
        // Any other host name goes with https:// in front; blanks at the ends are left out.
        {0,
         QStringLiteral("example.com/http"),
         {},
         {QStringLiteral("openURL https://example.com/http")},
         false},
        {0, QStringLiteral(" www.example.com "), {}, {QStringLiteral("openURL http:www.example.com")}, false},
        {0,
         QStringLiteral(" https://wiki.example.test/a b "),
         {},
         {QStringLiteral("openURL https://wiki.example.test/a%20b")},
         false},
        {0,
         QStringLiteral("www.example.com"),
         {QStringLiteral("openURL http:www.example.com")},
         {QStringLiteral("openURL http:www.example.com"),
          QStringLiteral("openFileWithApplication http:www.example.com Safari")},
         false},
        {0,
         QStringLiteral("http://x.test"),
         {QStringLiteral("openURL http://x.test"),
          QStringLiteral("openFileWithApplication http://x.test Safari")},
         {QStringLiteral("openURL http://x.test"),
          QStringLiteral("openFileWithApplication http://x.test Safari")},
         true},
        // Another scheme, or no address at all: nothing is opened, not even by the fallback.
        {0, QStringLiteral("not an address"), {}, {}, true},
        {0, QStringLiteral("javascript:alert(1)"), {}, {}, true},
        {0, QStringLiteral("file:///etc/shadow"), {}, {}, true},
        {0, QStringLiteral("ftp://example.com/x"), {}, {}, true},
        {0, QStringLiteral("gedit"), {}, {}, true},
        // A file URL typed by hand: escaped, as only the name without escapes exists.
        {2, QStringLiteral("file://") + typed, {}, {QStringLiteral("openFile ") + typedFile}, false},
        {2, readme, {}, {QStringLiteral("openFile ") + readme}, false},
        {2,
         QStringLiteral("file:///a/b"),
         {QStringLiteral("openFile /a/b")},
         {QStringLiteral("openFile /a/b"), QStringLiteral("openFileWithApplication /a/b TextEdit")},
         false},
        {2,
         QStringLiteral("file:///a/b"),
         {QStringLiteral("openFile /a/b"), QStringLiteral("openFileWithApplication /a/b TextEdit")},
         {QStringLiteral("openFile /a/b"), QStringLiteral("openFileWithApplication /a/b TextEdit"),
          QStringLiteral("openFileWithApplication /a/b Preview")},
         false},
        {2,
         QStringLiteral("file:///a/b"),
         {QStringLiteral("openFile /a/b"), QStringLiteral("openFileWithApplication /a/b TextEdit"),
          QStringLiteral("openFileWithApplication /a/b Preview")},
         {QStringLiteral("openFile /a/b"), QStringLiteral("openFileWithApplication /a/b TextEdit"),
          QStringLiteral("openFileWithApplication /a/b Preview")},
         true},
    };
    for (const Case& c : cases) {
        // The store is emptied for every case, because otherwise an earlier row named `target`,
        // first in store order, would be the one opened.
        QDir(QFileInfo(RQActionStore::databasePath()).absolutePath()).removeRecursively();
        ASSERT_TRUE(RQActionStore::insertAction(RQActionModel(QStringLiteral("target"), c.type, c.url)));
        workspace.requests.clear();
        // The fake fails exactly the requests listed for this case.
        workspace.failing = QSet<QString>(c.failing.begin(), c.failing.end());
        // Closes any failure window left by the previous case, so the check below sees only this
        // case's window.
        windows.closeAllAlter();
        // `Target` normalises to `target`, so a match always happens and the call returns false.
        EXPECT_FALSE(dispatcher.openActionWithName(QStringLiteral("Target")));
        // Web and file openings run after the caller's step.
        EXPECT_TRUE(workspace.requests.isEmpty()) << c.url.toStdString();
        // Runs the queued openings and their fallbacks.
        drain();
        EXPECT_EQ(workspace.requests, c.expected) << c.url.toStdString();
        RQVexoRecordFailedWindowController* failure = windows.vexoRecordFailedWindowController();
        // `ASSERT_EQ` ends the test on a mismatch, so `failure` is only used below when the case
        // expects a window.
        ASSERT_EQ(failure != nullptr, c.failureShown) << c.url.toStdString();
        if (failure) {
            EXPECT_TRUE(failure->isVisible());
            EXPECT_EQ(failure->recordingFailTitleTF()->text(),
                      RQChangeLanguage::localizedString(
                          QStringLiteral("foundation_app_actionSetting_actionOpenError")));
        }
    }
}

// The dispatcher takes the names of the workspace's applications in the workspace's order; with no
// workspace the list is empty.
TEST_F(ActionExecutionTest, InstalledApplicationNamesComeFromTheWorkspace)
{
    workspace.applications = {{QStringLiteral("Calculator"), QIcon()},
                              {QStringLiteral("Text Editor"), QIcon()}};
    EXPECT_EQ(dispatcher.installedApplicationNames(),
              (QStringList{QStringLiteral("Calculator"), QStringLiteral("Text Editor")}));
    dispatcher.setWorkspace(nullptr);
    EXPECT_TRUE(dispatcher.installedApplicationNames().isEmpty());

    // The coordinator's list is rebuilt, not added to.
    static_cast<FakeWorkspace&>(*platform->workspace).applications = workspace.applications;
    RQVexoMainViewController controller(*platform);
    EXPECT_EQ(controller.nameArray,
              (QStringList{QStringLiteral("Calculator"), QStringLiteral("Text Editor")}));
    // A stale entry shows whether `baseData` replaces the list or appends to it.
    controller.nameArray = {QStringLiteral("stale")};
    controller.baseData();
    EXPECT_EQ(controller.nameArray,
              (QStringList{QStringLiteral("Calculator"), QStringLiteral("Text Editor")}));
    // With no workspace, a rebuild leaves the list empty.
    controller.setWorkspace(nullptr);
    controller.baseData();
    EXPECT_TRUE(controller.nameArray.isEmpty());
}

TEST_F(ActionExecutionTest, RepliedAddressesOpenOnlyWhenHttpOrHttps)
{
    struct Case
    {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://video.example.com/v?id=1#t", true},
        {"HTTP://video.example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"smb://host/share", false},
        {"http:///nohost", false},
        {"", false},
    };
    for (const Case& c : cases) {
        workspace.requests.clear();
        EXPECT_EQ(dispatcher.openReplyAddress(QUrl(QString::fromLatin1(c.url))), c.opened) << c.url;
        EXPECT_EQ(workspace.requests.size(), c.opened ? 1 : 0) << c.url;
    }
}

TEST_F(ActionExecutionTest, AddressTestAndBookmarks)
{
    struct Case
    {
        QString text;
        bool url;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("www.example.com"), true},
        {QStringLiteral("http://example.com:8080/a/b?x=1&y=2"), true},
        {QStringLiteral("https://a-b.example.com/"), true},
        {QStringLiteral("www."), false},
        {QStringLiteral("example.com"), false},
        {QStringLiteral("ftp://example.com"), false},
        {QStringLiteral("http://exa mple.com"), false},
        {QStringLiteral("see http://example.com"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RQAssistantDispatcher::isUrlString(c.text), c.url) << c.text.toStdString();

    QTemporaryDir dir;
    // The space in the file name checks that the bookmark's URL matches `QUrl::fromLocalFile`
    // exactly.
    const QString file = dir.path() + QStringLiteral("/a b.txt");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(RQAssistantDispatcher::urlFromBookmark(file.toUtf8()), QUrl::fromLocalFile(file));
    EXPECT_TRUE(RQAssistantDispatcher::urlFromBookmark((file + QStringLiteral(".gone")).toUtf8()).isEmpty());
    EXPECT_TRUE(RQAssistantDispatcher::urlFromBookmark(QByteArray()).isEmpty());
    EXPECT_TRUE(RQAssistantDispatcher::urlFromBookmark("relative/path").isEmpty());
}
