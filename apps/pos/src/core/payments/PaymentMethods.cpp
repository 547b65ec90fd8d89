/*
 * Holds the catalogue of payment methods and the set of them enabled on this terminal. Both toggle
 * and setEnabled prepare a new code list and pass it to replace, which updates memory, signals the
 * change and then writes the preference. loadStored goes the other way: it parses the stored text
 * and adopts it unless a choice was already made in this run. The codes link the enabled list, the
 * stored text and the catalogue.
 */
#include "core/payments/PaymentMethods.h"

#include "orders/OrderVocabulary.h"
#include "platform/storage/PreferenceStore.h"

#include <QLoggingCategory>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPaymentMethods, "velmora.payments.methods")

namespace {

QString codeOf(PaymentMethod method)
{
    return paymentMethodCode(method);
}

QStringList allCodes()
{
    QStringList codes;
    for (const PaymentMethodOption &option : PaymentMethodOption::catalogue())
        codes.append(option.code);
    return codes;
}

bool inCatalogue(const QString &code)
{
    for (const PaymentMethodOption &option : PaymentMethodOption::catalogue()) {
        if (option.code == code)
            return true;
    }
    return false;
}

} // namespace

// Built on first use and kept until the program ends, so the returned reference stays valid. Codes
// are what the preference stores: after a code is changed here, parseStored drops the old one from
// a saved choice.
const QList<PaymentMethodOption> &PaymentMethodOption::catalogue()
{
    static const QList<PaymentMethodOption> methods{
            {codeOf(PaymentMethod::cash), QStringLiteral("Nağd"), QStringLiteral("\U0001F4B5"),
             false},
            {codeOf(PaymentMethod::card), QStringLiteral("Kart"), QStringLiteral("\U0001F4B3"),
             true},
            {codeOf(PaymentMethod::pashaBank), QStringLiteral("PashaBank (Onlayn)"),
             QStringLiteral("\U0001F3E6"), true},
            {codeOf(PaymentMethod::azSmart), QStringLiteral("AzSmart"),
             QStringLiteral("\U0001F3DB"), true},
            {codeOf(PaymentMethod::m10), QStringLiteral("m10"), QStringLiteral("\U0001F4F1"), true},
            {codeOf(PaymentMethod::million), QStringLiteral("Million"),
             QStringLiteral("\U0001F48E"), true},
            {codeOf(PaymentMethod::birKart), QStringLiteral("BirKart"),
             QStringLiteral("\U0001F3E6"), true},
            {codeOf(PaymentMethod::kapitalPay), QStringLiteral("Kapital Pay"),
             QStringLiteral("\u24C5"), true},
            {codeOf(PaymentMethod::applePay), QStringLiteral("Apple Pay"),
             QStringLiteral("\U0001F34E"), true},
            {codeOf(PaymentMethod::googlePay), QStringLiteral("Google Pay"), QStringLiteral("G"),
             true},
    };
    return methods;
}

PaymentMethodsService::PaymentMethodsService(QObject *parent)
    : Observable(parent)
    , m_enabled(allCodes())
{
}

QList<PaymentMethodOption> PaymentMethodsService::visible() const
{
    // Walks the catalogue instead of m_enabled, so the order of enabling does not show: with card
    // enabled before cash, cash is still listed first.
    QList<PaymentMethodOption> shown;
    for (const PaymentMethodOption &option : PaymentMethodOption::catalogue()) {
        if (m_enabled.contains(option.code))
            shown.append(option);
    }
    return shown;
}

bool PaymentMethodsService::isLocked(const QString &code) const
{
    return m_enabled.size() == 1 && m_enabled.first() == code;
}

void PaymentMethodsService::toggle(const QString &code)
{
    // The change is made on a copy, so the early return below leaves the set, the signal and the
    // store untouched.
    QStringList codes = m_enabled;
    if (codes.contains(code)) {
        // The terminal always keeps a way to take money: the only enabled
        // method stays, whichever it is.
        if (codes.size() == 1)
            return;
        codes.removeAll(code);
    } else {
        codes.append(code);
    }
    replace(std::move(codes));
}

void PaymentMethodsService::setEnabled(const QStringList &codes)
{
    QStringList set = codes;
    // isLocked and toggle count entries, so duplicates would mislead them: with "CASH" held twice
    // the size is 2, and toggle's removeAll would then leave no method at all.
    set.removeDuplicates();
    replace(set.isEmpty() ? QStringList{codeOf(PaymentMethod::cash)} : std::move(set));
}

void PaymentMethodsService::replace(QStringList codes)
{
    // Set before the signal and the write, so a loadStored that comes later leaves this choice
    // alone.
    m_chosenHere = true;
    m_enabled = std::move(codes);
    // Sent before the write: a failed write is only logged, and the new set stays in use for this
    // run.
    emit changed();
    if (!PreferenceStore::write(PreferenceKeys::kEnabledPaymentMethods,
                                m_enabled.join(QLatin1Char(','))))
        qCWarning(lcPaymentMethods) << "the enabled payment methods were not stored";
}

QStringList PaymentMethodsService::parseStored(const QString &text)
{
    if (text.isEmpty())
        return allCodes();
    // Keeps the stored order, which is the order of enabling. "CASH, CASH,," gives just "CASH":
    // the second part is trimmed and found to be a repeat, and the empty parts are skipped.
    QStringList codes;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        if (!code.isEmpty() && inCatalogue(code) && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QCoro::Task<> PaymentMethodsService::loadStored()
{
    const QStringList stored = parseStored(
            PreferenceStore::text(PreferenceKeys::kEnabledPaymentMethods).value_or(QString()));
    // The lists are compared in order, so the same codes in another order count as a change and
    // are signalled.
    if (m_chosenHere || stored == m_enabled)
        co_return;
    m_enabled = stored;
    emit changed();
}

} // namespace velmora::pos
