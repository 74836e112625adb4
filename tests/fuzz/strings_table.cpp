// The strings tables of the language bundles ("key" = "text"; with comments), read as
// LanguageBundle reads a table file: its bytes as UTF-8. Whatever a table parses to,
// written back in the same syntax, parses to the same entries.
#include "FuzzSupport.h"

#include "platform/foundation/LanguageBundle.h"

#include <QHash>

using namespace FuzzSupport;

namespace {

QString quoted(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString table = text(data, size);
    QHash<QString, QString> entries;
    QString error;
    if (!LanguageBundle::parseStrings(table, &entries, &error))
        require(error.startsWith(QStringLiteral("line ")), "a syntax error names its line", error);

    QString written = QStringLiteral("/* written back */\n");
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        written += quoted(it.key()) + QStringLiteral(" = ") + quoted(it.value()) + QStringLiteral(";\n");
    QHash<QString, QString> again;
    QString againError;
    require(LanguageBundle::parseStrings(written, &again, &againError), "a written-back table parses",
            againError);
    require(again == entries, "a written-back table holds the same entries");
    return 0;
}
