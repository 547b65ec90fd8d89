#include "PaymentMethods.h"

// Placeholder until the payment methods land: cash and card only.
const QList<PaymentMethodOption> &PaymentMethodOption::catalogue()
{
    static const QList<PaymentMethodOption> methods{
            {QStringLiteral("CASH"), QStringLiteral("Nağd"), QStringLiteral("💵"), false},
            {QStringLiteral("CARD"), QStringLiteral("Kart"), QStringLiteral("💳"), true},
    };
    return methods;
}

PaymentMethodsService &PaymentMethodsService::instance()
{
    static PaymentMethodsService service;
    return service;
}

PaymentMethodsService::PaymentMethodsService(QObject *parent)
    : Observable(parent)
    , m_enabled{QStringLiteral("CASH"), QStringLiteral("CARD")}
{
}

QList<PaymentMethodOption> PaymentMethodsService::visible() const
{
    return PaymentMethodOption::catalogue();
}

void PaymentMethodsService::toggle(const QString &) {}
void PaymentMethodsService::setEnabled(const QStringList &) {}
