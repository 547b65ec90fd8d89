/*
 * Keeps the two auto-accept switches in step with the server's feature settings. A refresh reads
 * both and unlocks changes; the setters then go through one shared path that publishes the new
 * values first, sends them, and puts the earlier state back if the request throws. Every step
 * replaces the whole state through setState, so observers hear of loading, success and failure
 * alike.
 */
#include "core/realtime/AutoAcceptNotifier.h"

#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/settings.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <exception>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcAutoAccept, "velmora.realtime.autoaccept")

namespace {

const QString kPath = QStringLiteral("/tenants/me/features");

QString onOff(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// An unset member keeps the current value, so false can be told from "no change". clearError wins
// over error when both are given.
AutoAcceptState AutoAcceptState::copyWith(const Changes &changes) const
{
    AutoAcceptState next = *this;
    if (changes.qrMenu)
        next.qrMenu = *changes.qrMenu;
    if (changes.waiter)
        next.waiter = *changes.waiter;
    if (changes.loading)
        next.loading = *changes.loading;
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    return next;
}

// Absent or oddly typed parts read as empty objects, so both switches end up off instead of
// failing. For example, {"data":{"autoAccept":{"qrMenu":true,"waiter":1}}} gives qrMenu on and
// waiter off, because the number 1 is not the JSON value true.
AutoAcceptState AutoAcceptState::fromFeatures(const QJsonValue &reply)
{
    const QJsonValue data = reply.toObject().value(QLatin1String("data"));
    const QJsonObject features = data.isObject() ? data.toObject() : reply.toObject();
    const QJsonObject flags = features.value(QLatin1String("autoAccept")).toObject();
    AutoAcceptState state;
    state.qrMenu = flags.value(QLatin1String("qrMenu")) == QJsonValue(true);
    state.waiter = flags.value(QLatin1String("waiter")) == QJsonValue(true);
    return state;
}

AutoAcceptNotifier::AutoAcceptNotifier(ApiClient &api, QObject *parent)
    : Observable(parent)
    , m_api(api)
{
}

void AutoAcceptNotifier::setState(AutoAcceptState next)
{
    m_state = std::move(next);
    emit changed();
}

QCoro::Task<> AutoAcceptNotifier::refresh()
{
    setState(m_state.copyWith({.loading = true, .clearError = true}));
    try {
        const QJsonValue reply = co_await m_api.get(kPath);
        AutoAcceptState read = AutoAcceptState::fromFeatures(reply);
        // Set before the state is published, so an observer reacting to changed() already finds
        // isLoaded() true. A later failed refresh leaves it set.
        m_loaded = true;
        setState(read);
        qCInfo(lcAutoAccept).noquote() << "✓ Auto-accept yükləndi: qrMenu=" + onOff(read.qrMenu)
                        + ", waiter=" + onOff(read.waiter);
    } catch (const std::exception &e) {
        qCWarning(lcAutoAccept).noquote()
                << "Auto-accept yüklənmədi: " + QString::fromUtf8(e.what());
        // Only loading and error change here; the switches keep the values last known.
        setState(m_state.copyWith({.loading = false, .error = friendlyMessageOf(e)}));
    }
}

QCoro::Task<Result<>> AutoAcceptNotifier::setQrMenu(bool on)
{
    // The other switch is passed as it stands now: with waiter on, setQrMenu(true) sends both as
    // true.
    co_return co_await change(on, m_state.waiter, QStringLiteral("QR Menu"));
}

QCoro::Task<Result<>> AutoAcceptNotifier::setWaiter(bool on)
{
    co_return co_await change(m_state.qrMenu, on, QStringLiteral("Waiter"));
}

QCoro::Task<Result<>> AutoAcceptNotifier::change(bool qrMenu, bool waiter, QString what)
{
    if (!m_loaded)
        co_return Failure{FailureKind::notSetUp, t(tr::settingsAutoAcceptNotLoaded)};
    // Taken before the new values are published; the failure branch needs it to restore both
    // switches and the earlier loading flag.
    const AutoAcceptState previous = m_state;
    setState(m_state.copyWith(
            {.qrMenu = qrMenu, .waiter = waiter, .loading = true, .clearError = true}));
    try {
        co_await m_api.patch(
                kPath,
                QJsonObject{{"autoAccept", QJsonObject{{"qrMenu", qrMenu}, {"waiter", waiter}}}});
    } catch (const std::exception &e) {
        const QString message = friendlyMessageOf(e);
        qCWarning(lcAutoAccept).noquote()
                << "Auto-accept " + what + " yenilənmədi: " + QString::fromUtf8(e.what());
        setState(previous.copyWith({.error = message}));
        co_return Failure{failureKindOf(e), message};
    }
    // The reply's body is not read: the values published before the request stand as the result.
    setState(m_state.copyWith({.loading = false}));
    qCInfo(lcAutoAccept).noquote() << "✓ Auto-accept " + what + ": "
                    + onOff(what == QLatin1String("Waiter") ? waiter : qrMenu);
    co_return Result<>{};
}

} // namespace velmora::pos
