/*
 * Applies the rules of the receipt settings form: it cleans and merges the fields, checks the
 * role, and turns a picked picture into the base64 text that is stored. A save reads the service's
 * current state, lays the form over it through toSave and sends the result as one update, with
 * exceptions turned into a Failure. Loading a logo is split in two: the decoding runs on a worker
 * thread and reports a bare outcome, and the coroutine then picks the text for it. Loading stores
 * nothing by itself.
 */
#include "core/receipt/ReceiptForm.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/set.h"
#include "core/settings/SettingsService.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

constexpr qint64 kMaxLogoFileBytes = 10 * 1024 * 1024;
constexpr int kLogoWidth = 200;
// A picture larger than this is refused before it is decoded.
constexpr qint64 kMaxLogoSourcePixels = 40'000'000;

// A text of blanks alone counts as empty and gives the fallback.
QString trimmedOr(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// An unset text becomes an empty one, so toSave passes on a present value for a field that was
// cleared, not a missing one.
QString trimmedOpt(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// What the worker reports in place of a message; loadLogo chooses the text afterwards.
enum class LogoOutcome { ok, unreadable, tooBig };

struct LogoLoad
{
    // Starting as unreadable makes each `return {}` in decodeLogo report that outcome.
    LogoOutcome outcome = LogoOutcome::unreadable;
    QString base64;
};

// Runs on a worker thread: no texts of the table here.
LogoLoad decodeLogo(const QString &path)
{
    const QFileInfo file(path);
    // Also turns away a directory or a path that does not exist.
    if (!file.isFile())
        return {};
    if (file.size() > kMaxLogoFileBytes)
        return {LogoOutcome::tooBig, {}};
    QImageReader reader(path);
    // The reader can give the size without decoding the picture. A format that does not tell it
    // passes here and is left to read(). The 64-bit product matters: 50,000 × 50,000 is 2.5
    // billion, beyond a 32-bit int, while 8,000 × 5,000 is exactly the limit and passes.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxLogoSourcePixels)
        return {LogoOutcome::tooBig, {}};
    const QImage source = reader.read();
    if (source.isNull() || source.width() <= 0)
        return {};
    // A 1000 × 500 source gives 500 × 200 / 1000 = 100 rows. A 3000 × 10 strip would give 0 by
    // integer division, so at least one row is kept.
    const int height = std::max(1, int(qint64(source.height()) * kLogoWidth / source.width()));
    // The height already holds the proportion, so both sides are taken as given.
    const QImage grey = source.scaled(kLogoWidth, height, Qt::IgnoreAspectRatio)
                                .convertToFormat(QImage::Format_Grayscale8);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!grey.save(&buffer, "PNG"))
        return {};
    const QString base64 = QString::fromLatin1(png.toBase64());
    // The limit applies to the base64 text, which takes 4 characters for every 3 bytes: 80,000
    // characters hold a PNG of at most 60,000 bytes.
    if (!ReceiptForm::logoFits(base64))
        return {LogoOutcome::tooBig, {}};
    return {LogoOutcome::ok, base64};
}

} // namespace

namespace ReceiptForm {

RestaurantSettings toSave(const RestaurantSettings &current, const RestaurantSettings &form)
{
    // A freshly constructed record supplies the labels used when the form's are empty.
    const RestaurantSettings defaults;
    const bool hasLogo = form.receiptLogoBase64 && !form.receiptLogoBase64->isEmpty();
    // The logo text and clearLogo both follow from hasLogo, so the changes either carry a logo or
    // ask for clearing, never both. An unset logo and an empty one mean the same. A settings field
    // missing from this list is not taken from the form.
    RestaurantSettingsChanges changes{
            .address = trimmedOpt(form.address),
            .phone = trimmedOpt(form.phone),
            .vatNumber = trimmedOpt(form.vatNumber),
            .footerMessage = form.footerMessage.trimmed(),
            .receiptLogoBase64 =
                    hasLogo ? std::optional<QString>(*form.receiptLogoBase64) : std::nullopt,
            .receiptShowLogo = form.receiptShowLogo,
            .receiptShowAddress = form.receiptShowAddress,
            .receiptShowPhone = form.receiptShowPhone,
            .receiptShowVatNumber = form.receiptShowVatNumber,
            .receiptShowSocials = form.receiptShowSocials,
            .receiptInstagram = trimmedOpt(form.receiptInstagram),
            .receiptFacebook = trimmedOpt(form.receiptFacebook),
            .receiptWhatsapp = trimmedOpt(form.receiptWhatsapp),
            .receiptTiktok = trimmedOpt(form.receiptTiktok),
            .receiptAccountLabel =
                    trimmedOr(form.receiptAccountLabel, defaults.receiptAccountLabel),
            .receiptShowAccountSection = form.receiptShowAccountSection,
            .receiptShowDiscount = form.receiptShowDiscount,
            .receiptShowServiceCharge = form.receiptShowServiceCharge,
            .receiptShowVat = form.receiptShowVat,
            .receiptShowQrMenu = form.receiptShowQrMenu,
            .receiptQrMenuUrl = trimmedOpt(form.receiptQrMenuUrl),
            .receiptQrMenuLabel = trimmedOr(form.receiptQrMenuLabel, defaults.receiptQrMenuLabel),
            .receiptShowFeedbackQr = form.receiptShowFeedbackQr,
            .receiptFeedbackQrUrl = trimmedOpt(form.receiptFeedbackQrUrl),
            .receiptFeedbackQrLabel =
                    trimmedOr(form.receiptFeedbackQrLabel, defaults.receiptFeedbackQrLabel),
            .receiptShowUnpaidStatus = form.receiptShowUnpaidStatus,
            .receiptShowDoubleTotal = form.receiptShowDoubleTotal,
            .receiptFontPreset = form.receiptFontPreset,
            .receiptUnifiedMode = form.receiptUnifiedMode,
            .receiptFontWidth = form.receiptFontWidth,
            .receiptPaperWidth = form.receiptPaperWidth,
            .receiptEmphasis = form.receiptEmphasis,
            .kotShowOrderRef = form.kotShowOrderRef,
            .kotStationSize = form.kotStationSize,
            .kotItemSize = form.kotItemSize,
            .kotTableSize = form.kotTableSize,
            .kotShowOrderType = form.kotShowOrderType,
            .kotShowWaiterName = form.kotShowWaiterName,
            .kotChefNoteLines = form.kotChefNoteLines,
            .kotAutoCut = form.kotAutoCut,
            .clearLogo = !hasLogo,
    };
    return current.copyWith(changes);
}

bool admits(const QString &role)
{
    // The list is closed: an empty or unknown role is refused.
    const QString upper = upperAscii(role);
    return upper == QLatin1String("OWNER") || upper == QLatin1String("ADMIN")
            || upper == QLatin1String("SUPER_ADMIN") || upper == QLatin1String("MANAGER");
}

QCoro::Task<Result<>> save(SettingsService &settings, RestaurantSettings form)
{
    try {
        // The state is read when the save runs, not when the form was opened. The form is held by
        // value and outlives the suspension, but the service is a reference and has to stay alive
        // until the update ends.
        co_await settings.update(toSave(settings.state(), form));
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    co_return Result<>{};
}

QCoro::Task<Result<QString>> loadLogo(QString path)
{
    // The lambda takes its own copy of the path, so the worker shares no string object with this
    // coroutine.
    const LogoLoad load = co_await QtConcurrent::run([path] { return decodeLogo(path); });
    switch (load.outcome) {
    case LogoOutcome::ok: co_return load.base64;
    case LogoOutcome::tooBig: co_return Failure{FailureKind::refused, t(tr::setReceiptImageTooBig)};
    // Leaves the switch for the read error below.
    case LogoOutcome::unreadable: break;
    }
    co_return Failure{FailureKind::unexpected, t(tr::setReceiptImageReadError)};
}

} // namespace ReceiptForm

} // namespace velmora::pos
