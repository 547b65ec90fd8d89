/*
 * Builds the small widgets of the update dialogs and the progress panel of a running update. The
 * run's state lives in UpdateRunProgress, which holds a fraction and a phase text and signals only
 * when one of them really changes. UpdateProgressDialog listens to that signal and copies both
 * values into its labels, bar and cancel button, so the code that drives the update needs to touch
 * only the progress object. The dialog keeps a plain pointer to that object, which must be
 * non-null and stay alive as long as the panel is used.
 */
#include "UpdateDialogParts.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace UpdateUi {

namespace {
AppIcon glyph(char32_t codepoint)
{
    AppIcon icon;
    icon.family = AppIcon::Family::material;
    icon.form = AppIcon::Form::filled;
    icon.codepoint = codepoint;
    return icon;
}
} // namespace

// The pixmap is rendered for the label's device pixel ratio, so it stays sharp on a scaled screen,
// while the fixed size keeps the label square in logical pixels.
QLabel *iconLabel(char32_t codepoint, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(glyph(codepoint).pixmap(size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QIcon icon(char32_t codepoint, const QColor &color)
{
    return glyph(codepoint).icon(color);
}

RoundedPanel *dialogPanel(QWidget *parent)
{
    return new RoundedPanel(AppTheme::surface(), QColor(), kPanelRadius, parent);
}

} // namespace UpdateUi

VersionChip::VersionChip(const QString &label, const QString &value, const QColor &color,
                         bool emphasised, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(label, this);
    setTextStyle(caption, UpdateUi::kSmallPx);
    setTextColor(caption, AppTheme::color(Semantic::neutral));
    auto *version = new DataLabel(value, this);
    // Each chip gives its value this same name, so a lookup has to start from the chip and not
    // from the dialog.
    version->setObjectName(QStringLiteral("versionValue"));
    // Emphasis changes only the number, 18 px extra bold against 16 px demi-bold; the caption
    // looks the same in both cases.
    setTextStyle(version, emphasised ? 18 : 16, emphasised ? QFont::ExtraBold : QFont::DemiBold);
    setTextColor(version, color);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
}

BulletPoint::BulletPoint(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    // Aligned to the top so that the mark stays beside the first line when a long text wraps.
    layout->addWidget(UpdateUi::iconLabel(UpdateUi::kCheck, AppTheme::accent(), 16, this), 0,
                      Qt::AlignTop);
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    setTextStyle(label, UpdateUi::kBodyPx);
    layout->addWidget(label, 1);
}

void UpdateRunProgress::setProgress(double progress)
{
    // Clamping comes before the comparison, so a report of 1.2 after 1.0 counts as unchanged and
    // emits nothing.
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit changed();
}

void UpdateRunProgress::setPhase(const QString &phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit changed();
}

UpdateProgressDialog::UpdateProgressDialog(UpdateRunProgress *progress,
                                           std::function<void()> onCancel, QWidget *parent)
    : RoundedPanel(AppTheme::surface(), QColor(), UpdateUi::kPanelRadius, parent)
    , m_progress(progress)
{
    const Translations &t = translationsProvider().state();
    const QColor accent = AppTheme::accent();
    setFixedWidth(360);
    setObjectName(QStringLiteral("updateProgressDialog"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(10);

    QColor tint = accent;
    // The disc is the accent colour at 12 % opacity, so the full-strength symbol stands out on it.
    tint.setAlphaF(0.12f);
    // A radius of 32 on a 64 px square gives a full circle.
    auto *circle = new RoundedPanel(tint, QColor(), 32, this);
    circle->setFixedSize(64, 64);
    auto *symbol = UpdateUi::iconLabel(UpdateUi::kCloudDownload, accent, 32, circle);
    // The circle has no layout, so the symbol is centred by hand: (64 - 32) / 2 = 16. Change the
    // three sizes together.
    symbol->move(16, 16);
    layout->addWidget(circle, 0, Qt::AlignHCenter);

    auto *title = new QLabel(t.t(tr::catUpdateInProgress), this);
    setTextStyle(title, 16, QFont::Bold);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    m_phase = new QLabel(this);
    m_phase->setObjectName(QStringLiteral("phase"));
    setTextStyle(m_phase, UpdateUi::kBodyPx);
    setTextColor(m_phase, AppTheme::color(Semantic::neutral));
    layout->addWidget(m_phase, 0, Qt::AlignHCenter);

    m_bar = new QProgressBar(this);
    // A thousand steps let the bar move in tenths of a percent, finer than the whole percent in
    // the label below.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    m_bar->setProperty("prominent", true);
    layout->addWidget(m_bar);

    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("percent"));
    setTextStyle(m_percent, UpdateUi::kBodyPx, QFont::DemiBold);
    layout->addWidget(m_percent, 0, Qt::AlignHCenter);

    auto *hint = new QLabel(t.t(tr::catUpdateReopenHint), this);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    setTextStyle(hint, UpdateUi::kSmallPx);
    QFont italic = hint->font();
    italic.setItalic(true);
    hint->setFont(italic);
    setTextColor(hint, AppTheme::color(Semantic::neutral));
    layout->addWidget(hint);

    m_cancel = new QPushButton(t.t(tr::commonCancel), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFlat(true);
    // A click only calls the callback, which may be empty; closing the panel is left to the owner.
    // Progress is checked again here, so a finished download is not cancelled.
    connect(m_cancel, &QPushButton::clicked, this, [this, onCancel = std::move(onCancel)] {
        if (m_progress->progress() < 1.0 && onCancel)
            onCancel();
    });
    layout->addWidget(m_cancel, 0, Qt::AlignRight);

    connect(progress, &UpdateRunProgress::changed, this, &UpdateProgressDialog::refresh);
    // The signal reports only later changes, so the starting values have to be filled in once by
    // hand.
    refresh();
}

void UpdateProgressDialog::refresh()
{
    const double value = m_progress->progress();
    m_phase->setText(m_progress->phase());
    // Rounded separately for bar and label: 0.4567 sets the bar to 457 and the text to 46%.
    m_bar->setValue(static_cast<int>(std::lround(value * 1000)));
    m_percent->setText(QString::number(std::lround(value * 100)) + u'%');
    // Uses the exact fraction, not the rounded text: at 0.996 the label already reads 100% but
    // cancel still works until 1.0.
    m_cancel->setEnabled(value < 1.0);
}

} // namespace velmora::pos
