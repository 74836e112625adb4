#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/FoundationText.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>

#include <functional>
#include <utility>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcDefaults, "vexo.defaults")

namespace {

std::unique_ptr<UserDefaults>& standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

const QString kAppleLanguages = QStringLiteral("AppleLanguages");

// Storing the value a key already holds changes nothing, so that synchronize() then has
// nothing to write: a feature run stores the same setting at every key press, just
// before its recording starts. False when nothing changed.
bool store(QSettings& settings, const QString& key, const QVariant& value)
{
    const QVariant stored = settings.value(key);
    if (stored.metaType() == value.metaType() && stored == value)
        return false;
    settings.setValue(key, value);
    return true;
}

// A name that an INI file holds as it is, without escapes: letters, digits, '_', '-'
// and '.'. QSettings writes every other name escaped ("%20", a backslash for '/').
bool isPlainName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One line of an INI text as QSettings reads it: a backslash takes the next character
// along (a line break too) and a quote runs over line breaks; a ';' outside quotes
// starts a comment, which the line keeps. `setting` names the entry's setting ("key",
// or "group/key") when the line is an entry whose group and key stand unescaped; else
// it is empty.
struct IniLine
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString setting;
};

QList<IniLine> iniLines(const QByteArray& text)
{
    QList<IniLine> lines;
    const qsizetype n = text.size();
    qsizetype i = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QString group; // "" for [General], else "name/"
    bool plainGroup = true;
    while (i < n) {
        if (isBlank(text.at(i))) {
            ++i;
            continue;
        }
        if (text.at(i) == ';') {
            while (i < n && text.at(i) != '\n' && text.at(i) != '\r')
                ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype equals = -1;
        bool quoted = false;
        while (i < n) {
            const char c = text.at(i);
            if (c == '\\') {
                i += 2;
                // An escaped line break of two characters (CR LF or LF CR) counts as one.
                if (i < n && ((text.at(i - 1) == '\r' && text.at(i) == '\n') ||
                              (text.at(i - 1) == '\n' && text.at(i) == '\r')))
                    ++i;
                continue;
            }
            if (!quoted && (c == '\n' || c == '\r' || c == ';'))
                break;
            if (c == '"')
                quoted = !quoted;
            else if (c == '=' && !quoted && equals < 0)
                equals = i;
            ++i;
        }
        i = qMin(i, n);
        const QByteArrayView body(text.constData() + start, i - start);
        // A comment after the entry goes with its line.
        if (i < n && text.at(i) == ';')
            while (i < n && text.at(i) != '\n' && text.at(i) != '\r')
                ++i;
        IniLine line{start, i, {}};
        if (body.startsWith('[')) {
            const qsizetype close = body.indexOf(']');
            const QByteArrayView name = body.first(close < 0 ? body.size() : close).sliced(1).trimmed();
            plainGroup = isPlainName(name);
            group = name.compare("general", Qt::CaseInsensitive) == 0
                        ? QString()
                        : QString::fromLatin1(name.data(), name.size()) + QLatin1Char('/');
        } else if (equals >= 0 && plainGroup) {
            const QByteArrayView key = body.first(equals - start).trimmed();
            if (isPlainName(key))
                line.setting = group + QString::fromLatin1(key.data(), key.size());
        }
        lines.append(line);
    }
    return lines;
}

// `written` with the entries of the settings outside `changedKeys` as `before` had them,
// byte for byte. QSettings writes every entry afresh from what it read, and some texts
// it reads as something else: a "@Variant(…)" it cannot decode as nothing (written back
// "@Invalid()"), bytes that are not UTF-8 as U+FFFD, an "@" form it does not know with a
// second "@". It holds what it read from the text put back, so it means the same to it.
QByteArray withUnchangedEntriesAsTheyStood(const QByteArray& before, const QByteArray& written,
                                           const QSet<QString>& changedKeys)
{
    QHash<QString, QByteArrayView> stood;
    for (const IniLine& line : iniLines(before))
        if (!line.setting.isEmpty())
            stood.insert(line.setting,
                         QByteArrayView(before.constData() + line.start, line.end - line.start));
    QByteArray kept;
    qsizetype copied = 0;
    for (const IniLine& line : iniLines(written)) {
        if (line.setting.isEmpty() || changedKeys.contains(line.setting))
            continue;
        const auto old = stood.constFind(line.setting);
        const QByteArrayView now(written.constData() + line.start, line.end - line.start);
        if (old == stood.constEnd() || *old == now)
            continue;
        kept += QByteArrayView(written.constData() + copied, line.start - copied);
        kept += *old;
        copied = line.end;
    }
    if (copied == 0)
        return written;
    kept += QByteArrayView(written.constData() + copied, written.size() - copied);
    return kept;
}

// QSettings writes the file itself soon after a change, through an event it posts to
// itself; `write` runs in its place, so that write keeps the unchanged entries too.
class DeferredWrite : public QObject
{
public:
    explicit DeferredWrite(std::function<void()> write) : m_write(std::move(write)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::eventFilter(watched, event);
        m_write();
        return true;
    }

private:
    std::function<void()> m_write;
};

std::optional<QStringList>& preferredLanguagesOverride()
{
    static std::optional<QStringList> languages;
    return languages;
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& instance = standardInstance();
    if (!instance) {
        ContainerPaths::ensureDirectory(ContainerPaths::configDirectory());
        instance = std::make_unique<UserDefaults>(ContainerPaths::defaultsFile());
    }
    return *instance;
}

void UserDefaults::resetStandardUserDefaults(const QString& filePath)
{
    auto& instance = standardInstance();
    instance.reset();
    if (!filePath.isEmpty())
        instance = std::make_unique<UserDefaults>(filePath);
}

UserDefaults::UserDefaults(const QString& filePath)
    : m_deferredWrite(std::make_unique<DeferredWrite>([this] { synchronize(); })),
      m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    m_settings->installEventFilter(m_deferredWrite.get());
}

UserDefaults::~UserDefaults()
{
    synchronize();
}

void UserDefaults::changed(const QString& key)
{
    m_changedKeys.insert(key);
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    QVariant v = m_settings->value(key);
    if (!v.isValid() && key == kAppleLanguages)
        return systemPreferredLanguages();
    return v;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& item : v.toList()) {
            if (item.typeId() != QMetaType::QString)
                return {};
            out << item.toString();
        }
        return out;
    }
    // A one-element list comes back from the INI file as a plain text.
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    return {};
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return FoundationText::flagValue(objectForKey(key));
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return FoundationText::integerValue(v.toString());
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    return FoundationText::doubleValue(v.toString());
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid() || value.isNull())
        removeObjectForKey(key);
    else if (store(*m_settings, key, value))
        changed(key);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    if (store(*m_settings, key, value))
        changed(key);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    if (store(*m_settings, key, value))
        changed(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    m_settings->remove(key);
    changed(key);
}

bool UserDefaults::synchronize()
{
    const QString path = m_settings->fileName();
    QByteArray before;
    if (!m_changedKeys.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            before = file.readAll();
    }
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return false;
    const QSet<QString> changedKeys = std::exchange(m_changedKeys, {});
    if (!before.isEmpty()) {
        QFile file(path);
        const QByteArray written = file.open(QIODevice::ReadOnly) ? file.readAll() : before;
        file.close();
        const QByteArray kept = withUnchangedEntriesAsTheyStood(before, written, changedKeys);
        if (kept != written) {
            QSaveFile save(path);
            if (!save.open(QIODevice::WriteOnly) || save.write(kept) != kept.size() || !save.commit()) {
                qCWarning(lcDefaults).noquote()
                    << "The entries of" << path << "that were not changed could not be written back";
                return false;
            }
        }
    }
    // Only a file whose mode differs is changed: a mode change is a write of its own.
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) == 0 && (info.st_mode & 07777) != 0600)
        ::chmod(name.constData(), 0600);
    return true;
}

void UserDefaults::removePersistentDomain()
{
    m_settings->clear();
    m_settings->sync();
    m_changedKeys.clear();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::setSystemPreferredLanguages(const std::optional<QStringList>& languages)
{
    preferredLanguagesOverride() = languages;
}

QStringList UserDefaults::systemPreferredLanguages()
{
    if (preferredLanguagesOverride())
        return *preferredLanguagesOverride();
    QStringList out;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        const QLocale locale(tag);
        if (locale.language() == QLocale::C)
            continue;
        QString name = QLocale::languageToCode(locale.language());
        // The platform names Chinese with its script ("zh-Hans-CN", "zh-Hant-TW").
        if (locale.language() == QLocale::Chinese) {
            if (locale.script() == QLocale::SimplifiedHanScript)
                name += QStringLiteral("-Hans");
            else if (locale.script() == QLocale::TraditionalHanScript)
                name += QStringLiteral("-Hant");
        }
        const bool hasTerritory = tag.count(u'-') + tag.count(u'_') > 0;
        if (hasTerritory && locale.territory() != QLocale::AnyTerritory)
            name += u'-' + QLocale::territoryToCode(locale.territory());
        if (!out.contains(name))
            out << name;
    }
    // The C (POSIX) locale names no language; its messages are English.
    if (out.isEmpty())
        out << QStringLiteral("en");
    return out;
}
