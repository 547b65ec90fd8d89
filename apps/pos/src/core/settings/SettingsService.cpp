/*
 * Holds the restaurant settings in memory, keeps them in secure storage and passes the printing
 * part on to the print layout holder. The constructor starts `load`, which applies the stored
 * values to the state; later changes go through `update`, which replaces the state first and
 * writes afterwards. Each replacement or rollback is followed by both `changed` and a layout sync.
 * m_updates numbers the updates, so a failed write can tell whether a newer one has taken over.
 */
#include "core/settings/SettingsService.h"

#include "platform/api/FriendlyErrors.h"
#include "platform/async/Detached.h"
#include "printing/PrintLayout.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/i18n/TranslationsProvider.h"

#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <stdexcept>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcSettings, "velmora.settings")

namespace {
// Both limits are allowed. `load` answers a value outside them with the default, `update` with an
// exception.
bool chefNoteLinesInRange(qint64 lines)
{
    return lines >= PrintLayoutSettings::kMinChefNoteLines
            && lines <= PrintLayoutSettings::kMaxChefNoteLines;
}
} // namespace

SettingsService::SettingsService(AppSecureStorage &storage, PrintLayoutHolder &printLayout,
                                 QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_printLayout(printLayout)
{
    // Nobody waits for the load: readers see the defaults until it completes.
    // The task runs on by itself; load catches its own failures.
    startDetached(load(), "settings load");
}

QCoro::Task<> SettingsService::load()
{
    // Collected first and applied in one step after the loop, so a read that fails halfway leaves
    // the state untouched instead of half stored and half default.
    QHash<QString, QString> stored;
    try {
        for (const QString &key : RestaurantSettings::storageKeys()) {
            if (const std::optional<QString> value = co_await m_storage.read(key))
                stored.insert(key, *value);
        }
    } catch (const std::exception &error) {
        // The defaults stay in force for this run; nothing is shown.
        qCWarning(lcSettings) << "loading the settings failed:" << error.what();
        // A failed load counts as loaded too, so whoever waits for `loaded` goes on. `changed` is
        // not emitted because the state is the same as before.
        m_loaded = true;
        emit loaded();
        co_return;
    }
    m_state = m_state.withStoredValues(stored);
    if (!chefNoteLinesInRange(m_state.kotChefNoteLines)) {
        qCWarning(lcSettings) << "stored chef-note lines" << m_state.kotChefNoteLines
                              << "out of range; using" << RestaurantSettings{}.kotChefNoteLines;
        // Only this value is replaced, and nothing is written back here: the store gets the
        // corrected number with the next update, which writes the whole record.
        m_state = m_state.copyWith({.kotChefNoteLines = RestaurantSettings{}.kotChefNoteLines});
    }
    // Set before the signals, so a slot that asks isLoaded() already gets true.
    m_loaded = true;
    syncPrintLayout();
    emit changed(m_state);
    emit loaded();
}

QCoro::Task<> SettingsService::update(RestaurantSettings next)
{
    if (!chefNoteLinesInRange(next.kotChefNoteLines))
        throw std::invalid_argument(QStringLiteral("chef-note lines must be %1 to %2, not %3")
                                            .arg(PrintLayoutSettings::kMinChefNoteLines)
                                            .arg(PrintLayoutSettings::kMaxChefNoteLines)
                                            .arg(next.kotChefNoteLines)
                                            .toStdString());
    // Nothing is awaited before this point and a QCoro task starts at once, so the new state is
    // visible as soon as the call returns, before it is stored. The old record is kept for the
    // rollback below.
    RestaurantSettings previous = std::exchange(m_state, std::move(next));
    // If this update takes 1 and another takes 2 while this one writes, a failure here finds 1 !=
    // 2 and leaves the newer state alone.
    const quint64 mine = ++m_updates;
    emit changed(m_state);
    syncPrintLayout();
    // A copy: a second update may replace the state while this one writes.
    QList<SecureWrite> batch;
    for (const auto &[key, value] : m_state.toStoredValues())
        batch.append(SecureWrite{key, value});
    // Quick toggles one after another: each record is stored whole, in the
    // order of the calls, so the last one is what stays.
    const SerialGate::Turn turn = co_await m_writes.enter();
    bool complete = false;
    try {
        complete = co_await m_storage.writeBatch(std::move(batch));
    } catch (...) {
        // Nothing of the record was kept: the state goes back to what is
        // stored, unless a later update has replaced it meanwhile, so no
        // screen shows a setting that the next start would not have.
        if (mine == m_updates) {
            // Watchers have already been shown the refused record, so they and the print layout
            // are told again.
            m_state = std::move(previous);
            emit changed(m_state);
            syncPrintLayout();
        }
        // Passed on so that the caller, such as changeLocale, can report the failure.
        throw;
    }
    // Unlike the exception above, this comes without a rollback: the batch was taken, and the
    // state keeps the new record.
    if (!complete)
        throw std::runtime_error("a settings key was refused; the next start stores the rest");
}

PrintLayoutSettings SettingsService::printLayoutOf(const RestaurantSettings &s)
{
    PrintLayoutSettings layout;
    // Anything but exactly "normal" turns the emphasis on, an empty or unknown text included.
    layout.receiptEmphasis = s.receiptEmphasis != QLatin1String("normal");
    layout.receiptUnifiedMode = s.receiptUnifiedMode;
    // Designated initialisers must follow the order in which ReceiptLayout declares its members. A
    // member left out here compiles without an error and keeps its default, so a new switch must
    // be added by hand.
    layout.receipt = ReceiptLayout{
            .fontPreset = s.receiptFontPreset,
            .showDoubleTotal = s.receiptShowDoubleTotal,
            .showUnpaidStatus = s.receiptShowUnpaidStatus,
            .showFeedbackQr = s.receiptShowFeedbackQr,
            .feedbackQrUrl = s.receiptFeedbackQrUrl.value_or(QString()),
            .feedbackQrLabel = s.receiptFeedbackQrLabel,
            .showLogo = s.receiptShowLogo,
            .logoBase64 = s.receiptLogoBase64,
            .showAddress = s.receiptShowAddress,
            .showPhone = s.receiptShowPhone,
            .showVatNumber = s.receiptShowVatNumber,
            .showSocials = s.receiptShowSocials,
            .instagram = s.receiptInstagram,
            .facebook = s.receiptFacebook,
            .whatsapp = s.receiptWhatsapp,
            .tiktok = s.receiptTiktok,
            .showDiscount = s.receiptShowDiscount,
            .showServiceCharge = s.receiptShowServiceCharge,
            .showVat = s.receiptShowVat,
            .showQrMenu = s.receiptShowQrMenu,
            .qrMenuUrl = s.receiptQrMenuUrl.value_or(QString()),
            .qrMenuLabel = s.receiptQrMenuLabel,
    };
    // The state's note lines are in range, but this function is static and takes any record. A
    // plain cast would turn 4294967297 into 1; the clamp gives INT_MAX.
    layout.kot = KotLayout{
            .showOrderType = s.kotShowOrderType,
            .showUrgentTag = s.kotShowUrgentTag,
            .showWaiterName = s.kotShowWaiterName,
            .stationSize = s.kotStationSize,
            .itemSize = s.kotItemSize,
            .tableSize = s.kotTableSize,
            .chefNoteLines =
                    static_cast<int>(std::clamp<qint64>(s.kotChefNoteLines, INT_MIN, INT_MAX)),
            .autoCut = s.kotAutoCut,
    };
    return layout;
}

// Reads m_state, so it must be called after the state has been replaced.
void SettingsService::syncPrintLayout()
{
    m_printLayout.setSettings(printLayoutOf(m_state));
}

// The locale is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<Result<>> SettingsService::changeLocale(QString locale)
{
    RestaurantSettings next = m_state;
    next.locale = std::move(locale);
    try {
        co_await update(std::move(next));
    } catch (const std::exception &e) {
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
    co_return Result<>{};
}

std::unique_ptr<TranslationsProvider> translationsFollowing(SettingsService &settings)
{
    auto texts = std::make_unique<TranslationsProvider>(settings.state().locale);
    // `texts` is also the context object, so the connection ends with it and the raw pointer in
    // the lambda is not used after its deletion. The caller owns the provider.
    QObject::connect(&settings, &SettingsService::changed, texts.get(),
                     [texts = texts.get()](const RestaurantSettings &state) {
                         texts->setLanguage(state.locale);
                     });
    return texts;
}

} // namespace velmora::pos
