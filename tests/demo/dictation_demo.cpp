// The whole road of a dictation run, for a person to watch, without any cloud account.
//
// On a private X server and a private sound server it starts stand-ins of the cloud
// services on 127.0.0.1, the built application in a temporary home, and a window of
// another program that has the keyboard. Then it holds the mouse's dictation key (F19)
// while espeak-ng says a sentence into the default microphone, and prints what arrived
// in that window and on the clipboard, with a screenshot of the screen.
//
// The speech service here is a stand-in: it does not recognise speech. It checks that
// the recording it receives holds the spoken sentence sample for sample, and answers
// with the sentence's text, as the real service would. The run counts as working when
// the application did with that text what it does with every transcript: showed it in
// its result window and typed it into the window in front, with one blank appended
// when the text has none (for the word typed next; the dictation languages "2", "19"
// and "18" get none).
//
//     vexo-demo <output folder> [sentence]
#include "platform/foundation/UserDefaults.h"
#include "support/AppProcess.h"
#include "support/CloudStandIns.h"
#include "support/FeatureKeyPress.h"
#include "support/PulseAudioRig.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>

#include <cstdio>

namespace {

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

int fail(const QString& text)
{
    std::fprintf(stderr, "vexo-demo: %s\n", qPrintable(text));
    return 1;
}

bool hasHan(const QString& text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// The text the application inserts for the transcript `transcript` of the KX speech
// service: one blank appended when it has none, unless the dictation language is one
// written without blanks.
QString insertedFor(const QString& transcript, const QString& dictationValue)
{
    static const QStringList withoutBlank{QStringLiteral("2"), QStringLiteral("19"), QStringLiteral("18")};
    if (withoutBlank.contains(dictationValue) || transcript.contains(u' '))
        return transcript;
    return transcript + u' ';
}

// Shows a text with its blanks visible at the ends.
QString quoted(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(nothing)") : u'"' + text + u'"';
}

// The geometry of the mapped top-level windows of process `pid` whose left edge is at
// `x`, as xdotool reports them ("360x170+1050+630").
QStringList windowsAt(qint64 pid, int x)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    if (!search.waitForFinished(5000))
        return {};
    QStringList found;
    for (const QString& id :
         QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!geometry.waitForFinished(5000))
            continue;
        QMap<QString, int> values;
        for (const QString& line :
             QString::fromLatin1(geometry.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                values.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        if (values.value(QStringLiteral("X"), -1) == x)
            found << QStringLiteral("%1x%2+%3+%4")
                         .arg(values.value(QStringLiteral("WIDTH")))
                         .arg(values.value(QStringLiteral("HEIGHT")))
                         .arg(values.value(QStringLiteral("X")))
                         .arg(values.value(QStringLiteral("Y")));
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const QString out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    const QString sentence =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Hello from the Vexo mouse");
    QDir().mkpath(out);

    TestHome home;
    XvfbServer display;
    if (!display.start())
        return fail(QStringLiteral("cannot start Xvfb"));
    say(QStringLiteral("1. private display %1 (1440x900)").arg(QString::fromLatin1(display.display())));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    // The name the application's requests carry, which the stand-ins check.
    QApplication::setApplicationName(QStringLiteral("vexo-mouse"));

    PulseAudioRig sound;
    if (!sound.start())
        return fail(QStringLiteral("cannot start the sound server: %1").arg(sound.serverLog()));
    const QByteArray speech = PulseAudioRig::speech(sentence);
    if (speech.isEmpty())
        return fail(QStringLiteral("espeak-ng or sox failed"));
    say(QStringLiteral(
            "2. private sound server; the microphone is a pipe, the sentence \"%1\" is %2 s of speech")
            .arg(sentence)
            .arg(double(speech.size()) / 32000.0, 0, 'f', 1));

    CloudStandIns cloud(speech);
    if (!cloud.start())
        return fail(QStringLiteral("cannot start the stand-ins"));
    cloud.writeServiceSettings();
    cloud.expectCountry("US");
    // The service's partial results, word by word, then the whole sentence.
    QStringList partials;
    const QStringList words = sentence.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i <= words.size(); ++i)
        partials << QStringList(words.mid(0, i)).join(u' ');
    // A sentence in Chinese characters is dictated in Chinese, any other in English.
    const bool chinese = hasHan(sentence);
    const QString dictationValue = chinese ? QStringLiteral("0") : QStringLiteral("en_us");
    const QString dictationString =
        chinese ? QStringLiteral("中文简体(中国)") : QStringLiteral("English(US)");
    cloud.expectKxSpeech(chinese ? QStringLiteral("0") : QStringLiteral("3"), partials);
    say(QStringLiteral("3. stand-ins of the cloud services on 127.0.0.1 (country check, KX speech lookup and "
                       "socket), trusted through a test CA"));

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("第一次已经初始化"), QStringLiteral("k_firstUse"));
    defaults.setObject(QStringLiteral("US"), QStringLiteral("CountriesCode"));
    defaults.setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    defaults.setObject(dictationValue, QStringLiteral("dictationValue"));
    defaults.setObject(dictationString, QStringLiteral("dictationString"));
    defaults.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
    defaults.synchronize();

    XTestDriver keys;
    if (!keys.isValid())
        return fail(QStringLiteral("cannot open the key driver"));
    AppProcess vexo(home);
    if (!vexo.start(QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")))
        return fail(QStringLiteral("cannot start %1").arg(QStringLiteral(VEXO_EXECUTABLE)));
    const QString ready = vexo.waitUntilReady();
    if (!ready.isEmpty())
        return fail(ready + QStringLiteral("\n") + vexo.output());
    // The window in front: an editor of another program, which takes the paste.
    QTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Notes"));
    editor.setPlaceholderText(QStringLiteral("The dictated text arrives here."));
    editor.setGeometry(900, 160, 500, 220);
    editor.show();
    editor.activateWindow();
    if (!waitUntil([&] { return editor.hasFocus(); }))
        return fail(QStringLiteral("the editor did not get the keyboard"));
    say(QStringLiteral("4. %1 runs in a temporary home (dictation language %2); another window has the "
                       "keyboard")
            .arg(QStringLiteral(VEXO_EXECUTABLE), dictationString));

    say(QStringLiteral("5. holding the dictation key (F19) while the sentence is spoken ..."));
    const QString recording = home.documents() + QStringLiteral("/vexo_mouse.pcm");
    const QString run = FeatureKeyPress::holdWhileSpeaking(vexo, keys, sound, 197, speech, recording);
    if (!run.isEmpty())
        return fail(run + QStringLiteral("\n") + vexo.output());

    // The service's final transcript is its last text; the application shows it and
    // then types it, both after the blank rule.
    const QString transcript = partials.isEmpty() ? QString() : partials.last();
    const QString expected = insertedFor(transcript, dictationValue);
    const QString window = QStringLiteral("dictation: %1 | end").arg(expected);
    const bool shown = waitUntil([&] { return vexo.windows().contains(window); }, 20000);
    // The result window is up from the final text on and closes 5 s later. The text is
    // pasted after the window has been shown and drawn, so the screenshot waits for the
    // paste too, but not so long that the window could be gone.
    const int featureX = QGuiApplication::primaryScreen()->geometry().width() - 390;
    QStringList resultWindows;
    if (shown) {
        waitUntil(
            [&] {
                if (editor.toPlainText() != expected)
                    return false;
                resultWindows = windowsAt(vexo.pid(), featureX);
                return !resultWindows.isEmpty();
            },
            3000);
        // The editor shows what it received before the picture is taken.
        editor.repaint();
        waitForQueued();
    }
    const QString screenshot = out + QStringLiteral("/vexo-demo.png");
    const bool shot = QProcess::execute(QStringLiteral("import"),
                                        {QStringLiteral("-window"), QStringLiteral("root"), screenshot}) == 0;
    // Mapped before and after the screenshot: it is in the picture.
    const bool pictured = !resultWindows.isEmpty() && !windowsAt(vexo.pid(), featureX).isEmpty();
    if (!shown)
        waitUntil([&] { return !editor.toPlainText().isEmpty(); }, 5000);

    const QString arrived = editor.toPlainText();
    const QString clipboard = QApplication::clipboard()->text(QClipboard::Clipboard);
    say(QStringLiteral("6. results"));
    say(QStringLiteral("   the service recognised:         %1").arg(quoted(transcript)));
    say(QStringLiteral("   the application should type:    %1%2")
            .arg(quoted(expected), expected == transcript
                                       ? QString()
                                       : QStringLiteral(" (one blank appended: the text has none)")));
    say(QStringLiteral("   arrived in the window in front: %1").arg(quoted(arrived)));
    say(QStringLiteral("   on the clipboard:               %1").arg(quoted(clipboard)));
    say(QStringLiteral("   result window shown:            %1")
            .arg(shown ? QStringLiteral("yes, with %1").arg(quoted(expected)) : QStringLiteral("no")));
    say(QStringLiteral("   screenshot:                     %1")
            .arg(!shot ? QStringLiteral("(failed)")
                 : pictured
                     ? QStringLiteral("%1 (the result window at %2)").arg(screenshot, resultWindows.first())
                     : QStringLiteral("%1 (without the result window)").arg(screenshot)));

    vexo.stop();
    QFile log(out + QStringLiteral("/vexo-mouse.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(vexo.output().toUtf8() + "\n");
    say(QStringLiteral("   the application's diagnostics:  %1").arg(log.fileName()));
    const QStringList faults = cloud.violations();
    say(QStringLiteral("   the stand-ins saw:              %1")
            .arg(faults.isEmpty() ? QStringLiteral("every request as the services expect it")
                                  : faults.join(QStringLiteral("; "))));
    const bool worked = shown && arrived == expected && clipboard == expected && faults.isEmpty();
    say(QStringLiteral("   the road worked:                %1")
            .arg(worked ? QStringLiteral("yes") : QStringLiteral("no")));
    return worked ? 0 : 1;
}
