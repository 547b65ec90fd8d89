/*
 * Builds the bottom sheet for one cart line and carries its result back to the cart. Preset
 * buttons and the typed field both end in applyDiscount, which accepts or refuses a percentage and
 * then has showDiscount redraw the field and the buttons from m_discount. Until save runs, the
 * discount lives in m_discount and the note in its text field, and the cart is untouched; remove
 * changes the cart directly. Save, delete and cancel all finish by closing the AppDialog that
 * hosts the sheet.
 */
#include "ItemActionDialog.h"

#include "core/cart/CartDiscountInput.h"
#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/item.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/WidgetHelpers.h"
#include "features/pos/cart/CartPanelStyle.h"
#include "uikit/DataLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// showDiscount pairs these with m_presets by index, so the buttons have to be created in this
// order, one for each value.
const QList<int> kPresets{0, 5, 10, 15, 20};

// A quantity as plain decimal text: two pieces read "2.0", half a kilo "0.5".
QString plainDecimal(double value)
{
    // The shortest form gives just the digits needed to read the same double back: 2.0 becomes "2"
    // and 0.5 stays "0.5". Very large or small values switch to an exponent, and the test for 'e'
    // keeps ".0" from being put behind it.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Rounds to the nearest whole number, halves away from zero, so 12.5 reads "13". Only the text is
// rounded; the caller's value stays as it is.
QString wholeQuantityText(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

// m_discount starts from m_line and not from the parameter `line`, which has been moved from by
// then. This relies on m_line being declared before m_discount in the class, as members are
// initialised in that order.
ItemActionDialog::ItemActionDialog(AppDialog &dialog, CartNotifier &cart, int index, CartItem line,
                                   std::function<bool()> isManager, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_cart(cart)
    , m_index(index)
    , m_line(std::move(line))
    , m_isManager(std::move(isManager))
    , m_discount(m_line.discountPercent)
{
    setObjectName(QStringLiteral("itemActionDialog"));
    setMaximumWidth(600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(12);

    auto *grab = new QFrame(this);
    grab->setFixedSize(40, 4);
    grab->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                .arg(AppTheme::borderColor().name()));
    column->addWidget(grab, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name = new DataLabel(this);
    m_name->setObjectName(QStringLiteral("itemName"));
    m_name->setWordWrap(true);
    setTextStyle(m_name, 18, QFont::Bold);
    titles->addWidget(m_name);
    m_amounts = new QLabel(this);
    m_amounts->setObjectName(QStringLiteral("itemAmounts"));
    m_amounts->setProperty("secondary", true);
    setTextStyle(m_amounts, 14);
    titles->addWidget(m_amounts);
    header->addLayout(titles, 1);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("itemDelete"));
    m_delete->setProperty("bare", true);
    m_delete->setIcon(AppIcons::named(QStringLiteral("delete_outline"))
                              .icon(AppTheme::color(Semantic::danger)));
    m_delete->setIconSize(QSize(26, 26));
    m_delete->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(m_delete, &QToolButton::clicked, this, &ItemActionDialog::remove);
    header->addWidget(m_delete, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_discountTitle = new QLabel(this);
    setTextStyle(m_discountTitle, 15, QFont::Bold);
    column->addWidget(m_discountTitle);

    auto *discountRow = new QHBoxLayout;
    discountRow->setSpacing(8);
    for (int preset : kPresets) {
        auto *button = new QPushButton(QString::number(preset) + QStringLiteral("%"), this);
        button->setObjectName(QStringLiteral("discountPreset%1").arg(preset));
        button->setMinimumHeight(AppTheme::kMinTouchSize);
        connect(button, &QPushButton::clicked, this, [this, preset] { applyDiscount(preset); });
        discountRow->addWidget(button);
        m_presets.append(button);
    }
    discountRow->addStretch();
    m_discountField = new QLineEdit(this);
    m_discountField->setObjectName(QStringLiteral("discountField"));
    m_discountField->setFixedWidth(90);
    m_discountField->setMinimumHeight(AppTheme::kMinTouchSize);
    m_discountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *percent = new QLabel(QStringLiteral("%"), m_discountField);
    percent->setProperty("secondary", true);
    // The right margin leaves room for the percent sign, a child label placed by hand at x 68 (90
    // - 22) of the 90 pixel field. No layout moves it, so a new field width needs a new position
    // here as well.
    m_discountField->setTextMargins(0, 0, 18, 0);
    percent->setGeometry(90 - 22, 0, 16, AppTheme::kMinTouchSize);
    connect(m_discountField, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        applyDiscount(ok && std::isfinite(value) ? value : 0.0);
    });
    discountRow->addWidget(m_discountField);
    column->addLayout(discountRow);

    m_noteTitle = new QLabel(this);
    setTextStyle(m_noteTitle, 15, QFont::Bold);
    column->addWidget(m_noteTitle);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("itemNote"));
    // Tab moves on to the next control instead of putting a tab character into the note.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(2 * m_note->fontMetrics().lineSpacing() + 36);
    // The note is filled in here and not in refresh, so a change of language while the sheet is
    // open keeps what has been typed.
    m_note->setPlainText(m_line.notes.value_or(QString()));
    column->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("itemCancel"));
    m_cancel->setProperty("outlined", true);
    m_cancel->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    buttons->addWidget(m_cancel, 1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("itemSave"));
    m_save->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_save, &QPushButton::clicked, this, &ItemActionDialog::save);
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &ItemActionDialog::refresh);
    // Both calls write to widgets made above, so they come last. refresh fills the translated
    // texts, showDiscount the field and the look of the presets.
    refresh();
    showDiscount();
}

// Runs once at the end of the constructor and again on each change of language. The amounts come
// from m_line, which is not altered while the sheet is open, so they do not move with the discount
// being edited. Two pieces at 3.50 read "2.0 × 3.50 ₼ = 7.00 ₼".
void ItemActionDialog::refresh()
{
    m_name->setText(m_line.product.name);
    const double unit = m_line.unitPrice();
    m_amounts->setText(plainDecimal(m_line.quantity) + QStringLiteral(" × ")
                       + QString::number(unit, 'f', 2) + QStringLiteral(" ₼ = ")
                       + QString::number(unit * m_line.quantity, 'f', 2) + QStringLiteral(" ₼"));
    m_delete->setToolTip(t(tr::commonDelete));
    m_discountTitle->setText(t(tr::posDiscount));
    m_noteTitle->setText(t(tr::itemNoteToKitchen));
    m_note->setPlaceholderText(t(tr::itemNoteHint));
    m_cancel->setText(t(tr::commonCancel));
    m_save->setText(t(tr::commonSave));
}

// Takes a new discount, or refuses it with a toast and leaves m_discount alone. Refusals redraw
// too, because the field may already hold the typed text. Choosing the percentage already set
// passes the points check, since it changes nothing.
void ItemActionDialog::applyDiscount(double percent)
{
    // Redeemed points decide every line's discount; a change by hand would put
    // the discount and the points spent out of step.
    if (percent != m_discount && m_cart.state().redeemedPoints > 0.0) {
        TopToast::showSnack(
                this,
                SnackBar{t(tr::cartPointsDiscountActive), AppTheme::color(Semantic::warning)});
        showDiscount();
        return;
    }
    // The manager is asked for at each change rather than once at opening, so the answer is the
    // current one.
    if (!m_isManager() && CartDiscountInput::needsManager(percent)) {
        TopToast::showSnack(
                this,
                SnackBar{t(tr::itemDiscountManagerNeeded), AppTheme::color(Semantic::warning)});
        // The field goes back to the discount that stays, so what the sheet
        // shows is what Save stores.
        showDiscount();
        return;
    }
    // Kept without a limit: a manager who types 150 sees 150 until save brings it down to 100.
    m_discount = percent;
    showDiscount();
}

// Makes the field and the preset buttons match m_discount. The comparison with the presets is
// exact, so 10 fills the 10 % button, while 12 leaves all of them outlined.
void ItemActionDialog::showDiscount()
{
    m_discountField->setText(wholeQuantityText(m_discount));
    for (qsizetype i = 0; i < m_presets.size(); ++i) {
        // Plain buttons are outlined; the chosen one is filled.
        const bool chosen = double(kPresets[i]) == m_discount;
        // "outlined" should be the opposite of chosen, so equal values mean the look is out of
        // date. A new button has no such property, which reads as false; the first call therefore
        // outlines those not chosen. Buttons already right are not restyled.
        if (m_presets[i]->property("outlined").toBool() == chosen) {
            m_presets[i]->setProperty("outlined", !chosen);
            restyle(m_presets[i]);
        }
    }
}

void ItemActionDialog::save()
{
    // A note of blanks alone trims to empty and is stored as no note at all, which is also how an
    // existing note is removed.
    const QString note = m_note->toPlainText().trimmed();
    // The limit is applied to the copy only: 150 is stored as 100 and -5 as 0.
    CartItem saved = m_line.copyWith({.discountPercent = std::clamp(m_discount, 0.0, 100.0)});
    saved.notes = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    // The line is found by its position at the time the sheet opened, so m_index must still mean
    // the same line here. The cart is written before closing, so the `done` callback already finds
    // the new state.
    m_cart.updateItem(m_index, saved);
    m_dialog.closeWith(QVariant(true));
}

// Deletes without asking again, and drops any unsaved discount or note along with the line.
void ItemActionDialog::remove()
{
    m_cart.removeItem(m_index);
    m_dialog.closeWith(QVariant(true));
}

// The builder keeps its own copies of the line, the index and the manager check, but only a
// reference to `data`.
void showItemActionDialog(QWidget *context, SellingScreenData &data, int index,
                          const CartItem &line, std::function<bool()> isManager,
                          std::function<void()> done)
{
    AppDialog *sheet = openAppDialog(
            [&data, index, line, isManager = std::move(isManager)](AppDialog &dialog) -> QWidget * {
                return new ItemActionDialog(dialog, data.cart(), index, line, isManager);
            },
            context,
            [done = std::move(done)](const std::optional<QVariant> &) {
                // The answer is ignored, so save, delete and cancel all end the same way for the
                // caller; an empty `done` is allowed.
                if (done)
                    done();
            },
            true, AppDialog::Placement::bottomSheet);
    // The sheet holds a plain reference to the cart inside `data`, which therefore has to live as
    // long as the sheet does.
    keepSellingData(*sheet, data);
}

} // namespace velmora::pos
