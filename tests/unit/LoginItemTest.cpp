/*
 * Checks the Linux login item that starts the program at login through an XDG autostart desktop
 * entry. execValue turns a program path into the entry's Exec value, and setEnabled writes or
 * removes the entry file for an identifier under the test home's config directory.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "support/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

// A path with no reserved characters passes as it is, except that % becomes %%. A space, $, " or
// backslash puts the path in double quotes with a backslash before $ and ". That result is escaped
// again as a desktop-entry string, so every backslash doubles: $ is written as \\$ and one
// backslash as four.
TEST(LoginItem, ExecValueIsQuotedAndEscaped)
{
    struct Case
    {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/vexo-mouse", "/usr/bin/vexo-mouse"},
        {"/opt/Vexo Mouse/vexo-mouse", "\"/opt/Vexo Mouse/vexo-mouse\""},
        {"/opt/a$b/vexo", "\"/opt/a\\\\$b/vexo\""},
        {"/opt/100%/vexo", "/opt/100%%/vexo"},
        {"/opt/q\"x/vexo", "\"/opt/q\\\\\"x/vexo\""},
        {"/opt/back\\slash/vexo", "\"/opt/back\\\\\\\\slash/vexo\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execValue(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec))
            << c.program;
}

// The entry lands at <config>/autostart/<identifier>.desktop. setEnabled returns true on each
// write and on removal, and false for an identifier holding a path component such as "../escape".
TEST(LoginItem, WritesAndRemovesTheAutostartEntry)
{
    TestHome home;
    XdgAutostartLoginItem item(QStringLiteral("/opt/Vexo Mouse/vexo-mouse"));
    const QString path = home.config() + QStringLiteral("/autostart/com.vexo.kx.helper.desktop");
    ASSERT_TRUE(item.setEnabled(QStringLiteral("com.vexo.kx.helper"), true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/Vexo Mouse/vexo-mouse\"\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));
    file.close();

    // Enabling again rewrites the same entry; disabling removes it.
    EXPECT_TRUE(item.setEnabled(QStringLiteral("com.vexo.kx.helper"), true));
    EXPECT_TRUE(item.setEnabled(QStringLiteral("com.vexo.kx.helper"), false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(item.setEnabled(QStringLiteral("../escape"), true));
}
