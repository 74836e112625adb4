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
// with the sentence's text, as the real service would.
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
#include <QProcess>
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
    cloud.expectKxSpeech(QStringLiteral("3"), partials);
    say(QStringLiteral("3. stand-ins of the cloud services on 127.0.0.1 (country check, KX speech lookup and "
                       "socket), trusted through a test CA"));

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("第一次已经初始化"), QStringLiteral("k_firstUse"));
    defaults.setObject(QStringLiteral("US"), QStringLiteral("CountriesCode"));
    defaults.setObject(QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    defaults.setObject(QStringLiteral("en_us"), QStringLiteral("dictationValue"));
    defaults.setObject(QStringLiteral("English(US)"), QStringLiteral("dictationString"));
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
    if (!waitUntil([&] { return editor.hasFocus(); }, 5000))
        return fail(QStringLiteral("the editor did not get the keyboard"));
    say(QStringLiteral("4. %1 runs in a temporary home; another window has the keyboard")
            .arg(QStringLiteral(VEXO_EXECUTABLE)));

    say(QStringLiteral("5. holding the dictation key (F19) while the sentence is spoken ..."));
    const QString recording = home.documents() + QStringLiteral("/vexo_mouse.pcm");
    const QString run = FeatureKeyPress::holdWhileSpeaking(vexo, keys, sound, 197, speech, recording);
    if (!run.isEmpty())
        return fail(run + QStringLiteral("\n") + vexo.output());

    waitUntil([&] { return !editor.toPlainText().isEmpty(); }, 20000);
    const QString window = QStringLiteral("dictation: %1 | end").arg(sentence);
    const bool shown = waitUntil([&] { return vexo.windows().contains(window); }, 5000);
    spinFor(400); // the result window is drawn
    const QString screenshot = out + QStringLiteral("/vexo-demo.png");
    const bool shot = QProcess::execute(QStringLiteral("import"),
                                        {QStringLiteral("-window"), QStringLiteral("root"), screenshot}) == 0;

    const QString arrived = editor.toPlainText();
    const QString clipboard = QApplication::clipboard()->text(QClipboard::Clipboard);
    say(QStringLiteral("6. results"));
    say(QStringLiteral("   arrived in the window in front: %1")
            .arg(arrived.isEmpty() ? QStringLiteral("(nothing)") : u'"' + arrived + u'"'));
    say(QStringLiteral("   on the clipboard:               \"%1\"").arg(clipboard));
    say(QStringLiteral("   result window shown:            %1")
            .arg(shown ? QStringLiteral("yes") : QStringLiteral("no")));
    say(QStringLiteral("   screenshot:                     %1")
            .arg(shot ? screenshot : QStringLiteral("(failed)")));

    vexo.stop();
    QFile log(out + QStringLiteral("/vexo-mouse.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(vexo.output().toUtf8() + "\n");
    say(QStringLiteral("   the application's diagnostics:  %1").arg(log.fileName()));
    const QStringList faults = cloud.violations();
    say(QStringLiteral("   the stand-ins saw:              %1")
            .arg(faults.isEmpty() ? QStringLiteral("every request as the services expect it")
                                  : faults.join(QStringLiteral("; "))));
    return arrived == sentence && clipboard == sentence && faults.isEmpty() ? 0 : 1;
}
