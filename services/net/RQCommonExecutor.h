#pragma once

#include "services/net/RQCountriesCodeParam.h"
#include "services/net/RQRequestCallback.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The three small lookups of the application, through the shared HTTP client. Each sets
// the reply decoding it needs before it issues its request.
class RQCommonExecutor
{
public:
    // POST to `endpoint` without parameters: (0, the decoded reply as it came) or
    // (1, "请求失败").
    static void getVersionDataWithEndpoint(const QString& endpoint, RQRequestCallback callBack);
    // POST of the record to https://<[product] country_host>/lumo-biz-app/ips/getIpInfo:
    // (0, std::shared_ptr<RQCountriesCodeResult>), (1, the decoding RQError) or
    // (2, the transport RQError).
    static void getCountriesCodeWithEndpoint(const RQCountriesCodeParam& param, RQRequestCallback callBack);
    // GET https://<[kx] stt_lookup_host>/websocket: (0, QStringList of "host:port" texts),
    // (1, "无数据返回") for an empty or non-UTF-8 body, or (1, "请求失败").
    static void getKXWebsocketURLWithCallBack(RQRequestCallback callBack);

    static QString countryLookupUrl();
    static QString websocketLookupUrl();
    // The address list of a lookup reply; nothing when the bytes are not UTF-8.
    static std::optional<QStringList> addressesFromReply(const QByteArray& body);
};
