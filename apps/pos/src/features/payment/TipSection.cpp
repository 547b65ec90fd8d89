/*
 * Lets the cashier add a tip, as a percent or an amount, and choose who shares it. The widgets
 * hold no tip state of their own: each handler writes to m_model and calls report, which redraws
 * everything through refresh and then passes the current shares to the owner's callback. The owner
 * feeds in the base amount, payment method and default recipient through setInputs. Where code
 * changes a field or the switch itself, signals are blocked so that the change does not re-enter
 * these handlers.
 */
#include "TipSection.h"

#include "PaymentParts.h"
#include "RecipientPicker.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/tip.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

TipSection::TipSection(StaffList staffList, SharesReported reported, QWidget *parent)
    : QWidget(parent)
    , m_staffList(std::move(staffList))
    , m_reported(std::move(reported))
{
    setObjectName(QStringLiteral("tipSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *mark = new QLabel(QStringLiteral("💰"), this);
    setTextStyle(mark, 18);
    m_title = new QLabel(this);
    setTextStyle(m_title, 16, QFont::DemiBold);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("tipHeaderAmount"));
    setTextStyle(m_amount, 16, QFont::Bold);
    setTextColor(m_amount, AppTheme::color(Semantic::change));
    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("tipSwitch"));
    header->addWidget(mark);
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_amount);
    header->addWidget(m_switch);
    column->addLayout(header);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);

    auto *modes = new QHBoxLayout;
    m_percentMode = new PayChip(QString(), m_body);
    m_percentMode->setObjectName(QStringLiteral("tipModePercent"));
    m_amountMode = new PayChip(QString(), m_body);
    m_amountMode->setObjectName(QStringLiteral("tipModeAmount"));
    modes->addWidget(m_percentMode);
    modes->addWidget(m_amountMode);
    modes->addStretch();
    body->addLayout(modes);

    m_percentRow = new QWidget(m_body);
    auto *percents = new QHBoxLayout(m_percentRow);
    percents->setContentsMargins(0, 0, 0, 0);
    // Chips are appended in the order of kPercentChips, and refresh relies on that to match them
    // by index.
    for (int percent : TipModel::kPercentChips) {
        auto *chip = new PayChip(QString::number(percent) + QLatin1Char('%'), m_percentRow);
        chip->setObjectName(QStringLiteral("tipPercent%1").arg(percent));
        percents->addWidget(chip);
        m_percentChips.append(chip);
        connect(chip, &PayChip::clicked, this, [this, percent] {
            m_model.choosePercent(percent);
            // Without the block, clearing the field would emit textChanged with an empty text, and
            // setCustomPercent would drop the chip that was just chosen.
            m_customPercent->blockSignals(true);
            m_customPercent->clear();
            m_customPercent->blockSignals(false);
            report();
        });
    }
    m_customPercent = new QLineEdit(m_percentRow);
    m_customPercent->setObjectName(QStringLiteral("tipCustomPercent"));
    m_customPercent->setPlaceholderText(QStringLiteral("%"));
    m_customPercent->setInputMethodHints(Qt::ImhDigitsOnly);
    m_customPercent->setFixedWidth(90);
    percents->addWidget(m_customPercent);
    percents->addStretch();
    body->addWidget(m_percentRow);

    m_amountRow = new QWidget(m_body);
    auto *amountLine = new QHBoxLayout(m_amountRow);
    amountLine->setContentsMargins(0, 0, 0, 0);
    m_manualAmount = new QLineEdit(m_amountRow);
    m_manualAmount->setObjectName(QStringLiteral("tipManualAmount"));
    m_manualAmount->setPlaceholderText(QStringLiteral("0.00"));
    m_manualAmount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_manualAmount->setFixedWidth(200);
    auto *suffix = new QLabel(QStringLiteral("₼"), m_amountRow);
    setTextStyle(suffix, 16, QFont::DemiBold);
    amountLine->addWidget(m_manualAmount);
    amountLine->addWidget(suffix);
    amountLine->addStretch();
    body->addWidget(m_amountRow);

    auto *people = new QHBoxLayout;
    auto *person = new QLabel(m_body);
    person->setPixmap(AppIcons::named(QStringLiteral("person"))
                              .icon(AppTheme::textSecondary())
                              .pixmap(20, 20));
    m_recipients = new DataLabel(m_body);
    m_recipients->setObjectName(QStringLiteral("tipRecipients"));
    setTextStyle(m_recipients, 14, QFont::Medium);
    m_changeSplit = new QPushButton(m_body);
    m_changeSplit->setObjectName(QStringLiteral("tipChangeSplit"));
    m_changeSplit->setProperty("outlined", true);
    people->addWidget(person);
    people->addWidget(m_recipients, 1);
    people->addWidget(m_changeSplit);
    body->addLayout(people);
    column->addWidget(m_body);

    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_model.setEnabled(on);
        if (!on) {
            // The model has already dropped its texts, so the fields are emptied to match.
            // Blocking their signals leaves the single report below instead of up to three.
            for (QLineEdit *field : {m_customPercent, m_manualAmount}) {
                field->blockSignals(true);
                field->clear();
                field->blockSignals(false);
            }
        }
        report();
    });
    // Switching the mode keeps what was entered in the other one, so going back restores it. The
    // tip may differ between modes, hence the report.
    connect(m_percentMode, &PayChip::clicked, this, [this] {
        m_model.mode = TipMode::percent;
        report();
    });
    connect(m_amountMode, &PayChip::clicked, this, [this] {
        m_model.mode = TipMode::amount;
        report();
    });
    // Fires for typing only, since the code that clears this field blocks its signals. Each
    // keystroke deselects the chip and reports new shares.
    connect(m_customPercent, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.setCustomPercent(text);
        report();
    });
    connect(m_manualAmount, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.amountText = text;
        report();
    });
    connect(m_changeSplit, &QPushButton::clicked, this, &TipSection::openSplitPicker);
    // Only draws the initial state, so the owner's callback is not run while the section is still
    // being built.
    refresh();
}

// Takes the owner's current figures and decides how much has to follow from them: new recipients
// and a report, a report alone, or just a redraw. Repeating the same inputs only redraws, so it
// does not cause another report.
void TipSection::setInputs(double baseAmount, const QString &paymentMethod,
                           const std::optional<QString> &defaultId,
                           const std::optional<QString> &defaultName)
{
    // The comparisons must come before the model is overwritten below. The first call counts as a
    // change in everything, even if its values happen to equal the defaults.
    const bool baseChanged = !m_hasInputs || baseAmount != m_model.baseAmount;
    const bool methodChanged = !m_hasInputs || paymentMethod != m_model.paymentMethod;
    // An empty id is treated like a missing one, so both mean "no default recipient".
    const std::optional<QString> id =
            defaultId && !defaultId->isEmpty() ? defaultId : std::optional<QString>();
    const bool idChanged = !m_hasInputs || id != m_defaultId;
    const bool first = !m_hasInputs;
    m_hasInputs = true;
    m_model.baseAmount = baseAmount;
    m_model.paymentMethod = paymentMethod;
    m_defaultId = id;
    // A new default recipient replaces the whole list, including a split chosen by hand. A changed
    // name with the same id does not, and the old name stays.
    if (first || (idChanged && id)) {
        m_model.resetRecipients(id, defaultName, t(tr::tipDefaultWaiter));
        // When the default id disappears, the recipients are kept and only reported again. Changes
        // of base or method matter only while tips are on, because switched-off tips have no
        // shares to update.
        report();
    } else if (idChanged || (m_model.enabled && (baseChanged || methodChanged))) {
        report();
    } else {
        refresh();
    }
}

// Waits for the staff list and then opens the picker over this section. The section is the context
// of the connection, so the callback is dropped if the section is destroyed in the meantime.
void TipSection::openSplitPicker()
{
    QCoro::connect(staffOrNone(m_staffList), this, [this](const QList<StaffMember> &staff) {
        // The section may have been hidden while the list was loading, and a dialog should not pop
        // up for it then.
        if (!isVisible())
            return;
        openRecipientPicker(this, staff, m_model.recipients,
                            [this](std::optional<QList<TipRecipient>> chosen) {
                                // A cancel arrives as no value and leaves the present recipients
                                // as they are, as does an empty list.
                                if (!chosen || chosen->isEmpty())
                                    return;
                                m_model.recipients = *chosen;
                                report();
                            });
    });
}

// The one place that calls the owner back. The display is refreshed first, so it already agrees
// with the shares when the callback runs.
void TipSection::report()
{
    refresh();
    if (m_reported)
        m_reported(m_model.splits());
}

// Redraws every changing part from m_model and looks the texts up again, so it can be called at
// any time and any number of times.
void TipSection::refresh()
{
    m_title->setText(t(tr::tipAdd));
    const double tip = m_model.tipAmount();
    // The amount is hidden at zero as well as when tips are off. With no recipients it can still
    // show a tip although splits returns no shares.
    m_amount->setVisible(m_model.enabled && tip > 0);
    m_amount->setText(Money::format(tip) + QStringLiteral(" ₼"));
    // Blocked because a toggled signal from here would change the model and report again in the
    // middle of a redraw.
    m_switch->blockSignals(true);
    m_switch->setChecked(m_model.enabled);
    m_switch->blockSignals(false);
    m_body->setVisible(m_model.enabled);

    m_percentMode->setText(t(tr::tipPercent));
    m_amountMode->setText(t(tr::tipManual));
    m_percentMode->setChosen(m_model.mode == TipMode::percent);
    m_amountMode->setChosen(m_model.mode == TipMode::amount);
    // A chip's size hint depends on its text, so the layout has to ask for it again after the
    // texts change.
    m_percentMode->updateGeometry();
    m_amountMode->updateGeometry();
    m_percentRow->setVisible(m_model.mode == TipMode::percent);
    m_amountRow->setVisible(m_model.mode == TipMode::amount);
    // An unset chosenPercent equals none of the values, so a typed percent leaves every chip
    // unhighlighted.
    for (qsizetype i = 0; i < m_percentChips.size(); ++i)
        m_percentChips[i]->setChosen(m_model.chosenPercent == TipModel::kPercentChips[i]);

    // A missing recipient is shown in the failure colour, since a tip without one cannot be shared
    // out. The other branch must set the normal colour back, because the label keeps the last one.
    if (m_model.recipients.isEmpty()) {
        m_recipients->setText(t(tr::tipNoRecipient));
        setTextColor(m_recipients, AppTheme::color(Semantic::failure));
    } else {
        m_recipients->setText(m_model.recipientsText());
        setTextColor(m_recipients, AppTheme::textPrimary2());
    }
    m_changeSplit->setText(t(tr::tipChangeSplit));
}

} // namespace velmora::pos
