#include "platform/foundation/DefaultsFileFormat.h"

#include "platform/foundation/IniText.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcDefaultsFile, "vexo.defaults")

namespace {

// What this process last read from or wrote to a defaults file. QSettings calls the
// format's functions with nothing but the file, so they find it by its name.
struct FileState
{
    QByteArray text;
    IniText::Reading reading;
    // The text was not read cleanly and no copy of it is kept yet.
    bool keepCopy = false;
    // The last copy kept of a text that was not read cleanly.
    QString copy;
    // Not to be written by this process (DefaultsFileFormat::withhold).
    bool withheld = false;
};

struct FileStates
{
    QMutex mutex;
    QHash<QString, FileState> byPath;
};

FileStates& fileStates()
{
    static FileStates states;
    return states;
}

QString pathOf(QIODevice& device)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    return file ? file->fileName() : QString();
}

// A private copy of `text` beside `path`, under the first of its names that nothing
// holds yet; empty when none could be written.
QString keptCopy(const QString& path, const QByteArray& text)
{
    for (int n = 0; n < 1000; ++n) {
        const QString name =
            path + QStringLiteral(".unreadable") + (n == 0 ? QString() : QStringLiteral(".%1").arg(n));
        QFile copy(name);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
                continue;
            return {};
        }
        const bool written = copy.write(text) == text.size() && copy.flush() && ::fsync(copy.handle()) == 0;
        copy.close();
        if (!written) {
            copy.remove();
            return {};
        }
        return name;
    }
    return {};
}

// Keeps the copy that `state` still needs; false when it could not be made.
bool keepCopyFor(const QString& path, FileState& state)
{
    if (!state.keepCopy)
        return true;
    const QString copy = keptCopy(path, state.text);
    if (copy.isEmpty()) {
        qCWarning(lcDefaultsFile).noquote()
            << path << "was not read cleanly and no copy of it could be kept beside it: it is not written";
        return false;
    }
    qCWarning(lcDefaultsFile).noquote()
        << path << "was not read cleanly: it is kept as" << copy << "before it is written";
    state.keepCopy = false;
    state.copy = copy;
    return true;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.metaType() == b.metaType() && (!a.isValid() || a == b);
}

bool sameSettings(const QSettings::SettingsMap& a, const QSettings::SettingsMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.constBegin(), j = b.constBegin(); i != a.constEnd(); ++i, ++j)
        if (i.key() != j.key() || !sameValue(i.value(), j.value()))
            return false;
    return true;
}

// The text to write for `settings` over the file's `state`: IniFormat's text, with the
// lines of the file kept where they still say the same and stand alone.
QByteArray composed(const QString& path, const FileState& state, const QSettings::SettingsMap& settings)
{
    QHash<QString, qsizetype> lineOf; // the one line naming a setting, -1 for several
    for (qsizetype i = 0; i < state.reading.entries.size(); ++i) {
        const auto line = lineOf.find(state.reading.entries.at(i).setting);
        if (line == lineOf.end())
            lineOf.insert(state.reading.entries.at(i).setting, i);
        else
            *line = -1;
    }

    QSet<QString> keptSettings;
    const auto keptLine = [&](const QString& setting) -> QByteArray {
        const qsizetype i = lineOf.value(setting, -1);
        if (i < 0)
            return {};
        const IniText::Entry& entry = state.reading.entries.at(i);
        if (entry.section != IniText::sectionOf(setting) ||
            !sameValue(state.reading.settings.value(setting), settings.value(setting)))
            return {};
        const QByteArray line = state.text.sliced(entry.start, entry.end - entry.start);
        if (!IniText::standsAlone(line))
            return {};
        keptSettings.insert(setting);
        return line;
    };
    const QByteArray plain = IniText::write(settings);
    const QByteArray text = IniText::write(settings, keptLine);
    if (text == plain)
        return plain;
    // What the text must read as: the kept lines what they read as before, every other
    // setting what IniFormat's line for it reads as.
    QSettings::SettingsMap expected = IniText::read(plain).settings;
    for (const QString& setting : keptSettings)
        expected.insert(setting, state.reading.settings.value(setting));
    if (sameSettings(IniText::read(text).settings, expected))
        return text;
    qCWarning(lcDefaultsFile).noquote()
        << "The lines of" << path
        << "that stood alone would read otherwise: every setting gets IniFormat's line";
    return plain;
}

} // namespace

QSettings::Format DefaultsFileFormat::format()
{
    static const QSettings::Format registered = [] {
        const QSettings::Format f = QSettings::registerFormat(
            QStringLiteral("conf"), &DefaultsFileFormat::read, &DefaultsFileFormat::write, Qt::CaseSensitive);
        if (f == QSettings::InvalidFormat) {
            qCWarning(lcDefaultsFile) << "The format of the user defaults could not be registered; IniFormat "
                                         "writes them, which may change entries it reads as something else";
            return QSettings::IniFormat;
        }
        return f;
    }();
    return registered;
}

std::optional<DefaultsFileFormat::Unread> DefaultsFileFormat::unreadOf(const QString& path)
{
    FileStates& states = fileStates();
    const QMutexLocker lock(&states.mutex);
    const auto state = states.byPath.constFind(path);
    if (state == states.byPath.constEnd() || state->reading.clean)
        return std::nullopt;
    return Unread{IniText::lineNumberAt(state->text, state->reading.uncleanAt),
                  IniText::settingsNotReadAsWritten(state->text, state->reading)};
}

QString DefaultsFileFormat::keepCopyOf(const QString& path)
{
    FileStates& states = fileStates();
    const QMutexLocker lock(&states.mutex);
    const auto state = states.byPath.find(path);
    if (state == states.byPath.end() || !keepCopyFor(path, *state))
        return {};
    return state->copy;
}

void DefaultsFileFormat::withhold(const QString& path)
{
    FileStates& states = fileStates();
    const QMutexLocker lock(&states.mutex);
    states.byPath[path].withheld = true;
}

bool DefaultsFileFormat::read(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray text = device.readAll();
    IniText::Reading reading = IniText::read(text);
    map = reading.settings;
    FileStates& states = fileStates();
    const QMutexLocker lock(&states.mutex);
    FileState& state = states.byPath[pathOf(device)];
    state.keepCopy = !reading.clean;
    state.text = text;
    state.reading = std::move(reading);
    // Every setting it holds is read, also from a text that is not read cleanly.
    return true;
}

bool DefaultsFileFormat::write(QIODevice& device, const QSettings::SettingsMap& map)
{
    const QString path = pathOf(device);
    FileStates& states = fileStates();
    const QMutexLocker lock(&states.mutex);
    FileState& state = states.byPath[path];
    if (state.withheld || !keepCopyFor(path, state))
        return false;
    // The new text replaces the file once it is written: it is private before it holds
    // anything, whoever made the file before and with whatever mode.
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qCWarning(lcDefaultsFile).noquote()
            << "The new text of" << path << "cannot be made private (mode 0600)";
    const QByteArray text = composed(path, state, map);
    if (device.write(text) != text.size())
        return false;
    state.text = text;
    state.reading = IniText::read(text);
    return true;
}
