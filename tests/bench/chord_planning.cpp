// Planning the paste chord on the server's keymap, as the key synthesizer does on the
// main thread before each paste: Control-V and Control+Shift+V on the plain US layout,
// with Control+Shift switching the layout (no pressed chord is clean: the modifiers are
// latched), and on a crowded keymap with 80 keys carrying "v" on their third level and
// 70 keys each setting Control and Shift, half of them typing a letter as well.
#include "platform/x11/X11Connection.h"
#include "platform/x11/XkbKeyboard.h"
#include "support/BenchServers.h"
#include "support/CrowdedKeymap.h"
#include "support/KeyboardLayout.h"
#include "support/LatencySamples.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlans = 200;

struct Keymap
{
    const char* name;
    std::function<bool()> load;
};

} // namespace

int main(int argc, char** argv)
{
    XvfbServer xvfb;
    if (!BenchServers::startDisplay(xvfb))
        return 1;
    QCoreApplication app(argc, argv);
    const Keymap keymaps[] = {
        {"us", [] { return KeyboardLayout::set(QStringLiteral("us")); }},
        {"us,ru grp:ctrl_shift_toggle",
         [] {
             return KeyboardLayout::set(QStringLiteral("us,ru"), {}, QStringLiteral("grp:ctrl_shift_toggle"));
         }},
        {"crowded", [] { return KeyboardLayout::load(CrowdedKeymap::source()); }},
    };
    const int cores = QThread::idealThreadCount();
    int failed = 0;
    for (const Keymap& keymap : keymaps) {
        if (!keymap.load()) {
            std::fprintf(stderr, "cannot load the keymap %s\n", keymap.name);
            return 1;
        }
        X11Connection conn;
        XkbKeyboard keyboard(conn.get());
        if (!keyboard.isValid()) {
            std::fprintf(stderr, "cannot read the keymap %s\n", keymap.name);
            return 1;
        }
        for (const bool shift : {false, true}) {
            LatencySamples samples;
            for (int i = 0; i < kPlans; ++i) {
                const Clock::time_point from = Clock::now();
                const bool planned = keyboard.chordFor('v', shift).has_value();
                samples.add(from, Clock::now());
                failed += planned ? 0 : 1;
            }
            std::printf("chord planning, %s, %s: %s (goal max <= 5 ms) [%d cores]\n", keymap.name,
                        shift ? "Control+Shift+V" : "Control-V", qPrintable(samples.summary()), cores);
        }
    }
    if (failed)
        std::printf("  plans that found no chord: %d\n", failed);
    return 0;
}
