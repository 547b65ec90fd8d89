#pragma once

#include "core/hardware/nfc/NfcMatch.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

// A failure to store a card link; reaches the caller.
class NfcStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Which card belongs to which staff member and which customer, on this terminal.
// The links live in the preference store ("nfc.staff_map", "nfc.customer_map",
// each a JSON object UID → id); a staff card's PIN lives only in the secure
// store under "nfc.pin." + UID. UIDs are upper-cased on the way in. Every
// operation reads the stored forms afresh; changes run one after another so
// overlapping links and unlinks never lose each other's change.
class NfcEnrollmentStore : public QObject
{
    Q_OBJECT
public:
    // The staff cards' PINs are kept in `storage`, which outlives the store.
    explicit NfcEnrollmentStore(velmora::platform::AppSecureStorage &storage)
        : m_storage(storage)
    {
    }

    // Links the card to the staff member. A PIN that is not empty is stored for
    // the card. Without a PIN an earlier PIN stays only when the card already
    // belonged to this same staff member; a card taken over from someone else
    // loses the old PIN, so it can never sign the previous owner in.
    QCoro::Task<> linkStaff(QString uid, QString staffId, QString pin);
    QCoro::Task<> unlinkStaff(QString uid);
    QCoro::Task<> linkCustomer(QString uid, QString customerId);
    QCoro::Task<> unlinkCustomer(QString uid);
    // Links the card to the customer and drops the customer's other cards, in
    // one write of the customer map: a lost card stops opening the account,
    // and a run that dies half-way leaves the old links or the new ones.
    QCoro::Task<> replaceCustomerCards(QString uid, QString customerId);
    // Drops every card of the customer, in one write.
    QCoro::Task<> unlinkCustomerCards(QString customerId);

    QCoro::Task<std::optional<QString>> findStaffByUid(QString uid);
    QCoro::Task<std::optional<QString>> findCustomerByUid(QString uid);
    QCoro::Task<QMap<QString, QString>> allStaffLinks();
    QCoro::Task<QMap<QString, QString>> allCustomerLinks();
    QCoro::Task<NfcMatch> match(QString uid);
    QCoro::Task<std::optional<QString>> pinForUid(QString uid);

    static QString pinKey(const QString &uid);

signals:
    void changeDone(); // internal: wakes the next queued change

private:
    QCoro::Task<> beginChange();
    void endChange();
    static QMap<QString, QString> readMap(const QString &key);
    static void writeMap(const QString &key, const QMap<QString, QString> &map);

    velmora::platform::AppSecureStorage &m_storage;
    bool m_changing = false;
};

} // namespace velmora::pos
