#pragma once

#include <QString>
#include <QStringList>

// The web-search engine of the assistant. "K_searchEngineString" chooses it when it
// names one of the engines; otherwise the country rule does: Baidu when the caller is in
// China ("K_IpLocation"), else Google.
class RQSearchEngine
{
public:
    // "Baidu", "Google": the engines, in the order the other-settings page lists them.
    static QStringList engines();
    // The engine that web searches use now.
    static QString engineInUse();
};
