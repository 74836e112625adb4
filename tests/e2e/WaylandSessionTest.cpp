// The built application started in the environment of a Wayland session, on the private X
// server (as XWayland serves it): it says once, at its start and in the interface language,
// that the mouse's keys work while a window of an X11 program has the focus. In an X11
// session it says nothing of the kind.
#include "platform/foundation/UserDefaults.h"
#include "support/CloudAppTest.h"
#include "support/LaterStartDefaults.h"
#include "support/VisibleWindows.h"
#include "support/Wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as they read.
void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (const QString& t : texts)
        *os << " \"" << t.toStdString() << '"';
    *os << " }";
}

namespace {

struct Session
{
    const char* name;
    // The session's variables; a null text leaves the variable out.
    QString waylandDisplay;
    QString sessionType;
    const char* language;
    // What the notice says; empty where none is shown.
    QString says;
    // The title of the notice's window, in the interface language.
    QString title;
};

void PrintTo(const Session& s, std::ostream* os)
{
    *os << s.name;
}

class WaylandSession : public CloudAppTest, public ::testing::WithParamInterface<Session>
{
protected:
    // The notices the application opened so far, by their texts.
    QStringList notices()
    {
        QStringList texts;
        for (const QString& line : app.linesOf(QStringLiteral("vexo.notice"))) {
            if (line.startsWith(QStringLiteral("notice: ")))
                texts << line.mid(8);
        }
        return texts;
    }
};

TEST_P(WaylandSession, TheApplicationSaysOnceAtItsStartThatTheKeysNeedAnX11Window)
{
    const Session& s = GetParam();
    LaterStartDefaults::write("US");
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(s.language),
                                                   QStringLiteral("LocalLanguageKey"));
    app.setEnvironmentVariable(QStringLiteral("WAYLAND_DISPLAY"), s.waylandDisplay);
    app.setEnvironmentVariable(QStringLiteral("XDG_SESSION_TYPE"), s.sessionType);
    // Ready: active, the start-up notices opened before.
    ASSERT_NO_FATAL_FAILURE(startApp("US", QStringLiteral("vexo.app.info=true\nvexo.notice.debug=true")));

    const QRegularExpression wayland(QStringLiteral("wayland"), QRegularExpression::CaseInsensitiveOption);
    if (s.says.isEmpty()) {
        EXPECT_FALSE(app.output().contains(wayland)) << "the application names Wayland";
        EXPECT_TRUE(notices().filter(wayland).isEmpty());
        return;
    }
    EXPECT_EQ(notices(), QStringList{s.says});
    EXPECT_TRUE(waitUntil([&] { return !VisibleWindows::named(s.title).isEmpty(); }, 10000))
        << "the notice is not on the screen";
    EXPECT_TRUE(waitUntil([&] {
        return !app.linesOf(QStringLiteral("vexo.app")).filter(wayland).isEmpty() &&
               !app.logEntries().filter(wayland).isEmpty();
    })) << "the logs do not say it";
    EXPECT_EQ(app.linesOf(QStringLiteral("vexo.app")).filter(wayland).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, WaylandSession,
    ::testing::Values(
        Session{"WaylandDisplay", QStringLiteral("wayland-1"), QString(), "en",
                QStringLiteral("This is a Wayland session: the mouse keys work only while a window of an X11 "
                               "program has the focus."),
                QStringLiteral("Vexo Voice Mouse")},
        Session{"WaylandSessionType", QString(), QStringLiteral("wayland"), "ja",
                QStringLiteral("Wayland セッションです。マウスのキーは、X11 "
                               "プログラムのウィンドウにフォーカスがあるときだけ使用できます。"),
                QStringLiteral("Vexo ボイスマウス")},
        Session{"BothInChinese", QStringLiteral("wayland-0"), QStringLiteral("wayland"), "zh-Hans",
                QStringLiteral("当前为 Wayland 会话：只有在 X11 程序的窗口获得焦点时，鼠标按键才能使用。"),
                QStringLiteral("Vexo 语音鼠标")},
        Session{"X11Session", QString(), QStringLiteral("x11"), "en", QString(), QString()},
        Session{"NoSessionVariables", QString(), QString(), "en", QString(), QString()}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

} // namespace
