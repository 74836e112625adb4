#pragma once

#include <QMap>
#include <QString>

// Writes the service settings file of the test home (mode 0600 unless told otherwise):
// the test credentials below, the hosts given, and [tls] extra_ca_file naming the test
// CA. Tests grep logs for these values: none may ever appear there.
class TestServiceSettings
{
public:
    static constexpr const char* kxAppKey = "TEST_kx_appkey_ZQ";
    static constexpr const char* kxSecret =
        "9f2c4e6a8b0d1f3e5a7c9e1b3d5f7a9c0e2b4d6f8a1c3e5b7d9f0a2c4e6b8d0f";
    static constexpr const char* iflytekAppId = "testappid7";
    static constexpr const char* iflytekApiKey = "TESTapikey0123456789abcdefABCDEF";
    static constexpr const char* iflytekApiSecret = "TESTsecretXyZ0123456789abcdefGHI";
    static constexpr const char* aiuiApiKey = "TESTaiuikey98765432100123456789a";
    static constexpr const char* lfasrSecretKey = "TESTlfasrSecret0123456789abcdefX";

    // `hosts` maps "group/name" to a value ("kx/translate_host" -> "127.0.0.1:4431").
    // `trustTestCa` adds extra_ca_file with the test CA.
    static QString write(const QMap<QString, QString>& hosts, bool trustTestCa = true, int mode = 0600);
    // Every credential value written by write().
    static QStringList secrets();
};
