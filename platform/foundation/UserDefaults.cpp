#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/DefaultsFileFormat.h"
#include "platform/foundation/FoundationText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>

#include <cerrno>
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
// before its recording starts. True when the value was stored.
bool store(QSettings& settings, const QString& key, const QVariant& value)
{
    const QVariant stored = settings.value(key);
    if (stored.metaType() == value.metaType() && stored == value)
        return false;
    settings.setValue(key, value);
    return true;
}

// QSettings writes the file itself soon after a change, through an event it posts to
// itself; `write` runs in its place, so that the outcome of that write is told as well.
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
        // Let go, with their last write, as the application object ends: after it, in the
        // exit of the process, what QSettings and the file's format keep may be gone.
        static const bool letGo = [] {
            qAddPostRoutine([] { standardInstance().reset(); });
            return true;
        }();
        Q_UNUSED(letGo);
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
      m_settings(std::make_unique<QSettings>(filePath, DefaultsFileFormat::format()))
{
    m_settings->installEventFilter(m_deferredWrite.get());
    const QString path = m_settings->fileName();
    m_unreadAtStart = DefaultsFileFormat::unreadOf(path);
    // QSettings takes a file it could not open, or could not look for, as absent: what
    // this process then stores is not made from the file's lines, and a write would put
    // it over them once the file can be read again. Such a file is left as it is.
    struct stat info;
    const bool unseen =
        ::stat(QFile::encodeName(path).constData(), &info) != 0 && errno != ENOENT && errno != ENOTDIR;
    if (m_settings->status() != QSettings::NoError || unseen) {
        m_notReadAtStart = DefaultsWriteFailure::of(path);
        DefaultsFileFormat::withhold(path);
        qCWarning(lcDefaults).noquote()
            << QStringLiteral(
                   "The settings cannot be read from %1 (%2): they start as on a first start and the "
                   "file is not written until the application starts again")
                   .arg(path, m_notReadAtStart->describe());
    }
}

UserDefaults::~UserDefaults()
{
    m_writeFailureHandler = nullptr;
    synchronize();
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
        changed();
}

void UserDefaults::setBool(bool value, const QString& key)
{
    if (store(*m_settings, key, value))
        changed();
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    if (store(*m_settings, key, value))
        changed();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    m_settings->remove(key);
    changed();
}

void UserDefaults::changed()
{
    m_unwritten = true;
}

bool UserDefaults::synchronize()
{
    const QString path = m_settings->fileName();
    // A file the start could not read is not written: what is unwritten stays so.
    bool written = !m_unwritten;
    if (!m_notReadAtStart) {
        m_settings->sync();
        // A settings object keeps the first error it met for the rest of its life. A fresh
        // one of the same file shares what is not written yet (QSettings shares it among
        // all its objects of one file in a process) and writes it as it starts: its status
        // is the outcome of this write alone.
        written = QSettings(path, DefaultsFileFormat::format()).status() == QSettings::NoError;
    }
    if (written) {
        m_unwritten = false;
        return true;
    }
    if (m_unwritten && !m_writeFailure) {
        m_writeFailure = m_notReadAtStart ? *m_notReadAtStart : DefaultsWriteFailure::of(path);
        qCWarning(lcDefaults).noquote()
            << QStringLiteral(
                   "The settings cannot be written to %1 (%2): they hold until the application quits")
                   .arg(path, m_writeFailure->describe());
    }
    if (m_writeFailure && !m_writeFailureReported && m_writeFailureHandler) {
        m_writeFailureReported = true;
        m_writeFailureHandler(*m_writeFailure);
    }
    return false;
}

void UserDefaults::removePersistentDomain()
{
    m_settings->clear();
    changed();
    synchronize();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::setWriteFailureHandler(std::function<void(const DefaultsWriteFailure&)> handler)
{
    m_writeFailureHandler = std::move(handler);
    if (m_writeFailure && !m_writeFailureReported && m_writeFailureHandler) {
        m_writeFailureReported = true;
        m_writeFailureHandler(*m_writeFailure);
    }
}

QString UserDefaults::unreadCopy()
{
    return m_unreadAtStart ? DefaultsFileFormat::keepCopyOf(m_settings->fileName()) : QString();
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
