#pragma once

#include "platform/async/Observable.h"

#include <QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::pos {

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

// The methods this terminal offers, kept in the preference store
// ("enabled_payment_methods": the codes joined with ",", in the order they
// were enabled). Starts with every method; the stored choice is read by
// `loadStored`, which the owner starts in the background when it makes the
// service. `changed` follows every new set.
class PaymentMethodsService : public velmora::platform::Observable
{
public:
    explicit PaymentMethodsService(QObject *parent = nullptr);

    // The enabled codes, in the order they were enabled.
    const QStringList &enabled() const { return m_enabled; }
    // The catalogue entries whose code is enabled, in catalogue order.
    QList<PaymentMethodOption> visible() const;
    // Whether `code` is the one enabled method, which cannot be switched off.
    bool isLocked(const QString &code) const;

    // Disables an enabled code (except the only enabled one: then nothing
    // changes), else enables it last; saves the new set.
    void toggle(const QString &code);
    // Takes this set (only "CASH" for an empty one) and saves it.
    void setEnabled(const QStringList &codes);

    // Reads the stored choice; never fails. A choice made here before it
    // finished is newer and stays.
    QCoro::Task<> loadStored();

    // The enabled codes a stored text names: split at ",", trimmed, empty parts
    // and codes outside the catalogue dropped (each once). An absent or empty
    // text gives every code.
    static QStringList parseStored(const QString &text);

private:
    void replace(QStringList codes);

    QStringList m_enabled;
    bool m_chosenHere = false;
};

} // namespace velmora::pos
