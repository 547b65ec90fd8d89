/*
 * Offers a newer program version and leads the user from the click to the installer. refresh()
 * keeps in m_shown the update worth offering and hides the button without one. A click runs a
 * chain: startDialogs() shows the new version, confirmAndUpdate() asks again, runAutoUpdate()
 * downloads behind a progress dialog, install() starts the installer and endRun() finishes.
 * m_dialogsOpen is set at the start of the chain and must be cleared at each of its ends, or later
 * clicks do nothing. The installer service does the work in coroutines, whose results are
 * delivered only while the button lives.
 */
#include "UpdateButton.h"

#include "UpdateDialogParts.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/result/Result.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "common/AppVersion.h"
#include "platform/update/CancellationToken.h"
#include "platform/update/UpdateError.h"
#include "platform/update/UpdateInstallerService.h"
#include "platform/update/UpdateNotifier.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "uikit/DataLabel.h"
#include "core/update/TerminalVersion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::common;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kDialogWidth = 380;
// Results of the first dialog. startDialogs() compares only with kNow; kLater, another value or
// none at all ends the sequence.
const QString kLater = QStringLiteral("later");
const QString kNow = QStringLiteral("now");

// Used by both sizeHint() and paintEvent(), so the text is measured in the very font it is drawn
// in. The size passes through TextScale, so the pixel size given here is the unscaled one.
QFont buttonFont(int pixelSize, int weight)
{
    QFont font = AppTheme::current().textTheme.labelLarge.font();
    font.setPixelSize(TextScale::pixels(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QPushButton *filledButton(const QString &text, char32_t icon, QWidget *parent)
{
    auto *button = new QPushButton(UpdateUi::icon(icon, AppTheme::color(Semantic::onColour)), text,
                                   parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setProperty("accent", true);
    return button;
}

// A text button in the secondary text colour.
QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setProperty("quiet", true);
    return button;
}

QWidget *titleRow(char32_t icon, const QColor &color, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(UpdateUi::iconLabel(icon, color, 26, row));
    auto *title = new QLabel(text, row);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    setTextStyle(title, UpdateUi::kTitlePx, QFont::Bold);
    layout->addWidget(title, 1);
    return row;
}

// Closes the dialog with kNow or kLater and starts nothing itself; the caller acts on the result.
// `notifier` is needed only for the later button.
QWidget *newVersionPanel(AppDialog &dialog, const UpdateInfo &info, UpdateNotifier *notifier)
{
    auto *panel = UpdateUi::dialogPanel();
    panel->setObjectName(QStringLiteral("updateNewVersionDialog"));
    panel->setMaximumWidth(kDialogWidth);
    panel->setFixedWidth(kDialogWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(titleRow(UpdateUi::kDownload, AppTheme::color(Semantic::update),
                               t(tr::catUpdateNewVersionTitle), panel));

    auto *versions = new QHBoxLayout;
    versions->setSpacing(16);
    versions->addStretch();
    versions->addWidget(new VersionChip(t(tr::catUpdateCurrent), u'v' + terminalVersion(),
                                        AppTheme::color(Semantic::neutral), false, panel));
    versions->addWidget(
            UpdateUi::iconLabel(UpdateUi::kArrow, AppTheme::color(Semantic::neutral), 20, panel), 0,
            Qt::AlignVCenter);
    versions->addWidget(new VersionChip(t(tr::catUpdateNew), u'v' + info.latest, AppTheme::accent(),
                                        true, panel));
    versions->addStretch();
    layout->addLayout(versions);

    // Without release notes, heading and box are both left out.
    if (!info.releaseNotes.isEmpty()) {
        auto *heading = new QLabel(t(tr::catUpdateInThisVersion), panel);
        setTextStyle(heading, UpdateUi::kBodyPx, QFont::Bold);
        layout->addWidget(heading);
        // As they stand: plain text, line breaks kept, nothing interpreted.
        // A pale box in every theme: its text stays dark.
        auto *notesBox = new RoundedPanel(AppTheme::color(Semantic::notesFill), QColor(),
                                          UpdateUi::kBoxRadius, panel);
        auto *notesLayout = new QVBoxLayout(notesBox);
        notesLayout->setContentsMargins(10, 10, 10, 10);
        auto *notes = new DataLabel(info.releaseNotes, notesBox);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextStyle(notes, 12);
        setTextColor(notes, AppTheme::color(Semantic::notesText));
        notesLayout->addWidget(notes);
        layout->addWidget(notesBox);
    }

    if (info.mandatory) {
        QColor boxFill = AppTheme::color(Semantic::danger);
        // The same danger colour serves for fill and edge, at 8 % and 25 % opacity, so the box
        // stays pale behind the full-strength text.
        boxFill.setAlphaF(0.08f);
        QColor boxEdge = AppTheme::color(Semantic::danger);
        boxEdge.setAlphaF(0.25f);
        auto *box = new RoundedPanel(boxFill, boxEdge, UpdateUi::kBoxRadius, panel);
        box->setObjectName(QStringLiteral("mandatoryBox"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(UpdateUi::iconLabel(UpdateUi::kWarning, AppTheme::color(Semantic::danger),
                                           18, box));
        auto *text = new QLabel(t(tr::catUpdateMandatory), box);
        text->setWordWrap(true);
        setTextStyle(text, UpdateUi::kBodyPx, QFont::DemiBold);
        setTextColor(text, AppTheme::color(Semantic::danger));
        row->addWidget(text, 1);
        layout->addWidget(box);
    }

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    // A mandatory update gets no later button. Together with the barrier that startDialogs() makes
    // non-dismissible, this leaves updating as the one choice in the panel.
    if (!info.mandatory) {
        auto *later = textButton(t(tr::catUpdateLater), panel);
        later->setObjectName(QStringLiteral("later"));
        // `dialog` is the connection's context, so the captured reference is not used after the
        // dialog is destroyed. The notifier has its own lifetime and is therefore held by a
        // QPointer and tested before use.
        QObject::connect(later, &QPushButton::clicked, &dialog,
                         [&dialog, notifier = QPointer(notifier)] {
                             dialog.closeWith(kLater);
                             if (notifier)
                                 notifier->dismiss();
                         });
        actions->addWidget(later);
    }
    auto *now = filledButton(t(tr::catUpdateNow), UpdateUi::kDownload, panel);
    now->setObjectName(QStringLiteral("updateNow"));
    QObject::connect(now, &QPushButton::clicked, &dialog, [&dialog] { dialog.closeWith(kNow); });
    actions->addWidget(now);
    layout->addLayout(actions);
    return panel;
}

// Both buttons close with a bool, which confirmAndUpdate() reads through openAppDialogOf<bool>();
// a value of another type would not fit that reader.
QWidget *confirmationPanel(AppDialog &dialog)
{
    auto *panel = UpdateUi::dialogPanel();
    panel->setObjectName(QStringLiteral("updateConfirmDialog"));
    panel->setFixedWidth(kDialogWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(titleRow(UpdateUi::kWarning, AppTheme::color(Semantic::warning),
                               t(tr::catUpdateWarnTitle), panel));
    auto *body = new QLabel(t(tr::catUpdateWarnBody), panel);
    body->setWordWrap(true);
    setTextStyle(body, UpdateUi::kBodyPx);
    layout->addWidget(body);
    layout->addWidget(new BulletPoint(t(tr::catUpdateBulletSynced), panel));
    layout->addWidget(new BulletPoint(t(tr::catUpdateBulletReopen), panel));
    layout->addWidget(new BulletPoint(t(tr::catUpdateBulletPrinter), panel));
    auto *ready = new QLabel(t(tr::catUpdateReady), panel);
    setTextStyle(ready, UpdateUi::kBodyPx, QFont::Bold);
    layout->addWidget(ready);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = textButton(t(tr::commonCancel), panel);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog,
                     [&dialog] { dialog.closeWith(false); });
    actions->addWidget(cancel);
    auto *yes = filledButton(t(tr::catUpdateConfirmYes), UpdateUi::kCheck, panel);
    yes->setObjectName(QStringLiteral("confirmYes"));
    QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { dialog.closeWith(true); });
    actions->addWidget(yes);
    layout->addLayout(actions);
    return panel;
}

} // namespace

UpdateButton::UpdateButton(UpdateNotifier &notifier, UpdateInstallerService &installer,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_notifier(notifier)
    , m_installer(installer)
{
    setObjectName(QStringLiteral("updateButton"));
    setCursor(Qt::PointingHandCursor);
    // Both signals lead to refresh(): the notifier decides whether there is an offer, the language
    // changes the label, the tooltip and with them the width. The direct call at the end sets the
    // first state, as the signals report only later changes. Both services are held by reference
    // and must outlive the button.
    connect(&m_notifier, &UpdateNotifier::changed, this, &UpdateButton::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, &UpdateButton::refresh);
    connect(this, &QAbstractButton::clicked, this, &UpdateButton::startDialogs);
    refresh();
}

// Empty while no update is offered.
QString UpdateButton::offeredVersion() const
{
    return m_shown ? m_shown->latest : QString();
}

void UpdateButton::refresh()
{
    // An update is offered only if it is newer than the running version. A state that is no longer
    // newer clears m_shown and hides the button, even though the notifier still holds it.
    const std::optional<UpdateInfo> &state = m_notifier.state();
    if (state && AppVersion::isNewer(state->latest, terminalVersion()))
        m_shown = state;
    else
        m_shown.reset();
    // Text and tooltip are left alone without an offer: there is no version to name, and the
    // button is hidden below anyway.
    if (m_shown) {
        setText(t(tr::catUpdateButton));
        setToolTip(t(tr::catUpdateNewVersionTooltipPrefix) + m_shown->latest);
    }
    // sizeHint() depends on the label and the version, so the layout has to ask for it again.
    updateGeometry();
    setVisible(m_shown.has_value());
    update();
}

// Adds up the parts in the order in which paintEvent() draws them: margin, icon, gap, label, gap,
// chip, margin. With a label of 90 px and a chip text of 40 px the chip is 52 px wide and the sum
// is 12 + 18 + 6 + 90 + 8 + 52 + 12 = 198. A distance changed here must be changed there too, or
// the chip is cut off or off balance.
QSize UpdateButton::sizeHint() const
{
    const QFontMetrics label(buttonFont(13, 700));
    const QFontMetrics chip(buttonFont(11, 700));
    const int chipWidth = chip.horizontalAdvance(u'v' + offeredVersion()) + 12;
    return {12 + 18 + 6 + label.horizontalAdvance(text()) + 8 + chipWidth + 12, 34};
}

void UpdateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::color(Semantic::update);
    if (isDown())
        fill = fill.darker(110);
    else if (underMouse())
        fill = fill.lighter(106);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, fill);

    const QColor ink = AppTheme::color(Semantic::updateInk);
    // `x` is the left edge of the next part. For a 90 px label it goes from 12 to 36 for the text
    // and to 134 for the chip, which ends at 186 if it is 52 px wide and leaves the 12 px margin.
    qreal x = 12;
    const QRectF iconRect(x, (height() - 18) / 2.0, 18, 18);
    UpdateUi::icon(UpdateUi::kDownload, ink).paint(&painter, iconRect.toRect());
    x += 18 + 6;

    const QFont labelFont = buttonFont(13, 700);
    painter.setFont(labelFont);
    painter.setPen(ink);
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(text());
    // One pixel wider than measured, as slack for the text rectangle.
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    x += labelWidth + 8;

    const QFont chipFont = buttonFont(11, 700);
    const QString chipText = u'v' + offeredVersion();
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(chipText) + 12;
    const QRectF chipRect(x, (height() - 18) / 2.0, chipWidth, 18);
    QPainterPath chip;
    chip.addRoundedRect(chipRect, 9, 9);
    painter.fillPath(chip, AppTheme::veil(140));
    painter.setFont(chipFont);
    // The pen is still the ink set for the label; filling the chip's path does not change it.
    painter.drawText(chipRect, Qt::AlignCenter, chipText);
}

void UpdateButton::startDialogs()
{
    // One sequence at a time: the dialogs are modal, but a click queued before
    // the first one opened must not start a second sequence.
    if (!m_shown || m_dialogsOpen)
        return;
    m_dialogsOpen = true;
    // A copy, because refresh() may replace or reset m_shown while a dialog is open. The whole
    // sequence then works on the version the user was shown.
    const UpdateInfo info = *m_shown;
    UpdateNotifier *notifier = &m_notifier;
    auto builder = [info, notifier](AppDialog &dialog) {
        return newVersionPanel(dialog, info, notifier);
    };
    // On kNow the flag stays set, since the sequence goes on in the next dialog. Any other result,
    // a dismissal included, ends it here and lets the button react again.
    auto chosen = [this, info](const std::optional<QVariant> &choice) {
        if (choice && choice->toString() == kNow)
            confirmAndUpdate(info);
        else
            m_dialogsOpen = false;
    };
    openAppDialog(builder, this, chosen, /*barrierDismissible=*/!info.mandatory);
}

void UpdateButton::confirmAndUpdate(const UpdateInfo &info)
{
    // No answer counts as a refusal. With a yes the flag stays set until endRun().
    auto answered = [this, info](std::optional<bool> yes) {
        // Cancelling leaves everything as it was, a mandatory update included.
        if (yes.value_or(false))
            runAutoUpdate(info);
        else
            m_dialogsOpen = false;
    };
    openAppDialogOf<bool>(confirmationPanel, this, answered, /*barrierDismissible=*/false);
}

void UpdateButton::runAutoUpdate(const UpdateInfo &info)
{
    // Copies of the token go to the cancel action, to the handler for the button's destruction and
    // to the download, so cancelling relies on all copies sharing one state.
    CancellationToken token;
    // The button is the parent only until the builder hands the object to the panel. The QPointer
    // turns null when the dialog is destroyed, which is why the callbacks below test it before
    // use.
    const QPointer<UpdateRunProgress> progress =
            new UpdateRunProgress(t(tr::catUpdatePhaseDownloading), this);
    const QString cancelledReason = t(tr::catUpdateCancelledByUser);

    auto builder = [progress, token, cancelledReason](AppDialog &dialog) -> QWidget * {
        // Cancelling closes the dialog at once, but m_dialogsOpen is not cleared here: that is
        // left to endRun() when the download reports its end. A click in between therefore cannot
        // start a second run.
        auto *panel =
                new UpdateProgressDialog(progress, [token, cancelledReason, &dialog]() mutable {
                    token.cancel(cancelledReason);
                    dialog.closeWith(std::nullopt);
                });
        progress->setParent(panel); // lives exactly as long as the dialog that shows it
        return panel;
    };
    // Its answer is not wanted: the dialog stays while the download runs.
    const QPointer<AppDialog> progressDialog =
            openAppDialog(builder, this, {}, /*barrierDismissible=*/false);
    // Should the button go away meanwhile, the run ends with it: nothing is
    // installed, and no dialog is left that nobody can close.
    connect(this, &QObject::destroyed, progressDialog,
            [token, cancelledReason, progressDialog]() mutable {
                token.cancel(cancelledReason);
                if (progressDialog)
                    progressDialog->closeWith(std::nullopt);
            });

    // Receiving 30 of 120 bytes sets the bar to 0.25. A total of zero is skipped too, which avoids
    // a division by zero.
    UpdateInstallerService::Progress onProgress = [progress](qint64 received, qint64 total) {
        // Without a length (-1) the bar stays where it is.
        if (progress && total > 0)
            progress->setProgress(static_cast<double>(received) / static_cast<double>(total));
    };
    // The run belongs to the installer service, not to the button: the button
    // only hears how each step ended, and only while it is there.
    QCoro::connect(m_installer.download(info.downloadUrl, token, std::move(onProgress)), this,
                   [this, progressDialog, progress](const Result<QString> &downloaded) {
                       // A failure, whatever its cause, ends the run with its message; success
                       // passes the downloaded value on to the next step.
                       if (!downloaded)
                           endRun(downloaded.failure().message, progressDialog);
                       else
                           install(downloaded.value(), progressDialog, progress);
                   });
}

// The second step, reached only after a successful download. It reports no byte counts, so the bar
// is set to full and the phase text tells the user what is going on.
void UpdateButton::install(const QString &installer, const QPointer<AppDialog> &progressDialog,
                           const QPointer<UpdateRunProgress> &progress)
{
    if (progress) {
        progress->setPhase(t(tr::catUpdatePhaseInstalling));
        progress->setProgress(1.0);
    }
    QCoro::connect(m_installer.runSilentAndExit(installer), this,
                   [this, progressDialog](const Result<> &handedOver) {
                       // Both outcomes go through endRun(), because the flag has to be cleared in
                       // either case; an empty optional stands for success.
                       if (!handedOver)
                           endRun(handedOver.failure().message, progressDialog);
                       else
                           endRun(std::nullopt, progressDialog);
                   });
}

void UpdateButton::endRun(const std::optional<QString> &failure,
                          const QPointer<AppDialog> &progressDialog)
{
    // Cleared before the early return, so it is reset after success as well as after failure.
    m_dialogsOpen = false;
    // Handed over: the program is ending, the dialog stays until it has.
    if (!failure)
        return;
    // The dialog may already be gone, for example after the user cancelled; the QPointer is null
    // once it has been destroyed.
    if (progressDialog)
        progressDialog->closeWith(std::nullopt);
    // The update state stays as it is, so the button stays for another try.
    TopToast::showSnack(this,
                        SnackBar{t(tr::catUpdateFailedPrefix) + *failure,
                                 AppTheme::color(Semantic::danger), std::nullopt,
                                 std::chrono::milliseconds(5000)});
}

} // namespace velmora::pos
