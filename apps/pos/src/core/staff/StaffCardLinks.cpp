/*
 * Reads, adds and removes links between NFC cards and staff through the enrolment store, whose map
 * runs from card UID to staff id. Store exceptions are logged here and become an empty map or a
 * Failure with the exception's own text.
 */
#include "core/staff/StaffCardLinks.h"

#include "core/hardware/nfc/NfcEnrollmentStore.h"

#include <QLoggingCategory>

#include <exception>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcStaffCards, "velmora.staff.cards")

QCoro::Task<QMap<QString, QString>> staffCardsById(NfcEnrollmentStore &cards)
{
    QMap<QString, QString> byStaff;
    try {
        const QMap<QString, QString> links = co_await cards.allStaffLinks();
        // QMap runs in ascending UID order and insert overwrites: with "04A1" and "09B2" both
        // linked to member "7", the result holds "09B2", while unlinkFirstStaffCard would remove
        // "04A1".
        for (auto link = links.constBegin(); link != links.constEnd(); ++link)
            byStaff.insert(link.value(), link.key());
    } catch (const std::exception &error) {
        qCWarning(lcStaffCards) << "card links not read:" << error.what();
    }
    co_return byStaff;
}

QCoro::Task<Result<>> linkStaffCard(NfcEnrollmentStore &cards, QString uid, QString staffId,
                                    QString pin)
{
    try {
        co_await cards.linkStaff(uid, staffId, pin);
    } catch (const std::exception &error) {
        qCWarning(lcStaffCards) << "card not linked:" << error.what();
        co_return Failure{FailureKind::unexpected, QString::fromUtf8(error.what())};
    }
    co_return Result<>{};
}

QCoro::Task<Result<std::optional<QString>>> unlinkFirstStaffCard(NfcEnrollmentStore &cards,
                                                                 QString staffId)
{
    try {
        const QMap<QString, QString> links = co_await cards.allStaffLinks();
        for (auto link = links.constBegin(); link != links.constEnd(); ++link) {
            if (link.value() != staffId)
                continue;
            const QString uid = link.key();
            co_await cards.unlinkStaff(uid);
            // Returns after the first match, so the member's other cards stay linked.
            co_return std::optional<QString>(uid);
        }
    } catch (const std::exception &error) {
        qCWarning(lcStaffCards) << "card link not removed:" << error.what();
        co_return Failure{FailureKind::unexpected, QString::fromUtf8(error.what())};
    }
    // No link matched: a success without a value, which callers can tell from a Failure.
    co_return std::optional<QString>{};
}

} // namespace velmora::pos
