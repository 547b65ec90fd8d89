/*
 * Lets the user edit the restaurant's details and stores them through the settings service. The
 * constructor fills the line edits from a RestaurantInfoForm made of the current settings; save()
 * collects their texts into a new form, whose changes() yields either a field to correct or the
 * changes to store. Storing is asynchronous: m_saving is true from its start until its answer, and
 * showSaving() carries that flag over to the buttons. The line edits are the only place where
 * unsaved input lives, so a failed save leaves it there to be tried again.
 */
#include "features/restaurantinfo/RestaurantInfoScreen.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/RestaurantInfoForm.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Upper limit for the width of the field column, so that the line edits do not stretch across a
// wide screen.
constexpr int kInfoFieldWidth = 720;

} // namespace

RestaurantInfoScreen::RestaurantInfoScreen(RestaurantInfoSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("restaurantInfoScreen"));
    setAutoFillBackground(true);
    // The texts come from the form type and not straight from the settings, so the same type that
    // formats the values for the fields also reads them back in save().
    const RestaurantInfoForm start = RestaurantInfoForm::of(m_sources.settings.state());

    // The bottom bar asked for here is the one that receives the back and save buttons at the end
    // of the constructor.
    const PageFrame frame =
            buildPageFrame(this, QStringLiteral("restaurantInfo"), t(tr::setRestaurantInfoTitle),
                           m_sources.back, {.spacing = 8, .bottomBar = true});
    m_topSave = makeButton(ButtonRole::primary, QStringLiteral("restaurantInfoSave"),
                           t(tr::commonSave), frame.top.bar);
    m_topSave->setMinimumHeight(AppTheme::kMinTouchSize);
    connect(m_topSave, &QPushButton::clicked, this, &RestaurantInfoScreen::save);
    frame.top.line->addWidget(m_topSave);
    QWidget *page = frame.content;
    QVBoxLayout *pageColumn = frame.column;
    auto *narrow = new QWidget(page);
    narrow->setMaximumWidth(kInfoFieldWidth);
    auto *narrowColumn = new QVBoxLayout(narrow);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    narrowColumn->setSpacing(8);

    QVBoxLayout *identity = nullptr;
    // section() returns the whole block and hands back the layout of its card through the last
    // argument. The card itself is then reached as that layout's parent widget.
    narrowColumn->addWidget(section(t(tr::setRestaurantInfoTitle), narrow, &identity));
    QWidget *identityCard = identity->parentWidget();
    m_name = field(identity, QStringLiteral("restaurantName"), t(tr::setFieldRestaurantName),
                   QStringLiteral("storefront"), start.name, identityCard);
    m_address = field(identity, QStringLiteral("restaurantAddress"), t(tr::setFieldAddress),
                      QStringLiteral("place"), start.address, identityCard);
    m_phone = field(identity, QStringLiteral("restaurantPhone"), t(tr::setFieldPhone),
                    QStringLiteral("phone"), start.phone, identityCard);
    m_vatNumber = field(identity, QStringLiteral("restaurantVatNumber"), t(tr::setFieldVatNumber),
                        QStringLiteral("business"), start.vatNumber, identityCard);

    QVBoxLayout *finance = nullptr;
    narrowColumn->addWidget(section(t(tr::setFinanceSection), narrow, &finance));
    QWidget *financeCard = finance->parentWidget();
    // The two percentages share a row as equal halves. The columns are plain layouts and cannot
    // own widgets, which is why field() is given the card as parent separately.
    auto *percents = new QHBoxLayout;
    percents->setSpacing(12);
    auto *vatColumn = new QVBoxLayout;
    auto *serviceColumn = new QVBoxLayout;
    percents->addLayout(vatColumn, 1);
    percents->addLayout(serviceColumn, 1);
    finance->addLayout(percents);
    m_vatRate = field(vatColumn, QStringLiteral("restaurantVatRate"), t(tr::setFieldVatRate),
                      QStringLiteral("percent"), start.vatRate, financeCard);
    m_serviceCharge = field(serviceColumn, QStringLiteral("restaurantServiceCharge"),
                            t(tr::setFieldServiceCharge), QStringLiteral("room_service"),
                            start.serviceCharge, financeCard);
    // This only steers the on-screen keyboard; other text can still get into the fields, so the
    // range check in save() remains necessary.
    for (QLineEdit *number : {m_vatRate, m_serviceCharge})
        number->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *money = new QHBoxLayout;
    money->setSpacing(12);
    auto *symbolColumn = new QVBoxLayout;
    auto *codeColumn = new QVBoxLayout;
    money->addLayout(symbolColumn, 1);
    money->addLayout(codeColumn, 1);
    finance->addLayout(money);
    m_currency =
            field(symbolColumn, QStringLiteral("restaurantCurrency"), t(tr::setFieldCurrencySymbol),
                  QStringLiteral("payments"), start.currency, financeCard);
    m_currencyCode =
            field(codeColumn, QStringLiteral("restaurantCurrencyCode"), t(tr::setFieldCurrencyCode),
                  QStringLiteral("code"), start.currencyCode, financeCard);

    pageColumn->addWidget(narrow, 0, Qt::AlignHCenter);
    pageColumn->addStretch();

    QHBoxLayout *bottom = frame.bottom;
    m_bottomBack = makeButton(ButtonRole::secondary, QStringLiteral("restaurantInfoBottomBack"),
                              t(tr::commonBack), this);
    connect(m_bottomBack, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a screen made without a way back just
        // ignores the press.
        if (m_sources.back)
            m_sources.back();
    });
    bottom->addWidget(m_bottomBack, 1);
    m_bottomSave = makeButton(ButtonRole::primary, QStringLiteral("restaurantInfoBottomSave"),
                              t(tr::commonSave), this);
    connect(m_bottomSave, &QPushButton::clicked, this, &RestaurantInfoScreen::save);
    // Stretch 2 against 1 gives Save about two thirds of the bar and Back one third.
    bottom->addWidget(m_bottomSave, 2);
    for (QPushButton *button : {m_bottomBack, m_bottomSave})
        button->setMinimumHeight(AppTheme::kMinTouchSize);
    // Gives the save buttons their first icon and state. It has to follow the creation of all
    // three buttons, as it uses each of them.
    showSaving();
}

// Builds a heading with a bordered card under it and returns the box holding both, for the caller
// to place. `rows` must point to a layout pointer: it receives the card's empty column, into which
// the fields go.
QWidget *RestaurantInfoScreen::section(const QString &title, QWidget *parent, QVBoxLayout **rows)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto *heading = new DataLabel(upperInLanguage(title), box);
    setTextStyle(heading, 12, QFont::Bold);
    setTextColor(heading, AppTheme::textSecondary());
    // Starts from the font that setTextStyle() has just set, so the wider letter spacing is added
    // to the size and weight and does not replace them.
    QFont spaced = heading->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    heading->setFont(spaced);
    column->addWidget(heading);
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, box);
    *rows = new QVBoxLayout(card);
    (*rows)->setContentsMargins(16, 12, 16, 16);
    (*rows)->setSpacing(6);
    column->addWidget(card);
    return box;
}

// Adds a caption and a line edit below it to `into` and returns the edit, which the caller keeps
// for save(). `parent` is the widget that owns both, while `into` only arranges them.
QLineEdit *RestaurantInfoScreen::field(QVBoxLayout *into, const QString &objectName,
                                       const QString &label, const QString &icon,
                                       const QString &text, QWidget *parent)
{
    auto *caption = new DataLabel(label, parent);
    setTextStyle(caption, 13, QFont::DemiBold);
    into->addWidget(caption);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    // The action just displays the icon inside the edit; nothing is connected to it.
    edit->addAction(AppIcons::named(icon).icon(AppTheme::textSecondary()),
                    QLineEdit::LeadingPosition);
    edit->setText(text);
    into->addWidget(edit);
    return edit;
}

// Runs in two stages: the texts are checked first, and only a form without a bad field reaches the
// settings service. Every outcome that gets past the guard ends in a toast.
void RestaurantInfoScreen::save()
{
    // The buttons are disabled while saving, but the method is public, so the flag also stops a
    // second save started from code.
    if (m_saving)
        return;
    const RestaurantInfoForm form{.name = m_name->text(),
                                  .address = m_address->text(),
                                  .phone = m_phone->text(),
                                  .vatNumber = m_vatNumber->text(),
                                  .vatRate = m_vatRate->text(),
                                  .currency = m_currency->text(),
                                  .currencyCode = m_currencyCode->text(),
                                  .serviceCharge = m_serviceCharge->text()};
    // Not const, so that the changes can be moved out of the variant when they are stored.
    auto changes = form.changes();
    const QColor red = AppTheme::color(Semantic::danger);
    // The form reports one bad field at a time. With a VAT rate of 18 and a service charge of 120,
    // the second is outside 0..100: the toast names the service charge, the cursor goes to its
    // field and nothing is stored. m_saving has not been set yet, so there is nothing to undo on
    // this path.
    if (const auto *bad = std::get_if<RestaurantInfoForm::BadField>(&changes)) {
        const bool vat = *bad == RestaurantInfoForm::BadField::vatRate;
        TopToast::showSnack(
                this,
                SnackBar{.content = t(tr::commonErrorPrefix) + QStringLiteral(": ")
                                 + (vat ? t(tr::setFieldVatRate) : t(tr::setFieldServiceCharge))
                                 + QStringLiteral(" — ") + t(tr::setPercentOutOfRange),
                         .backgroundColor = red});
        (vat ? m_vatRate : m_serviceCharge)->setFocus();
        return;
    }
    // Set before the work starts, so that the callback, whenever it runs, is what clears it.
    m_saving = true;
    showSaving();
    // The screen is the context of the callback, which is therefore not run once the screen has
    // been destroyed.
    QCoro::connect(
            RestaurantInfoForm::save(m_sources.settings,
                                     std::get<RestaurantSettingsChanges>(std::move(changes))),
            this, [this, red](Result<> result) {
                // Cleared before the result is looked at, so the buttons come back after a failure
                // just as after a success.
                m_saving = false;
                showSaving();
                if (result) {
                    TopToast::showSnack(this,
                                        SnackBar{.content = QStringLiteral("✓ ")
                                                         + t(tr::setRestaurantInfoSavedToast),
                                                 .backgroundColor = AppTheme::accent()});
                } else {
                    TopToast::showSnack(this,
                                        SnackBar{.content = t(tr::commonErrorPrefix)
                                                         + QStringLiteral(": ")
                                                         + result.failure().message,
                                                 .backgroundColor = red});
                }
            });
}

// Derives everything from m_saving, so it must be called after each change of the flag. While it
// is true, both save buttons show the hourglass and the saving text, and the bottom back button is
// held too; when false, all of it is restored.
void RestaurantInfoScreen::showSaving()
{
    for (QPushButton *button : {m_topSave, m_bottomSave}) {
        button->setEnabled(!m_saving);
        button->setText(m_saving ? t(tr::setSaving) : t(tr::commonSave));
        button->setIcon(AppIcons::named(m_saving ? QStringLiteral("hourglass_empty")
                                                 : QStringLiteral("save"))
                                .icon(AppTheme::onControl()));
    }
    m_bottomBack->setEnabled(!m_saving);
}

} // namespace velmora::pos
