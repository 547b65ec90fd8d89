#pragma once

#include "core/i18n/Translations.h"

#include <QObject>

// The language the screens show. Until the restaurant settings holder is in
// place this is the one doorway to it: point code()/changed at the settings'
// locale then, and every widget here follows.
class CurrentLanguage : public QObject {
    Q_OBJECT
public:
    static CurrentLanguage &instance();

    QString code() const { return m_code; }
    Translations translations() const { return Translations(m_code); }
    void setCode(const QString &code);

signals:
    void changed();

private:
    QString m_code = QStringLiteral("az");
};
