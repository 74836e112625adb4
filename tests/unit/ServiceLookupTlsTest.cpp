#include "services/net/RQCommonExecutor.h"
#include "services/net/RQError.h"
#include "services/translate/RQKXTranslationExecutor.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <vector>

// Every lookup and the translation client refuse a server that the trust store does not
// vouch for, or whose certificate names another host; no request reaches it.
TEST(ServiceLookupTls, UntrustedServersFailEveryClient)
{
    struct Case
    {
        const char* what;
        TestCertificates::Server certificate;
        bool trustTestCa;
    };
    const std::vector<Case> cases = {
        {"untrusted CA", TestCertificates::Server::UntrustedCa, true},
        {"another host's certificate", TestCertificates::Server::WrongHost, true},
        {"test CA left out of the trust store", TestCertificates::Server::Trusted, false},
    };
    for (const Case& c : cases) {
        StandInHttpsServer server(c.certificate);
        ASSERT_TRUE(server.start());
        // The last argument decides whether the test CA joins the trust store. The third case
        // leaves it out even though the server's certificate is otherwise valid.
        TestServiceSettings::write({{"product/country_host", server.hostSetting()},
                                    {"kx/stt_lookup_host", server.hostSetting()},
                                    {"kx/translate_host", server.hostSetting()}},
                                   c.trustTestCa);
        // There is one slot per call; -1 marks a callback that has not answered yet.
        std::vector<int> codes(4, -1);
        std::vector<int> calls(4, 0);
        auto record = [&](int slot) {
            // slot is captured by value because each returned callback outlives the record(n)
            // call. codes and calls live for the whole iteration and are captured by reference.
            return [&, slot](int code, const QVariant&) {
                codes[size_t(slot)] = code;
                ++calls[size_t(slot)];
            };
        };
        RQCommonExecutor::getVersionDataWithEndpoint(
            "https://" + server.hostSetting() + "/api/admin/product/Product/get_product_update?fr_id=7",
            record(0));
        RQCountriesCodeParam country;
        country.sys = "qpz";
        RQCommonExecutor::getCountriesCodeWithEndpoint(country, record(1));
        RQCommonExecutor::getKXWebsocketURLWithCallBack(record(2));
        RQKXTranslationParam translation;
        translation.body = std::make_shared<RQKXTranslationBodyParam>();
        translation.body->content = "hi";
        RQKXTranslationExecutor::getMachineTranslationWithParam(translation, record(3));
        ASSERT_TRUE(waitUntil([&]() { return calls == std::vector<int>(4, 1); })) << c.what;
        EXPECT_TRUE(waitForQueued()); // a second answer already on its way would be counted
        EXPECT_EQ(calls, std::vector<int>(4, 1)) << c.what;
        // The country lookup reports code 2, while the other three report 1.
        EXPECT_EQ(codes, (std::vector<int>{1, 2, 1, 1})) << c.what;
        // No request but at least one connection means the TLS handshake was tried and refused
        // before any HTTP was sent.
        EXPECT_TRUE(server.requests().isEmpty()) << c.what;
        EXPECT_GT(server.connections(), 0) << c.what;
    }
}
