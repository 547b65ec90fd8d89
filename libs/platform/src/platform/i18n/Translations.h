#pragma once

#include <QString>

namespace velmora::platform {

// Look-ups in the four-language text table ("az", "ru", "en", "tr"). The
// table is built into the program as one JSON resource per language
// (resources/i18n/<code>.json: a flat object of dotted key -> text).
class Translations
{
public:
    explicit Translations(QString languageCode);

    const QString &languageCode() const { return m_languageCode; }

    // The key's text in this language, else its English text, else the key.
    QString t(const QString &key) const;
    QString operator()(const QString &key) const { return t(key); }

private:
    QString m_languageCode;
};

} // namespace velmora::platform
