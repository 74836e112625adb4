/*
 * Runs three small lookups through RQHttpManager and reports each outcome to an RQRequestCallback
 * as a numbered status plus a value. Each method sets the shared response decoding just before its
 * request, because RQHttpManager keeps that mode in static state and reads it when a request is
 * issued. The websocket lookup turns its raw body into a list with addressesFromReply.
 */
#include "services/net/RQCommonExecutor.h"

#include "services/net/RQCountriesCodeResult.h"
#include "services/net/RQHttpManager.h"
#include "services/net/ServiceSettings.h"

#include <QStringDecoder>

QString RQCommonExecutor::countryLookupUrl()
{
    return ServiceSettings::load().httpsUrl(QStringLiteral("product/country_host"),
                                            QStringLiteral("/lumo-biz-app/ips/getIpInfo"));
}

QString RQCommonExecutor::websocketLookupUrl()
{
    return ServiceSettings::load().httpsUrl(QStringLiteral("kx/stt_lookup_host"),
                                            QStringLiteral("/websocket"));
}

void RQCommonExecutor::getVersionDataWithEndpoint(const QString& endpoint, RQRequestCallback callBack)
{
    // Needed on every call: a raw-mode lookup issued earlier would otherwise leave replies
    // arriving as bytes.
    RQHttpManager::setResponseSerializer(RQHttpManager::JSONResponse);
    RQHttpManager::POST(
        endpoint, std::nullopt, [callBack](const QVariant& reply) { callBack(0, reply); },
        [callBack](const RQError&) { callBack(1, QStringLiteral("请求失败")); });
}

void RQCommonExecutor::getCountriesCodeWithEndpoint(const RQCountriesCodeParam& param,
                                                    RQRequestCallback callBack)
{
    RQHttpManager::setResponseSerializer(RQHttpManager::JSONResponse);
    RQHttpManager::POST(
        countryLookupUrl(), param.toDictionary(),
        [callBack](const QVariant& reply) {
            RQError error;
            std::shared_ptr<RQCountriesCodeResult> result =
                JSONRecord::decode<RQCountriesCodeResult>(reply, &error);
            // A reply that does not fit RQCountriesCodeResult gives status 1 with the decoding
            // error.
            if (result)
                callBack(0, QVariant::fromValue(result));
            else
                callBack(1, QVariant::fromValue(error));
        },
        [callBack](const RQError& error) { callBack(2, QVariant::fromValue(error)); });
}

std::optional<QStringList> RQCommonExecutor::addressesFromReply(const QByteArray& body)
{
    // Stateless, so hasError covers only this body; malformed UTF-8 yields nothing.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return std::nullopt;
    // Empty entries stay, so "a:1,,b:2" gives three items.
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void RQCommonExecutor::getKXWebsocketURLWithCallBack(RQRequestCallback callBack)
{
    RQHttpManager::setResponseSerializer(RQHttpManager::RawResponse);
    RQHttpManager::GET(
        websocketLookupUrl(), std::nullopt,
        [callBack](const QVariant& reply) {
            const QByteArray body = reply.toByteArray();
            const std::optional<QStringList> addresses =
                body.isEmpty() ? std::nullopt : addressesFromReply(body);
            if (addresses)
                callBack(0, *addresses);
            else
                callBack(1, QStringLiteral("无数据返回"));
        },
        [callBack](const RQError&) { callBack(1, QStringLiteral("请求失败")); });
}
