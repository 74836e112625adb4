// The replies of the country and version lookups, from the body bytes as the HTTP client
// decodes them to the records and reply data that start-up and the version window read.
#include "FuzzSupport.h"

#include "services/net/RQCountriesCodeResult.h"
#include "services/support/RQAppVersion.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QVariant> reply = httpJsonReply(bytes(data, size));
    if (!reply)
        return 0;

    if (const auto country = decodeChecked<RQCountriesCodeResult>(*reply)) {
        require(country->body != nullptr, "a decoded country reply has its body");
        checkRoundTrip(*country);
    }

    // The version window and the start-up check read "data.ver" and "data.url".
    if (const std::optional<QVariantMap> update = RQAppVersion::updateData(*reply)) {
        const QString ver = update->value(QStringLiteral("ver")).toString();
        require(!ver.isEmpty(), "update data carries a version");
        const QString running = QStringLiteral("1.0.0");
        const bool newer = RQAppVersion::isNewer(ver, running);
        const bool older = RQAppVersion::isNewer(running, ver);
        require(!(newer && older), "two versions are not each newer than the other", ver);
        require(!RQAppVersion::isNewer(ver, ver), "a version is not newer than itself", ver);
        (void)update->value(QStringLiteral("url")).toString();
    }
    (void)RQAppVersion::describeReply(*reply);
    return 0;
}
