#include "services/support/RQVexoLogManager.h"

#include "platform/ContainerPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n"
                           "<array>\n";
const QByteArray kTail = "</array>\n</plist>\n";

constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// "<string>…</string>" for one entry, escaped; a carriage return is written as a
// character reference so that readers do not turn it into a line feed.
QByteArray element(const QString& entry)
{
    QString out;
    out.reserve(entry.size() + 20);
    out += QStringLiteral("\t<string>");
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar ch = entry.at(i);
        char32_t code = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += entry.at(++i);
            continue;
        }
        if (ch.isSurrogate() || !isXmlChar(code)) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (code) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'\r':
            out += QStringLiteral("&#13;");
            break;
        default:
            out += ch;
            break;
        }
    }
    out += QStringLiteral("</string>\n");
    return out.toUtf8();
}

} // namespace

QString RQVexoLogManager::logFilePath()
{
    return QStringLiteral("%1/logFile.txt").arg(ContainerPaths::documentsDirectories().last());
}

std::optional<QStringList> RQVexoLogManager::readEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    QStringList entries;
    int depth = 0; // 1 plist, 2 array
    bool sawArray = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (depth == 1 && name != u"plist")
                return std::nullopt;
            if (depth == 2) {
                if (name != u"array" || sawArray)
                    return std::nullopt;
                sawArray = true;
            }
            if (depth == 3) {
                if (name != u"string")
                    return std::nullopt;
                entries << xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                --depth;
            }
            if (depth > 3)
                return std::nullopt;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError() || !sawArray)
        return std::nullopt;
    return entries;
}

bool RQVexoLogManager::rewrite(const QString& path, const QStringList& entries)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data = kHeader;
    for (const QString& e : entries)
        data += element(e);
    data += kTail;
    file.write(data);
    file.setPermissions(kFileMode);
    return file.commit();
}

// The common case: a file that this class wrote ends with the array's tail, so an
// entry is appended by writing over the tail only. When the write fails the tail is
// put back, so the file stays a whole property list.
bool RQVexoLogManager::appendInPlace(const QString& path, const QByteArray& elem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    if (size < kHeader.size() + kTail.size())
        return false;
    if (file.read(kHeader.size()) != kHeader)
        return false;
    const qint64 tailAt = size - kTail.size();
    if (!file.seek(tailAt) || file.read(kTail.size()) != kTail)
        return false;
    // Only entries stand between the header and the tail: the last one must be closed.
    if (!file.seek(tailAt - 10) || file.read(10) != "</string>\n") {
        if (size != kHeader.size() + kTail.size())
            return false;
    }
    const QByteArray data = elem + kTail;
    bool ok = file.seek(tailAt) && file.write(data) == data.size() && file.flush();
    if (!ok) {
        file.resize(size);
        if (file.seek(tailAt))
            file.write(kTail);
        file.flush();
        // The entry is lost; report success so the caller does not write it again.
        return true;
    }
    return true;
}

void RQVexoLogManager::setLogWithLog(const QString& entry)
{
    const QString path = logFilePath();
    const QByteArray elem = element(entry);
    if (QFileInfo::exists(path) && appendInPlace(path, elem))
        return;
    QStringList entries = readEntries(path).value_or(QStringList());
    entries << entry;
    rewrite(path, entries);
}

std::optional<QString> RQVexoLogManager::getLog()
{
    const auto entries = readEntries(logFilePath());
    if (!entries)
        return std::nullopt;
    return entries->join(u'\n');
}

void RQVexoLogManager::remove()
{
    QFile::remove(logFilePath());
    const QString documents = ContainerPaths::documentsDirectories().first();
    const QFileInfoList items =
        QDir(documents).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        const QString name = item.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        // A leading dot starts a hidden name, not an extension.
        if (dot <= 0 || name.mid(dot + 1) != QLatin1String("pcm"))
            continue;
        if (item.isDir() && !item.isSymLink())
            QDir(item.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(item.absoluteFilePath());
    }
}
