// The service settings file (INI groups of hosts and credentials), read from a private
// file (mode 0600) whose bytes are the input. Every setting reads trimmed, the
// credentials are those written, and a request address exists exactly for a host set.
#include "FuzzSupport.h"

#include "services/net/ServiceSettings.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FuzzSupport;

namespace {

// A single memory file is reused for every input: it is truncated and rewritten on each run.
int g_file = -1;
// The /proc/self/fd path lets ServiceSettings::fromFile open the memory file by name.
QString g_path;

const char* const kHosts[] = {"iflytek/iat_host",          "iflytek/aiui_host",
                              "iflytek/ots_host",          "iflytek/lfasr_host",
                              "kx/stt_lookup_host",        "kx/translate_host",
                              "product/version_host",      "product/country_host",
                              "product/product_page_host", "product/permission_page_host"};
// These settings are only checked for being trimmed.
const char* const kOthers[] = {"kx/stt_scheme", "tls/extra_ca_file"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init();
    g_file = ::memfd_create("vexo-fuzz-services", MFD_CLOEXEC);
    // Mode 0600 makes the file private; the check below that credentials are not ignored depends
    // on this mode.
    if (g_file < 0 || ::fchmod(g_file, 0600) != 0)
        fail("cannot make the settings file");
    g_path = QStringLiteral("/proc/self/fd/%1").arg(g_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Truncating first keeps a shorter input from picking up the tail of a longer earlier one;
    // pwrite writes at offset 0 whatever the current file position is.
    if (::ftruncate(g_file, 0) != 0 || ::pwrite(g_file, data, size, 0) != ssize_t(size))
        fail("cannot write the input file");
    const ServiceSettings settings = ServiceSettings::fromFile(g_path);
    require(!settings.credentialsIgnored(), "a private file's credentials count");
    for (const QString& key : ServiceSettings::credentialKeys()) {
        const QString value = settings.value(key);
        require(value == value.trimmed(), "a credential reads trimmed", key);
        // Because the file is private, credential() must return the same value as the raw setting.
        require(settings.credential(key) == value, "a private file's credential reads as written", key);
        (void)ServiceSettings::describeKey(key);
    }
    for (const char* name : kHosts) {
        const QString key = QString::fromLatin1(name);
        const QString host = settings.value(key);
        require(host == host.trimmed(), "a host reads trimmed", key);
        // "/path" is an arbitrary path; the check only concerns whether an address is made at all
        // and which scheme it has.
        const QString url = settings.httpsUrl(key, QStringLiteral("/path"));
        require(url.isEmpty() == host.isEmpty(), "a request address exists exactly for a host set", key);
        require(url.isEmpty() || url.startsWith(QStringLiteral("https://")), "a request address is https",
                url);
    }
    for (const char* name : kOthers) {
        const QString value = settings.value(QString::fromLatin1(name));
        require(value == value.trimmed(), "a setting reads trimmed", QString::fromLatin1(name));
    }
    (void)settings.extraCaFile();
    return 0;
}
