/*
 * Turns a card's UID into a sign-in: it looks up the linked staff member, then the PIN kept for
 * that card, and hands both to AuthService, which decides the outcome.
 */
#include "core/hardware/nfc/CardSignIn.h"

#include "core/auth/AuthService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/flow.h"

#include <QLoggingCategory>

#include <optional>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcCardSignIn, "velmora.auth.card")

QCoro::Task<Result<>> signInWithCard(AuthService &auth, NfcEnrollmentStore &cards, QString uid,
                                     bool online)
{
    std::optional<QString> owner;
    std::optional<QString> pin;
    // An exception from either lookup leaves owner or pin unset, so the caller gets the same
    // refusal as for an unlinked card.
    try {
        owner = co_await cards.findStaffByUid(uid);
        if (owner)
            pin = co_await cards.pinForUid(uid);
    } catch (const std::exception &error) {
        qCWarning(lcCardSignIn) << "card link not read:" << error.what();
    }
    if (!owner || owner->isEmpty() || !pin || pin->isEmpty())
        co_return Failure{FailureKind::refused, t(tr::flowLoginCardNotLinked)};
    co_return co_await auth.signInAsCardOwner(*owner, *pin, online);
}

} // namespace velmora::pos
