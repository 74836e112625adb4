// `cmake --install` puts the executable, its desktop entry and its icon where a
// desktop finds them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Installs the build tree into a fresh prefix and checks the installed files there, so the
// system's own directories are never touched.
TEST(Install, ExecutableDesktopEntryAndIcon)
{
    // The directory is removed when the test ends.
    QTemporaryDir prefix;
    QProcess cmake;
    // Both of the command's output streams are joined, so a failure message shows everything cmake
    // printed.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(VEXO_BINARY_DIR),
                                          QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(cmake.waitForFinished(60000));
    // On failure, cmake's output is attached to the message.
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().constData();

    const QString exe = prefix.path() + QStringLiteral("/bin/vexo-mouse");
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    QFile entry(prefix.path() + QStringLiteral("/share/applications/vexo-mouse.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The newlines on both sides make each check match a whole line, so for example
    // Exec=vexo-mouse-extra would not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=vexo-mouse\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=vexo-mouse\n")));
    EXPECT_TRUE(
        QFile::exists(prefix.path() + QStringLiteral("/share/icons/hicolor/scalable/apps/vexo-mouse.svg")));

    // The desktop's own checker accepts the entry.
    EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"), {entry.fileName()}), 0);
}
