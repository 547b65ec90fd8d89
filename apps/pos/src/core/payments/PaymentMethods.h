#pragma once

#include "core/async/Observable.h"

#include <QList>
#include <QString>
#include <QStringList>

// One payment method the terminal can offer.
struct PaymentMethodOption
{
    QString code;
    QString label;
    QString emoji;
    bool requiresInternet = false;

    // The ten methods, in the order they are listed everywhere.
    static const QList<PaymentMethodOption> &catalogue();
};

// The methods this terminal offers, kept in the preference store.
class PaymentMethodsService : public Observable
{
public:
    static PaymentMethodsService &instance();
    explicit PaymentMethodsService(QObject *parent = nullptr);

    // The enabled codes, in the order they were enabled.
    const QStringList &enabled() const { return m_enabled; }
    // The catalogue entries whose code is enabled, in catalogue order.
    QList<PaymentMethodOption> visible() const;

    void toggle(const QString &code);
    void setEnabled(const QStringList &codes);

private:
    QStringList m_enabled;
};
