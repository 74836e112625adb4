// The about window and the version window: what they show, the version window's own
// lookup with its two states, and which download addresses Update opens.
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "support/StandInHttpsServer.h"
#include "support/SystemLogRecorder.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/VersionLookupStandIn.h"
#include "support/Wait.h"
#include "ui/windows/RQVexoAboutWindowController.h"
#include "ui/windows/RQVexoVersionWindowController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Receives what the desktop would be asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler of each scheme, so QDesktopServices::openUrl calls open
    // instead of launching anything. The non-web schemes are included so that opening one is
    // recorded and fails the test.
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "mailto", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // URL handlers are global to the process, so each one is removed when the recorder goes.
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "mailto", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler names this slot as a string, so it must stay a slot with this name.
    void open(const QUrl& url) { opened << url; }
};

class Windows : public ::testing::Test
{
protected:
    // Every window test starts with English strings.
    void SetUp() override { RQChangeLanguage::setUserLanguage(QStringLiteral("en")); }
    void TearDown() override
    {
        // Runs any deletion that a closed window has left pending before the next test, and clears
        // the application version the test set.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::setApplicationVersion(QString());
    }
    static QString text(const char* key)
    {
        // Looks up the string in the current language. The tests compare against this wherever the
        // exact wording is not the point.
        return RQChangeLanguage::localizedString(QString::fromLatin1(key));
    }
    // Waits until the lookup started after `before` lines of the HTTP client's log has
    // ended (the client logs every reply and failure) and what that queued has run.
    bool answered(qsizetype before)
    {
        return waitUntil([&] { return http.size() > before; }) && waitForQueued();
    }

    TestHome home;
    // Records the lines logged under the HTTP client's category. Its size counts the replies and
    // failures so far.
    SystemLogRecorder http{{QStringLiteral("vexo.net.http")}};
};

} // namespace

TEST_F(Windows, AboutShowsTheVersionTitleAndChosenBackground)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    // Pairs what is stored under ColorSettingBg with the background the window shows. An absent or
    // empty value falls back to the first image.
    const struct
    {
        QVariant stored;
        QString shown;
    } cases[] = {{QVariant(), QStringLiteral("bgImage-1")},
                 {QVariant(QString()), QStringLiteral("bgImage-1")},
                 {QVariant(QStringLiteral("bgImage-3")), QStringLiteral("bgImage-3")},
                 // Names of no image: the first background, the stored name kept.
                 {QVariant(QStringLiteral("bgImage-9")), QStringLiteral("bgImage-1")},
                 {QVariant(QStringLiteral("../images/bgImage-2")), QStringLiteral("bgImage-1")}};
    for (const auto& [stored, shown] : cases) {
        // Each value is stored before the window is built, and the window already shows the
        // matching background before it is shown.
        UserDefaults::standardUserDefaults().setObject(stored, QStringLiteral("ColorSettingBg"));
        auto* about = new RQVexoAboutWindowController();
        QPointer<RQVexoAboutWindowController> guard(about);
        EXPECT_EQ(about->versionLabelTF()->text(), QStringLiteral("Version 1.4.2"));
        EXPECT_EQ(about->aboutTitleTF()->text(), text("foundation_app_list_TitleString"));
        EXPECT_NE(about->aboutTitleTF()->text(), QStringLiteral("foundation_app_list_TitleString"));
        EXPECT_EQ(about->backgroundImageName(), shown);
        EXPECT_FALSE(about->bgImageView()->pixmap().isNull());
        // The window only reads the setting. It leaves an unknown name stored as it was.
        EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("ColorSettingBg")),
                  stored);
        EXPECT_TRUE(about->bgImageView()->hasScaledContents());
        about->show();
        about->close();
        // Closing the window schedules its deletion. Running deferred deletes now lets the guard
        // be checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "a closed about window goes away";
    }
}

TEST_F(Windows, VersionWindowOffersOnlyANewerVersion)
{
    // Each case pairs the running version and the server's reply with whether an update is offered
    // and the version shown afterwards. The version numbers are compared part by part as numbers,
    // so 1.10 is newer than 1.9. A missing, empty or non-string version, or a reply that is not an
    // object, offers nothing.
    const struct
    {
        const char* running;
        QByteArray reply;
        bool offered;
        QString shown;
    } cases[] = {
        {"1.2.0", R"({"data":{"ver":"1.2.1","url":"https://dl.example.test/a"}})", true,
         QStringLiteral("1.2.1")},
        {"1.2.0", R"({"data":{"ver":"1.2.0","url":"https://dl.example.test/a"}})", false,
         QStringLiteral("1.2.0")},
        {"1.10", R"({"data":{"ver":"1.9","url":"https://dl.example.test/a"}})", false,
         QStringLiteral("1.10")},
        {"1.9", R"({"data":{"ver":"1.10","url":"https://dl.example.test/a"}})", true, QStringLiteral("1.10")},
        {"1.2.0", R"({"data":{"ver":"","url":"https://dl.example.test/a"}})", false, QStringLiteral("1.2.0")},
        {"1.2.0", R"({"data":{"ver":3,"url":"https://dl.example.test/a"}})", false, QStringLiteral("1.2.0")},
        {"1.2.0", R"([1,2])", false, QStringLiteral("1.2.0")},
    };
    // One server serves every case. Each case queues one expected lookup with its reply.
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    // Points the version lookup at this server.
    TestServiceSettings::write({{QStringLiteral("product/version_host"), server.hostSetting()}});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " " + c.reply.toStdString());
        QCoreApplication::setApplicationVersion(QString::fromLatin1(c.running));
        server.expect(
            VersionLookupStandIn::expectation(),
            StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json", c.reply));
        const qsizetype before = http.size();
        // A window is built for each case and starts its lookup without being shown. The checks
        // below see its state before the answer arrives.
        RQVexoVersionWindowController window;
        // The current state, from load.
        EXPECT_EQ(window.versionTF()->text(), QString::fromLatin1(c.running));
        EXPECT_EQ(window.versionNameTF()->text(), text("other_app_version"));
        EXPECT_FALSE(window.sureBtn()->isHidden());
        EXPECT_TRUE(window.afterBtn()->isHidden());
        EXPECT_TRUE(window.updateBtn()->isHidden());
        EXPECT_EQ(window.sureBtn()->text(), text("other_app_version_sure"));
        EXPECT_EQ(window.afterBtn()->text(), text("other_app_version_after"));
        EXPECT_EQ(window.updateBtn()->text(), text("other_app_version_update"));

        // n counts the requests made so far, so each window makes exactly one.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == n + 1; }));
        ++n;
        ASSERT_TRUE(answered(before));
        EXPECT_EQ(window.versionTF()->text(), c.shown);
        // An offered update replaces OK with Later and Update and shows the newer version.
        // Otherwise the running version stays.
        EXPECT_EQ(window.versionNameTF()->text(),
                  c.offered ? text("other_app_versionUpdate") : text("other_app_version"));
        EXPECT_EQ(window.sureBtn()->isHidden(), c.offered);
        EXPECT_EQ(window.afterBtn()->isHidden(), !c.offered);
        EXPECT_EQ(window.updateBtn()->isHidden(), !c.offered);
    }
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
}

TEST_F(Windows, VersionWindowAfterAFailedLookupStaysCurrent)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    TestServiceSettings::write({{QStringLiteral("product/version_host"), server.hostSetting()}});
    // A 503 that carries a newer version must not offer it: the status decides, not the body.
    server.expect(VersionLookupStandIn::expectation(),
                  StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 503, "application/json",
                                            R"({"data":{"ver":"9.0","url":"https://dl.example.test/a"}})"));
    {
        const qsizetype before = http.size();
        RQVexoVersionWindowController window;
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        ASSERT_TRUE(answered(before));
        EXPECT_FALSE(window.sureBtn()->isHidden());
        EXPECT_TRUE(window.updateBtn()->isHidden());
        // versionDic stays empty, so Update has nothing to open.
        EXPECT_TRUE(window.versionDic.isEmpty());
    }
    // A window closed before its answer arrives is simply gone.
    server.expect(VersionLookupStandIn::expectation(),
                  StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json",
                                            R"({"data":{"ver":"9.0","url":"https://dl.example.test/a"}})", {},
                                            150));
    const qsizetype before = http.size();
    // A window on the heap, closed and deleted after its request reaches the server but before the
    // reply is handled.
    auto* window = new RQVexoVersionWindowController();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(answered(before)); // the late answer finds no window
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
}

// A lookup that cannot be made, gets no answer or an answer without a version leaves
// the window current and says why, naming the setting to add when the address is not
// set; a lookup that answers, newer or not, says nothing of the kind.
TEST_F(Windows, VersionWindowSaysWhyTheCheckCouldNotRun)
{
    using Action = StandInHttpsServer::Action;
    // Each case pairs a setup with the text key the window should show for it. A missing host, a
    // server error, a body that is not JSON, or a body with no version each show a reason. A
    // current or newer version shows none.
    const struct
    {
        const char* what;
        bool hostSet;
        StandInHttpsServer::Reply reply;
        const char* key; // of the text shown; none when nothing went wrong
    } cases[] = {
        {"no address", false, {}, "other_app_version_checkNotSetString"},
        {"server error",
         true,
         {Action::Answer, 503, "application/json",
          R"({"data":{"ver":"9.0","url":"https://dl.example.test/a"}})"},
         "other_app_version_checkFailedString"},
        {"not JSON",
         true,
         {Action::Answer, 200, "application/json", "<html>"},
         "other_app_version_checkFailedString"},
        {"no version",
         true,
         {Action::Answer, 200, "application/json", R"({"data":{"url":"https://dl.example.test/a"}})"},
         "other_app_version_checkNoVersionString"},
        {"no data",
         true,
         {Action::Answer, 200, "application/json", R"({"code":0})"},
         "other_app_version_checkNoVersionString"},
        {"current",
         true,
         {Action::Answer, 200, "application/json",
          R"({"data":{"ver":"1.0.0","url":"https://dl.example.test/a"}})"},
         nullptr},
        {"newer",
         true,
         {Action::Answer, 200, "application/json",
          R"({"data":{"ver":"1.0.1","url":"https://dl.example.test/a"}})"},
         nullptr},
    };
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    StandInHttpsServer server;
    ASSERT_TRUE(server.start());
    // Every case runs in every language, so each reason text is checked in each strings table.
    for (const char* language : {"en", "zh-Hans", "zh-Hant", "zh-HK", "ja"}) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(language));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.what);
            // The service settings are written anew for each case, without the host for "no
            // address". The returned path is the file that the not-set text names.
            const QString servicesFile = TestServiceSettings::write(
                c.hostSet
                    ? QMap<QString, QString>{{QStringLiteral("product/version_host"), server.hostSetting()}}
                    : QMap<QString, QString>{});
            // With no host set, no request may reach the server.
            const qsizetype requests = server.requests().size();
            if (c.hostSet)
                server.expect(VersionLookupStandIn::expectation(), c.reply);
            const qsizetype before = http.size();
            RQVexoVersionWindowController window;
            window.show();
            auto* why = window.findChild<QLabel*>(QStringLiteral("versionCheckTF"));
            ASSERT_NE(why, nullptr);
            EXPECT_TRUE(why->isHidden()) << "before the answer";
            ASSERT_TRUE(answered(before));
            EXPECT_EQ(server.requests().size(), requests + (c.hostSet ? 1 : 0));
            EXPECT_EQ(why->isHidden(), c.key == nullptr);
            if (c.key) {
                // "%@" in the string stands for the path of the settings file.
                const QString expected = text(c.key).replace(QStringLiteral("%@"), servicesFile);
                EXPECT_EQ(why->text(), expected);
                // A key missing from the table comes back as the key itself, which this check
                // rules out.
                EXPECT_NE(text(c.key), QString::fromLatin1(c.key)) << "not in the strings table";
                if (!c.hostSet) {
                    EXPECT_TRUE(why->text().contains(QStringLiteral("[product]")));
                    EXPECT_TRUE(why->text().contains(QStringLiteral("version_host")));
                    EXPECT_TRUE(why->text().contains(servicesFile));
                }
                // Still the current state, the whole text inside the window.
                EXPECT_FALSE(window.sureBtn()->isHidden());
                EXPECT_TRUE(window.updateBtn()->isHidden());
                EXPECT_EQ(window.versionTF()->text(), QStringLiteral("1.0.0"));
                // Waits for the layout, then checks that the label lies inside the window and is
                // tall enough for its wrapped text.
                EXPECT_TRUE(waitUntil([&] { return window.rect().contains(why->geometry()); }));
                EXPECT_GE(why->height(), why->heightForWidth(why->width()));
            }
        }
    }
    EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
}

TEST_F(Windows, UpdateOpensOnlyWebAddresses)
{
    // Only http and https addresses that have a host and no inner space are opened, after
    // surrounding spaces are trimmed. The case of the scheme does not matter.
    const struct
    {
        QVariant url;
        bool opened;
    } cases[] = {
        {QStringLiteral("https://dl.example.test/vexo-mouse-2.0.tar.gz"), true},
        {QStringLiteral("http://dl.example.test/vexo?v=2.0"), true},
        {QStringLiteral("  https://dl.example.test/x  "), true},
        {QStringLiteral("HTTPS://dl.example.test/x"), true},
        {QStringLiteral("file:///usr/bin/xterm"), false},
        {QStringLiteral("/usr/bin/xterm"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("ftp://dl.example.test/x"), false},
        {QStringLiteral("mailto:a@example.test"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("https:///path"), false},
        {QStringLiteral("https://exa mple.test/x"), false},
        {QStringLiteral(""), false},
        {QVariant(42), false},
        {QVariant(), false},
    };
    UrlRecorder recorder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        recorder.opened.clear();
        // No version host is configured here, so the lookup fails and only versionDic decides what
        // Update opens.
        auto* window = new RQVexoVersionWindowController(); // no version host: its lookup fails
        QPointer<RQVexoVersionWindowController> guard(window);
        window->show();
        // Gives the window an answer directly, skipping the lookup, with the case's address.
        window->versionDic = {{QStringLiteral("ver"), QStringLiteral("2.0")}, {QStringLiteral("url"), c.url}};
        // Update is hidden until an update is offered, so it is shown as it would be with an
        // offer.
        window->updateBtn()->show();
        window->updateBtn()->click();
        if (c.opened)
            EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(c.url.toString().trimmed())});
        else
            EXPECT_TRUE(recorder.opened.isEmpty());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "Update closes the window either way";
    }
}

TEST_F(Windows, OkAndLaterCloseTheVersionWindow)
{
    // OK and Later are found by object name, so those names are part of what the window must keep.
    for (const char* button : {"sureBtn", "afterBtn"}) {
        auto* window = new RQVexoVersionWindowController();
        QPointer<RQVexoVersionWindowController> guard(window);
        window->show();
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr);
        // Later is hidden until an update is offered. It is shown here so that both buttons are
        // clicked the same way.
        b->show();
        b->click();
        EXPECT_FALSE(window->isVisible()) << button;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << button;
    }
}

#include "AboutAndVersionWindowTest.moc"
