#include "services/support/RQVexoLogManager.h"

#include "platform/foundation/ContainerPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLog, "vexo.log")

namespace {

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n"
                           "<array>\n";
const QByteArray kTail = "</array>\n</plist>\n";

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

QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray out(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        done += n;
    }
    return out;
}

bool writeAt(int fd, qint64 offset, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(fd, data.constData() + done, size_t(data.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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

// Writes the whole log to a temporary file beside it and renames that over the old
// one, so a reader sees either the old or the new log. Every write is checked here:
// QSaveFile::commit() reports success after a short write (a full disk, a file-size
// limit) and would then replace a good log with a cut one.
bool RQVexoLogManager::rewrite(const QString& path, const QStringList& entries)
{
    QByteArray data = kHeader;
    for (const QString& e : entries)
        data += element(e);
    data += kTail;

    const QFileInfo target(path);
    QByteArray temp =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0 && writeAt(fd, 0, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    qCWarning(lcLog) << "log not written:" << qt_error_string(errno);
    ::unlink(temp.constData());
    return false;
}

// The common case: a file in this form ends with the array's tail, so an entry is
// appended by writing over the tail only, and an append costs the same however long
// the log has grown. When the write fails part of the way (a full disk, a file-size
// limit), the file is cut back to its old length and the tail put back, so the
// previous log stays whole; the entry is then lost.
bool RQVexoLogManager::appendInPlace(const QString& path, const QByteArray& elem)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const qint64 size = info.st_size;
    if (size < kHeader.size() + kTail.size())
        return false;
    if (readAt(fd, 0, kHeader.size()) != kHeader)
        return false;
    const qint64 tailAt = size - kTail.size();
    if (readAt(fd, tailAt, kTail.size()) != kTail)
        return false;
    // Only entries stand between the header and the tail: the last one must be closed.
    if (size != kHeader.size() + kTail.size() && readAt(fd, tailAt - 10, 10) != "</string>\n")
        return false;
    // The log can hold anything the application does: it is for its owner only,
    // also when another writer made the file.
    if ((info.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    const QByteArray data = elem + kTail;
    if (writeAt(fd, tailAt, data))
        return true;
    qCWarning(lcLog) << "log entry not written:" << qt_error_string(errno);
    if (::ftruncate(fd, size) != 0 || !writeAt(fd, tailAt, kTail))
        qCWarning(lcLog) << "log tail not restored:" << qt_error_string(errno);
    // Reported as handled: a rewrite would hit the same failure.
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
    const QFileInfo log(logFilePath());
    QFile::remove(log.filePath());
    // A rewrite cut short by the end of the process leaves its temporary file behind.
    const QString tempPrefix = u'.' + log.fileName() + u'.';
    for (const QString& name : log.dir().entryList({tempPrefix + u'*'}, QDir::Files | QDir::Hidden))
        if (name.size() == tempPrefix.size() + 6)
            QFile::remove(log.dir().filePath(name));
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
