/*
 * Builds RQError values and renders them as one-line log texts; missingSettings is the only path
 * that fills the settings list, and it uses the SettingsCode as the error code.
 */
#include "services/net/RQError.h"

RQError::RQError(Domain domain, int code, const QString& message, const QString& member)
    : m_domain(domain), m_code(code), m_message(message), m_member(member)
{
}

RQError RQError::missingSettings(const QStringList& settings, SettingsCode why, const QString& message)
{
    RQError error(Domain::Settings, int(why), message);
    error.m_settings = settings;
    return error;
}

QString RQError::description() const
{
    switch (m_domain) {
    case Domain::None:
        return QStringLiteral("(null)");
    case Domain::Decoding:
        return QStringLiteral("Error Domain=JSONMapping Code=%1 \"%2\"").arg(m_code).arg(m_message);
    // For example, a Transport error with code 404 and message "Not Found" prints as Error
    // Domain=Network Code=404 "Not Found".
    case Domain::Transport:
        return QStringLiteral("Error Domain=Network Code=%1 \"%2\"").arg(m_code).arg(m_message);
    case Domain::Settings:
        return QStringLiteral("Error Domain=Settings Code=%1 \"%2\"").arg(m_code).arg(m_message);
    case Domain::Service:
        return QStringLiteral("Error Domain=Service Code=%1 \"%2\"").arg(m_code).arg(m_message);
    }
    return QString();
}
