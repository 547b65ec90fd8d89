/*
 * Lets the user enter the number of guests in a dialog and shows it on a chip that follows the
 * cart. In the picker, the round buttons and the number chips go through setCount, which holds the
 * count in range and updates the widgets to match. The dialog's answer has three meanings: a
 * positive count is to be stored, 0 clears the count, and no value leaves the cart alone. The chip
 * opens the picker with the current count, applies the answer to the cart and repaints on the
 * cart's change signal.
 */
#include "GuestCount.h"

#include "theme/TextScale.h"
#include "core/cart/CartNotifier.h"
#include "theme/AppIcons.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/guests.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
// setCount pairs these with m_chips by index, so the buttons must be created in this order. A
// count without a chip, such as 7, is reached with plus or minus and leaves no chip chosen.
const QList<int> kChips{1, 2, 3, 4, 5, 6, 8};

IconButton *roundButton(const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new IconButton(name, AppIcons::named(icon), AppTheme::controlText(), parent);
    button->setGlyphSize(26);
    button->setPress(IconButton::Press::round);
    button->setOutline(AppTheme::control(), AppTheme::borderColor());
    button->setFixedSize(52, 52);
    return button;
}
} // namespace

// The starting count is clamped, so an initial -3 opens at 0. The dialog is kept by reference and
// must outlive the picker, whose save button closes it.
GuestCountPicker::GuestCountPicker(AppDialog &dialog, int initial, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_count(std::clamp(initial, 0, kMax))
{
    setObjectName(QStringLiteral("guestCountPicker"));
    setMinimumWidth(360);
    setMaximumWidth(420);
    DialogScaffold scaffold(*this, m_dialog,
                            {.margins = {24, 20, 24, 20},
                             .spacing = 14,
                             .titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .headerSpacing = 14,
                             .actionSpacing = 14});
    scaffold.setIcon(AppIcons::named(QStringLiteral("group")), AppTheme::control());
    scaffold.setTitle(t(tr::guestsTitle));
    QVBoxLayout *column = scaffold.body();

    auto *note = new QLabel(t(tr::guestsNote), this);
    note->setProperty("secondary", true);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    column->addWidget(note);

    auto *stepper = new QHBoxLayout;
    stepper->addStretch();
    m_minus = roundButton(QStringLiteral("guestMinus"), QStringLiteral("remove"), this);
    connect(m_minus, &QToolButton::clicked, this, [this] { setCount(m_count - 1); });
    stepper->addWidget(m_minus);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("guestValue"));
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setMinimumWidth(80);
    setTextStyle(m_value, 40, QFont::Bold);
    stepper->addWidget(m_value);
    m_plus = roundButton(QStringLiteral("guestPlus"), QStringLiteral("add"), this);
    connect(m_plus, &QToolButton::clicked, this, [this] { setCount(m_count + 1); });
    stepper->addWidget(m_plus);
    stepper->addStretch();
    column->addLayout(stepper);

    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8);
    for (int n : kChips) {
        auto *chip = makeChip(QStringLiteral("guestChip%1").arg(n), QString::number(n), chips);
        chip->setFixedSize(48, 40);
        // n is captured by value, because the loop variable is gone by the time the chip is
        // clicked.
        connect(chip, &QPushButton::clicked, this, [this, n] { setCount(n); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chips);

    // Clear answers with 0 and cancel with no value, and callers must keep the two apart:
    // GuestChip clears the cart's count on the first and does nothing on the second.
    scaffold.addClosingAction(ButtonRole::text, QStringLiteral("guestClear"), t(tr::commonClear),
                              QVariant(0));
    scaffold.actions()->addStretch();
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("guestCancel"),
                              t(tr::guestsCancel), std::nullopt);
    auto *save =
            scaffold.addAction(ButtonRole::primary, QStringLiteral("guestSave"), t(tr::commonSave));
    // The count is read at the click, not when the button is made. Saving at 0 gives the same
    // answer as clear.
    connect(save, &QPushButton::clicked, this, [this] { m_dialog.closeWith(m_count); });
    // Fills in the number, the enabled buttons and the chosen chip for the starting count. It uses
    // the value label, both round buttons and the chips, so it must follow their creation.
    setCount(m_count);
}

// The one place that changes the count once the picker is built. At 0 minus is disabled and at
// kMax plus is, so a step cannot leave the range, and the clamp holds for other callers too.
void GuestCountPicker::setCount(int count)
{
    m_count = std::clamp(count, 0, kMax);
    m_value->setText(QString::number(m_count));
    m_minus->setEnabled(m_count > 0);
    m_plus->setEnabled(m_count < kMax);
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        setChipChosen(m_chips[i], kChips[i] == m_count);
}

void showGuestCountPicker(QWidget *context, int initial,
                          std::function<void(std::optional<int>)> done)
{
    openAppDialogOf<int>(
            [initial](AppDialog &dialog) -> QWidget * {
                return new GuestCountPicker(dialog, initial);
            },
            context,
            [done = std::move(done)](std::optional<int> count) {
                // Calling an empty std::function throws, so a caller that needs no answer may pass
                // one.
                if (done)
                    done(count);
            });
}

GuestChip::GuestChip(CartNotifier &cart, QWidget *parent)
    : QAbstractButton(parent)
    , m_cart(cart)
{
    setObjectName(QStringLiteral("guestChip"));
    setCursor(Qt::PointingHandCursor);
    // QWidget::update has several overloads; this picks the one without arguments, which repaints
    // the whole chip.
    connect(&m_cart, &CartNotifier::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A missing count opens the picker at 0.
        const int current = m_cart.state().guestCount.value_or(0);
        showGuestCountPicker(this, current, [this](std::optional<int> count) {
            if (!count)
                return;
            // A 0 goes through clearGuestCount instead of being stored as a count.
            if (*count > 0)
                m_cart.setGuestCount(*count);
            else
                m_cart.clearGuestCount();
        });
    });
}

// Without a layout or text of its own to measure, the chip must give its size itself, or layouts
// would get an invalid hint.
QSize GuestChip::sizeHint() const
{
    return {64, 36};
}

void GuestChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::optional<int> guests = m_cart.state().guestCount;
    // A missing count and one below 1 look alike: a pale pill with a plus sign.
    const bool set = guests && *guests >= 1;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = AppTheme::accent();
    if (!set)
        fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A radius of half the height makes the ends full half circles: 17 for the 34 high box of a 36
    // high chip.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor content = set ? AppTheme::color(Semantic::onColour) : AppTheme::accent();
    QFont font = this->font();
    font.setPixelSize(TextScale::pixels(15));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(content);
    if (set) {
        AppIcons::named(QStringLiteral("group"))
                .paint(p, QRectF(10, (height() - 18) / 2.0, 18, 18), content);
        // The icon spans 10 to 28, and the box starts at 1, so the number is centred in the space
        // from 29 onwards and clears the icon.
        p.drawText(box.adjusted(28, 0, -6, 0), Qt::AlignCenter, QString::number(*guests));
    } else {
        p.drawText(box, Qt::AlignCenter, QStringLiteral("+"));
    }
}

} // namespace velmora::pos
