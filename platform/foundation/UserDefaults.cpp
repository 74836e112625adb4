#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/DefaultsFileFormat.h"
#include "platform/foundation/FoundationText.h"

#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>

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
// itself; `write` runs in its place, so that write also makes the file private.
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
      m_settings(std::make_unique<QSettings>(filePath, DefaultsFileFormat::format()))
{
    m_settings->installEventFilter(m_deferredWrite.get());
    m_unreadAtStart = DefaultsFileFormat::unreadOf(m_settings->fileName());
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
    m_settings->sync();
    // QSettings keeps the first error it met: once a write has failed, each later one
    // counts as failed too.
    if (m_settings->status() != QSettings::NoError) {
        if (m_unwritten && !m_writeFailure) {
            m_writeFailure = DefaultsWriteFailure::of(path);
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
    m_unwritten = false;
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
