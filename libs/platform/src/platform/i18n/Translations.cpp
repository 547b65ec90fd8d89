#include "platform/i18n/Translations.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// The text table lives in a static library: its resource must be registered
// by hand, or the linker drops it. Outside any namespace, as Qt requires.
static void registerTextTableResource()
{
    Q_INIT_RESOURCE(i18n);
}

namespace velmora::platform {

namespace {
using TextTable = QHash<QString, QString>;

TextTable loadLanguage(const QString &code)
{
    TextTable table;
    QFile file(QStringLiteral(":/i18n/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

// Each language's table is read at its first use and never changes
// afterwards: a terminal reads its own language and English (the fallback),
// not all four, at start and in memory. Each table is its own function-local
// static, so screens and workers may ask for a text at once.
const TextTable *tableFor(const QString &code)
{
    static const bool registered = [] {
        registerTextTableResource();
        return true;
    }();
    Q_UNUSED(registered);
    if (code == QLatin1String("az")) {
        static const TextTable az = loadLanguage(QStringLiteral("az"));
        return &az;
    }
    if (code == QLatin1String("ru")) {
        static const TextTable ru = loadLanguage(QStringLiteral("ru"));
        return &ru;
    }
    if (code == QLatin1String("en")) {
        static const TextTable en = loadLanguage(QStringLiteral("en"));
        return &en;
    }
    if (code == QLatin1String("tr")) {
        static const TextTable tr = loadLanguage(QStringLiteral("tr"));
        return &tr;
    }
    return nullptr;
}
} // namespace

Translations::Translations(QString languageCode)
    : m_languageCode(std::move(languageCode))
{
}

QString Translations::t(const QString &key) const
{
    if (const TextTable *own = tableFor(m_languageCode)) {
        const auto found = own->constFind(key);
        if (found != own->cend())
            return *found;
    }
    const TextTable *english = tableFor(QStringLiteral("en"));
    const auto found = english->constFind(key);
    return found != english->cend() ? *found : key;
}

} // namespace velmora::platform
