// The built application started as a new user would: in a temporary home on a
// private X server.
#include "services/support/RQVexoLogManager.h"
#include "support/AppProcess.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/VisibleWindows.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets its own TestHome. Every QProcess made by start() is kept in processes until
// teardown, so the pointers start() hands out stay valid for the whole test. AppProcess objects
// made directly in a test are not in this list.
class Launch : public ::testing::Test
{
protected:
    // Asks each process still running to end, kills it if it has not ended within 5 seconds, then
    // waits up to 2 seconds more for it to exit.
    void TearDown() override
    {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    // The process gets the home's environment, its error output goes to the test's output and its
    // standard output is discarded. waitForStarted is an EXPECT, so a failed start is recorded but
    // the pointer is still returned and stored.
    QProcess* start()
    {
        auto p = std::make_unique<QProcess>();
        p->setEnvironment(home.environment());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral(VEXO_EXECUTABLE), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    // The ASSERT returns only from this helper, so the calling test goes on after a process that
    // did not end within 10 seconds.
    void stop(QProcess* p)
    {
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(10000));
    }

    // Reads the log in the home's documents folder. A log that does not exist yet, or cannot be
    // read, gives an empty list, so callers that poll keep waiting instead of failing.
    QStringList logEntries() const
    {
        return RQVexoLogManager::readEntries(home.documents() + QStringLiteral("/logFile.txt"))
            .value_or(QStringList());
    }

    TestHome home;
    std::vector<std::unique_ptr<QProcess>> processes;
};

// The first start must delete only the lower-case .pcm file in the documents folder. It keeps the
// upper-case one and the one under the home's own Documents, and writes no autostart entry. The
// second start does write the entry.
TEST_F(Launch, TwoFreshStarts)
{
    QDir().mkpath(home.documents());
    QDir().mkpath(home.home() + QStringLiteral("/Documents"));
    const QString stale = home.documents() + QStringLiteral("/a.pcm");
    const QString upper = home.documents() + QStringLiteral("/a.PCM");
    const QString mine = home.home() + QStringLiteral("/Documents/x.pcm");
    for (const QString& path : {stale, upper, mine}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString autostart = home.config() + QStringLiteral("/autostart/com.vexo.kx.helper.desktop");

    QProcess* first = start();
    // The first two log entries are the log path and the recording path.
    ASSERT_TRUE(waitUntil([&] { return logEntries().size() >= 2; }, 20000));
    const QStringList entries = logEntries();
    // Each entry is compared with its trailing blank and newline.
    EXPECT_EQ(entries.value(0), QStringLiteral("日志路径--%1/logFile.txt \n").arg(home.documents()));
    EXPECT_EQ(entries.value(1), QStringLiteral("录音文件路径--%1 \n").arg(home.documents()));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(upper));
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_FALSE(QFile::exists(autostart));
    // defaults.conf shows the first start has written its defaults before it is stopped.
    EXPECT_TRUE(QFile::exists(home.config() + QStringLiteral("/vexo-mouse/defaults.conf")));
    stop(first);

    QProcess* second = start();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(autostart); }, 20000));
    QFile entry(autostart);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The newlines on both sides make the whole Exec line match, not just a line that begins with
    // the executable's path.
    EXPECT_TRUE(
        QString::fromUtf8(entry.readAll()).contains(QStringLiteral("\nExec=%1\n").arg(VEXO_EXECUTABLE)));
    stop(second);
}

TEST_F(Launch, ASecondLaunchBringsTheFirstWindowForward)
{
    start();
    QStringList windows;
    // Exactly one visible window must carry the title before it is hidden.
    ASSERT_TRUE(waitUntil(
        [&] { return !(windows = VisibleWindows::named(QStringLiteral("Vexo Mouse"))).isEmpty(); }, 20000));
    ASSERT_EQ(windows.size(), 1);
    // The exit code of xdotool is not checked here; the wait that follows confirms the window is
    // gone.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), windows.first()});
    ASSERT_TRUE(waitUntil([&] { return VisibleWindows::named(QStringLiteral("Vexo Mouse")).isEmpty(); }));

    QProcess* again = start();
    // The second launch must end by itself with exit code 0, and the hidden window must then show
    // again, still only once.
    ASSERT_TRUE(again->waitForFinished(10000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return VisibleWindows::named(QStringLiteral("Vexo Mouse")).size() == 1; }));
}

// The runtime folder without XDG_RUNTIME_DIR: <TMPDIR>/vexo-mouse-<uid>, in a
// temporary folder of the home's own so that tests never meet in /tmp.
QString runtimeFolderBelow(const QString& tmp)
{
    // For example, tmp "/h/tmp1" and user id 1000 give "/h/tmp1/vexo-mouse-1000".
    return tmp + QStringLiteral("/vexo-mouse-") + QString::number(::getuid());
}

void useTemporaryFolder(AppProcess& app, const QString& tmp)
{
    app.setEnvironmentVariable(QStringLiteral("TMPDIR"), tmp);
    // XDG_RUNTIME_DIR is set empty so that the runtime folder comes from TMPDIR, as described
    // above.
    app.setEnvironmentVariable(QStringLiteral("XDG_RUNTIME_DIR"), QString());
}

mode_t modeOf(const QString& path)
{
    struct stat info;
    // A path that cannot be stat'ed gives 0, which none of the expected modes equals.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
    return info.st_mode & 07777;
}

TEST_F(Launch, ARuntimeFolderThatIsNotPrivateIsRefusedAndTheApplicationRuns)
{
    // A ::chown to another user's id succeeds only for a process allowed to change owners, so the
    // first case needs the test to run with that right.
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Case
    {
        const char* what;
        mode_t mode;
        uid_t owner;
        QString problem;
    };
    // problem is the end of the refusal the application is expected to print for each case.
    const std::vector<Case> cases = {
        {"made by another user", 0700, nobody->pw_uid,
         QStringLiteral("belongs to user id %1").arg(nobody->pw_uid)},
        {"open to others", 0755, ::geteuid(), QStringLiteral("has mode 0755 instead of 0700")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case uses its own folder (tmp1, tmp2), so the two listening sockets never share a
        // path.
        const QString tmp = home.home() + QStringLiteral("/tmp%1").arg(++n);
        const QString folder = runtimeFolderBelow(tmp);
        ASSERT_TRUE(QDir().mkpath(folder));
        // A socket that takes every connection, as another user could leave there.
        QLocalServer squatter;
        QByteArray received;
        // Everything any peer writes to the socket is collected in received.
        QObject::connect(&squatter, &QLocalServer::newConnection, [&]() {
            while (QLocalSocket* peer = squatter.nextPendingConnection())
                QObject::connect(peer, &QLocalSocket::readyRead,
                                 [&received, peer]() { received += peer->readAll(); });
        });
        // The socket is made before the folder's mode and owner are changed.
        ASSERT_TRUE(squatter.listen(folder + QStringLiteral("/instance.sock")));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        // gid_t(-1) leaves the folder's group unchanged.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, gid_t(-1)), 0);

        AppProcess app(home);
        useTemporaryFolder(app, tmp);
        ASSERT_TRUE(app.start());
        const QString refusal =
            QStringLiteral("vexo.instance: The runtime folder %1 %2").arg(folder, c.problem);
        // Only the start of the line is compared; the application's line may go on after the
        // problem text.
        EXPECT_TRUE(app.waitForLine([&](const QString& line) { return line.startsWith(refusal); }, 20000))
            << c.what << "\n"
            << app.output().toStdString();
        EXPECT_TRUE(
            waitUntil([&] { return !VisibleWindows::named(QStringLiteral("Vexo Mouse")).isEmpty(); }, 20000))
            << c.what;
        EXPECT_TRUE(app.isRunning()) << c.what;
        // The refused folder's socket got no "reopen" request.
        EXPECT_FALSE(received.contains("reopen")) << c.what;
        // The folder is left as it was found.
        EXPECT_EQ(modeOf(folder), c.mode) << c.what;
        EXPECT_TRUE(app.stop());
    }
}

// A socket that accepts connections but never replies must make the application log that nothing
// answered and run as the instance. Once the socket is closed, a later launch must hand over to
// that instance.
TEST_F(Launch, AStaleInstanceSocketIsTakenOver)
{
    const QString tmp = home.home() + QStringLiteral("/tmp");
    const QString folder = runtimeFolderBelow(tmp);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    // Listening, never answering: the socket of an instance that hangs.
    const QString path = folder + QStringLiteral("/instance.sock");
    // SOCK_CLOEXEC keeps the descriptor out of the processes started later.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(stale, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, and copying at most size-1 bytes keeps the path terminated.
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // With a backlog of 8, the kernel queues connects without an accept, so the application
    // connects but never gets a reply.
    ASSERT_EQ(::listen(stale, 8), 0);

    AppProcess first(home);
    useTemporaryFolder(first, tmp);
    ASSERT_TRUE(first.start());
    EXPECT_TRUE(first.waitForLine(
        [&](const QString& line) {
            return line.startsWith(QStringLiteral("vexo.instance: Nothing answered on %1").arg(path));
        },
        20000))
        << first.output().toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return !VisibleWindows::named(QStringLiteral("Vexo Mouse")).isEmpty(); }, 20000));
    EXPECT_TRUE(first.isRunning());
    ::close(stale);

    // This launch is the instance now: the next one hands over to it and ends.
    AppProcess second(home);
    useTemporaryFolder(second, tmp);
    ASSERT_TRUE(second.start());
    // A second launch that ends on its own, with code 0, without "Nothing answered" in its output,
    // was answered by the first.
    ASSERT_TRUE(waitUntil([&] { return !second.isRunning(); }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.output().contains(QStringLiteral("Nothing answered")))
        << second.output().toStdString();
    EXPECT_TRUE(first.isRunning());
    EXPECT_TRUE(first.stop());
}

// The first round starts from a home with no folders; the second pre-creates them with mode 0755.
// Both must end with folders of mode 0700 and files of mode 0600.
TEST_F(Launch, ContainerAndConfigurationFoldersArePrivate)
{
    // A fresh home, and one whose folders an earlier version left open (0755).
    for (const bool wide : {false, true}) {
        TestHome fresh;
        const QString container = fresh.container();
        const QString config = fresh.config() + QStringLiteral("/vexo-mouse");
        const QStringList made = {container,
                                  fresh.documents(),
                                  container + QStringLiteral("/Library"),
                                  container + QStringLiteral("/Library/Caches"),
                                  container + QStringLiteral("/Library/Caches/ZRMSqlite"),
                                  config};
        if (wide) {
            for (const QString& folder : made) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            }
        }
        AppProcess app(fresh);
        ASSERT_TRUE(app.start());
        // The start-up has written its paths to the log.
        ASSERT_TRUE(waitUntil([&] { return app.logEntries().size() >= 2; }, 20000))
            << app.output().toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return QFile::exists(config + QStringLiteral("/defaults.conf")); }, 20000));
        for (const QString& folder : made) {
            // In a fresh home, the Library folders must not exist: nothing at start-up creates
            // them.
            if (!wide && folder.contains(QStringLiteral("/Library"))) {
                EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString() << ": made by a read";
            } else {
                EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString() << " wide=" << wide;
            }
        }
        EXPECT_EQ(modeOf(fresh.documents() + QStringLiteral("/logFile.txt")), 0600u);
        EXPECT_EQ(modeOf(config + QStringLiteral("/defaults.conf")), 0600u);
        EXPECT_TRUE(app.stop());
    }
}

TEST_F(Launch, TheCLocaleAsksForEnglish)
{
    for (const char* locale : {"C", "POSIX"}) {
        TestHome fresh;
        StandInHttpsServer country;
        ASSERT_TRUE(country.start());
        StandInHttpsServer::Expectation e;
        e.method = "POST";
        e.target = "/lumo-biz-app/ips/getIpInfo";
        e.headers = {{"Content-Type", "application/json"}, {"Accept-Language", "en;q=1"}};
        country.expect(e, {StandInHttpsServer::Action::Answer, 200, "application/json",
                           R"({"body":{"countryCode":"US"},"code":0,"msg":"success"})"});
        TestServiceSettings::write({{QStringLiteral("product/country_host"), country.hostSetting()}});

        AppProcess app(fresh);
        app.setEnvironmentVariable(QStringLiteral("LANG"), QString::fromLatin1(locale));
        // Only LANG is left set, so the locale comes from it alone.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            app.setEnvironmentVariable(QString::fromLatin1(name), QString());
        ASSERT_TRUE(app.start(QStringLiteral("vexo.app.info=true")));
        ASSERT_TRUE(waitUntil([&] { return !country.requests().isEmpty(); }, 20000)) << locale;
        EXPECT_TRUE(country.violations().isEmpty())
            << locale << ": " << country.violations().join("\n").toStdString();
        // The interface language derived at the first start is English too.
        const QString defaults = fresh.config() + QStringLiteral("/vexo-mouse/defaults.conf");
        EXPECT_TRUE(waitUntil(
            [&] {
                // The file is read afresh on every poll, so a value written after the start is
                // seen.
                return QSettings(defaults, QSettings::IniFormat).value(QStringLiteral("LocalLanguageKey")) ==
                       QStringLiteral("en");
            },
            20000))
            << locale;
        EXPECT_TRUE(app.stop());
    }
}

} // namespace
