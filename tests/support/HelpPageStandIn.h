#pragma once

#include "support/StandInHttpsServer.h"

#include <QByteArray>

// The product-page host on 127.0.0.1, as a browser engine meets it: every request must
// be a plain GET of the page's path carrying only the headers a browser sends (no
// cookie, no credentials). The page links once to another host and once to a page of
// its own, and names no icon, so nothing else is fetched.
class HelpPageStandIn : public StandInHttpsServer
{
public:
    static constexpr const char* externalLink = "https://shop.vexo.test/buy";

    explicit HelpPageStandIn(TestCertificates::Server certificate = TestCertificates::Server::Trusted);

    // The next request is a GET of `path`, answered with the page.
    void expectPage(const QByteArray& path);
    // The requests for `path` seen so far.
    int requestsFor(const QByteArray& path) const;
    static QByteArray page();
};
