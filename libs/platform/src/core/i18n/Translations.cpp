#include "core/i18n/Translations.h"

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

// Tables are read once, on first use, and never change afterwards.
const TextTable *tableFor(const QString &code)
{
    static const QHash<QString, TextTable> tables = [] {
        registerTextTableResource();
        QHash<QString, TextTable> all;
        for (const char *code : {"az", "ru", "en", "tr"})
            all.insert(QLatin1String(code), loadLanguage(QLatin1String(code)));
        return all;
    }();
    const auto found = tables.constFind(code);
    return found == tables.cend() ? nullptr : &*found;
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
