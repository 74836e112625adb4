// The in-app log's property list. The input is read as a log file (the reader behind
// getLog and every append); and taken as UTF-16 text, it is appended twice to an empty
// log, which then reads back as those two entries, with the characters that XML cannot
// hold replaced by U+FFFD.
#include "FuzzSupport.h"

#include "services/support/RQVexoLogManager.h"

#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>
#include <unistd.h>

using namespace FuzzSupport;

namespace {

int g_file = -1;
QString g_path;

// What an entry reads back as: surrogate pairs kept, lone surrogates and characters
// outside XML's character range replaced.
QString storable(const QString& entry)
{
    QString out;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (c.isHighSurrogate() && i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate()) {
            out += c;
            out += entry.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool xml =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        out += xml ? c : QChar(0xFFFD);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init();
    g_file = ::memfd_create("vexo-fuzz-log", MFD_CLOEXEC);
    if (g_file < 0)
        fail("memfd_create");
    g_path = QStringLiteral("/proc/self/fd/%1").arg(g_file);
    QDir().mkpath(QFileInfo(RQVexoLogManager::logFilePath()).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (::ftruncate(g_file, 0) != 0 || ::pwrite(g_file, data, size, 0) != ssize_t(size))
        fail("cannot write the input file");
    if (const std::optional<QStringList> entries = RQVexoLogManager::readEntries(g_path))
        (void)entries->join(u'\n');

    const QString entry(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    QFile::remove(RQVexoLogManager::logFilePath());
    RQVexoLogManager::setLogWithLog(entry);
    RQVexoLogManager::setLogWithLog(entry);
    const std::optional<QString> log = RQVexoLogManager::getLog();
    require(log.has_value(), "a log of two appended entries reads back");
    const QString expected = storable(entry) + u'\n' + storable(entry);
    require(*log == expected, "the log reads back the two entries appended",
            QStringLiteral("%1 characters read, %2 expected").arg(log->size()).arg(expected.size()));
    return 0;
}
