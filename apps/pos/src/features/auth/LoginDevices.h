#pragma once

#include "platform/result/Result.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::pos {

// What the staff sign-in screen needs of the card readers and card links:
// NFC polling, the USB reader's card numbers and the PIN linked to a card.
// The program's implementation sits over NfcService, UsbCardReaderService
// and NfcEnrollmentStore; tests give their own.
class AuthService;

class LoginCardReaders
{
public:
    virtual ~LoginCardReaders() = default;
    virtual QCoro::Task<bool> nfcAvailable() = 0;
    // Starts polling; every card read is handed to `onCard` (upper-case UID)
    // until stopNfc. Errors and "unavailable" events are not passed on.
    virtual void startNfc(QObject *context, std::function<void(const QString &uid)> onCard) = 0;
    // Stops polling (also when it never started) and ends the subscription.
    virtual void stopNfc() = 0;
    virtual quint64 addUsbListener(std::function<void(const QString &uid)> listener) = 0;
    virtual void removeUsbListener(quint64 id) = 0;
    // Signs in the staff member the card is linked to, and only that member;
    // fails with "flow.login.cardNotLinked" for a card without a link or one
    // whose stored PIN signs in someone else.
    virtual QCoro::Task<velmora::platform::Result<>> signInWithCard(AuthService &auth, QString uid,
                                                                    bool online) = 0;
};

// True when the version is newer than the running program.
bool isNewerThanRunning(const QString &version);

// What the screen shows of the update check: the newest known release.
struct LoginUpdateOffer
{
    QString latest;
    QString downloadUrl;
    bool isUpdateAvailable() const;
};

class LoginUpdateSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<LoginUpdateOffer> state() const = 0;
    // One check; the state changes only when the check produced a description.
    // True when it did: after a failed check the state is an earlier answer.
    virtual QCoro::Task<bool> check() = 0;
signals:
    void changed();
};

} // namespace velmora::pos
