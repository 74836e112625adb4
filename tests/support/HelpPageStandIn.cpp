/*
 * Serves the help page that the application's embedded browser loads, and counts the requests for
 * it. expectPage() queues one strict GET expectation answered with page(). page() builds the HTML
 * with or without the three window-opening rows, depending on whether an origin is given.
 */
#include "support/HelpPageStandIn.h"

HelpPageStandIn::HelpPageStandIn(TestCertificates::Server certificate) : StandInHttpsServer(certificate)
{
    // Names the request headers a browser engine sends for a page load, the only ones a page
    // request may carry.
    allowHeaders({"Connection", "Cache-Control", "Pragma", "Upgrade-Insecure-Requests", "User-Agent",
                  "Accept", "Accept-Encoding", "Accept-Language", "Sec-Fetch-Site", "Sec-Fetch-Mode",
                  "Sec-Fetch-User", "Sec-Fetch-Dest", "sec-ch-ua", "sec-ch-ua-mobile", "sec-ch-ua-platform",
                  "Purpose", "Sec-Purpose"});
}

QByteArray HelpPageStandIn::page(const QByteArray& origin)
{
    QByteArray windows;
    // The body has zero margin and each link is a 120-pixel block, so the rows lie at y 0 to 120
    // (away), 120 to 240 (blank), 240 to 360 (open) and 360 to 480 (scheme).
    if (!origin.isEmpty())
        windows = "<a id=\"blank\" target=\"_blank\" href=\"" + newWindowLink(origin) +
                  "\">New window</a>"
                  "<a id=\"open\" href=\"#\" onclick=\"window.open('" +
                  openedWindow(origin) +
                  "');return false\">Opened window</a>"
                  "<a id=\"scheme\" href=\"#\" onclick=\"window.open('" +
                  QByteArray(openedOtherScheme) + "');return false\">Other scheme</a>";
    return QByteArrayLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
               "<title>Vexo Mouse help</title><style>body{margin:0;font-family:sans-serif}"
               "a{display:block;height:120px;line-height:120px;padding-left:24px;background:#2A99FF;color:"
               "white;"
               "font-size:28px}</style></head><body><a id=\"away\" href=\"") +
           QByteArray(externalLink) + QByteArrayLiteral("\">Buy a mouse</a>") + windows +
           QByteArrayLiteral("<h1>Vexo Mouse</h1><p>Hold F19 and speak.</p></body></html>");
}

// The onclick handlers return false, so the "#" targets never navigate the page itself.
void HelpPageStandIn::expectPage(const QByteArray& path, const QByteArray& origin)
{
    Expectation e;
    e.method = "GET";
    e.target = path;
    e.absent = {"Cookie", "Authorization", "Content-Length"};
    e.body = QByteArray();
    expect(e, Reply(Action::Answer, 200, "text/html; charset=utf-8", page(origin)));
}

int HelpPageStandIn::requestsFor(const QByteArray& path) const
{
    int n = 0;
    for (const Request& request : requests())
        n += request.target == path;
    return n;
}
