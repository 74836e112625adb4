/*
 * Finds a language's folder under a settable root and reads its strings tables on demand.
 * bundleForLanguage gives a bundle only when the folder "<root>/<code>.lproj" exists. table()
 * reads and parses "<name>.strings" the first time a name is asked for and caches the result,
 * which localizedStringForKey, hasKey and keys all share. parseStrings scans with a single cursor
 * `i` and small lambdas that skip whitespace and comments and read quoted texts.
 */
#include "platform/foundation/LanguageBundle.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBundle, "vexo.bundle")

namespace {

// A function-local static, so setResourceRoot assigns through the same reference that later
// lookups read; bundles made before the change keep the path they were built with.
QString& rootPath()
{
    static QString root = QStringLiteral(":/lproj");
    return root;
}

} // namespace

QString LanguageBundle::resourceRoot()
{
    return rootPath();
}

void LanguageBundle::setResourceRoot(const QString& root)
{
    rootPath() = root;
}

std::shared_ptr<LanguageBundle> LanguageBundle::bundleForLanguage(const QString& code)
{
    // Rejects an empty code, one holding '/' and one starting with '.', so the code names a single
    // folder directly under the root: "a/b" and "../x" give nothing.
    if (code.isEmpty() || code.contains(u'/') || code.startsWith(u'.'))
        return nullptr;
    // For example, root ":/lproj" and code "de" give ":/lproj/de.lproj".
    const QString path = rootPath() + u'/' + code + QStringLiteral(".lproj");
    if (!QDir(path).exists())
        return nullptr;
    // The constructor is private, so std::make_shared cannot reach it and the object is made with
    // new.
    return std::shared_ptr<LanguageBundle>(new LanguageBundle(code, path));
}

LanguageBundle::LanguageBundle(QString code, QString path) : m_code(std::move(code)), m_path(std::move(path))
{
}

const QHash<QString, QString>& LanguageBundle::table(const QString& name) const
{
    auto it = m_tables.find(name);
    if (it != m_tables.end())
        return *it;
    QHash<QString, QString> entries;
    QFile file(m_path + u'/' + name + QStringLiteral(".strings"));
    // A file that cannot be opened leaves the table empty, and a parse error keeps the entries
    // read before it; either way the result is cached, so each table file is read at most once per
    // bundle.
    if (file.open(QIODevice::ReadOnly)) {
        QString error;
        if (!parseStrings(QString::fromUtf8(file.readAll()), &entries, &error))
            qCWarning(lcBundle) << "strings table" << file.fileName() << error;
    }
    return *m_tables.insert(name, entries);
}

QString LanguageBundle::localizedStringForKey(const QString& key, const QString& value,
                                              const QString& tableName) const
{
    const auto& entries = table(tableName);
    auto it = entries.find(key);
    if (it != entries.end())
        return *it;
    // For example, a missing key "OK" with value "" gives "OK", and with value "Fine" gives
    // "Fine".
    return value.isEmpty() ? key : value;
}

bool LanguageBundle::hasKey(const QString& key, const QString& tableName) const
{
    return table(tableName).contains(key);
}

QStringList LanguageBundle::keys(const QString& tableName) const
{
    return table(tableName).keys();
}

bool LanguageBundle::parseStrings(const QString& text, QHash<QString, QString>* out, QString* error)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto fail = [&](const QString& what) {
        if (error) {
            const qsizetype line = text.left(i).count(u'\n') + 1;
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        }
        return false;
    };
    auto skip = [&]() -> bool {
        for (;;) {
            while (i < n && text.at(i).isSpace())
                ++i;
            if (i + 1 < n && text.at(i) == u'/' && text.at(i + 1) == u'/') {
                while (i < n && text.at(i) != u'\n')
                    ++i;
            } else if (i + 1 < n && text.at(i) == u'/' && text.at(i + 1) == u'*') {
                const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
                if (end < 0)
                    return false;
                i = end + 2;
            } else {
                return true;
            }
        }
    };
    // A quoted text; on failure `i` stays at its opening quote, so the error names
    // the line where the text starts.
    bool unterminated = false;
    // When `i` is not on a quote, this returns false without moving the cursor or setting
    // `unterminated`.
    auto quoted = [&](QString* s) -> bool {
        if (i >= n || text.at(i) != u'"')
            return false;
        const qsizetype start = i;
        auto failAtStart = [&]() {
            i = start;
            return false;
        };
        ++i;
        s->clear();
        while (i < n && text.at(i) != u'"') {
            QChar c = text.at(i++);
            if (c == u'\\' && i < n) {
                const QChar e = text.at(i++);
                switch (e.unicode()) {
                case 'n':
                    s->append(u'\n');
                    break;
                case 't':
                    s->append(u'\t');
                    break;
                case 'r':
                    s->append(u'\r');
                    break;
                case 'U':
                case 'u': {
                    const QString digits = text.mid(i, 4);
                    bool ok = digits.size() == 4;
                    for (const QChar d : digits) {
                        const char16_t c16 = d.toLower().unicode();
                        ok = ok && ((c16 >= u'0' && c16 <= u'9') || (c16 >= u'a' && c16 <= u'f'));
                    }
                    const uint code = ok ? digits.toUInt(&ok, 16) : 0;
                    if (!ok)
                        return failAtStart();
                    // Appends one UTF-16 code unit, so a character outside the BMP needs two
                    // escapes, one per surrogate.
                    s->append(QChar(char16_t(code)));
                    i += 4;
                    break;
                }
                default:
                    s->append(e);
                    break;
                }
            } else {
                s->append(c);
            }
        }
        // The text ended before a closing quote; the flag makes failQuoted report that instead of
        // the caller's message.
        if (i >= n) {
            unterminated = true;
            return failAtStart();
        }
        ++i;
        return true;
    };
    auto failQuoted = [&](const QString& what) {
        return fail(unterminated ? QStringLiteral("unterminated quoted text") : what);
    };
    for (;;) {
        if (!skip())
            return fail(QStringLiteral("unterminated comment"));
        if (i >= n)
            return true;
        QString key, value;
        if (!quoted(&key))
            return failQuoted(QStringLiteral("expected a quoted key"));
        // An unterminated comment here is reported as a missing '='.
        if (!skip() || i >= n || text.at(i) != u'=')
            return fail(QStringLiteral("expected '=' after \"%1\"").arg(key));
        ++i;
        if (!skip())
            return fail(QStringLiteral("unterminated comment"));
        if (!quoted(&value))
            return failQuoted(QStringLiteral("expected a quoted text for \"%1\"").arg(key));
        if (!skip() || i >= n || text.at(i) != u';')
            return fail(QStringLiteral("expected ';' after \"%1\"").arg(key));
        ++i;
        out->insert(key, value);
    }
}
