/*
 * Lets the user pick modifiers, a note and a quantity for a product and adds the result to the
 * cart. m_choice holds the chosen options and m_quantity the count; a tap on a chip or a step
 * button changes one of them and calls refresh(), which rewrites chips, prices and button states
 * from those two. The chips therefore keep no answer of their own. confirm() sends product,
 * selections, note and quantity to the cart and closes with true, while the cross closes with
 * false. m_answered is shared by both, so the first answer counts.
 */
#include "ModifierChoiceDialog.h"

#include "ProductAdd.h"
#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/modifier.h"
#include "uikit/AppDialog.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The picker's fixed looks.
constexpr int kWidth = 600;
// An upper limit for the minimum height that the scrolling body asks for; longer content scrolls.
constexpr int kBodyMaxHeight = 380;
constexpr int kChipGap = 8;

QString manat(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

QLabel *badge(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QColor tint = color;
    tint.setAlphaF(0.10f);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, tint);
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // A child label does not paint its Window colour by itself, so the tint would not show without
    // this.
    label->setAutoFillBackground(true);
    label->setContentsMargins(8, 2, 8, 2);
    setTextStyle(label, 12, QFont::DemiBold);
    return label;
}

// One option of a group: a check mark when chosen, the name and a price above
// 0; filled in the control colour when chosen.
class ModifierChip : public QAbstractButton
{
public:
    // The chip keeps its own copy of the option and starts unchosen; the dialog's first refresh()
    // sets the real state.
    ModifierChip(const ModifierOption &option, QWidget *parent)
        : QAbstractButton(parent)
        , m_option(option)
    {
        setCursor(Qt::PointingHandCursor);
        // The button must not flip a state of its own on a click. Whether it is chosen is decided
        // by m_choice and arrives through setChosen().
        setCheckable(false);
        QFont chipFont = font();
        chipFont.setWeight(QFont::Medium);
        setTextStyle(this, chipFont, 14);
        setText(label(false));
    }

    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        setText(label(chosen));
        updateGeometry();
        update();
    }
    bool chosen() const { return m_chosen; }

    // Measures the label with its check mark even when the chip is not chosen. The width thus
    // stays the same on a tap, and the chips after it do not jump or wrap differently.
    QSize sizeHint() const override
    {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(label(true));
        return {textWidth + 32, AppTheme::kMinTouchSize};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel, so the 1 px outline falls on whole pixels and is not cut off
        // at the widget's edge. Half the height as radius gives round ends.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        if (m_chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::controlFill());
        } else {
            painter.setPen(QPen(AppTheme::controlOutline(), 1));
            painter.setBrush(AppTheme::surface());
        }
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(m_chosen ? AppTheme::onControl() : AppTheme::textPrimary2());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // Takes the state as a parameter and not from m_chosen, so sizeHint() can ask for the wider
    // form. A chosen option "Cheese" with price 0 gives "✓ Cheese"; a price above 0 is added after
    // a plus sign.
    QString label(bool chosen) const
    {
        QString text = chosen ? QStringLiteral("✓ ") : QString();
        text += m_option.name;
        if (m_option.price > 0)
            text += QStringLiteral("  +") + manat(m_option.price);
        return text;
    }

    ModifierOption m_option;
    bool m_chosen = false;
};

// Lays its chips out in rows that wrap at its width.
class ChipWrap : public QWidget
{
public:
    using QWidget::QWidget;

    // The order of the calls is the order in which the chips are laid out.
    void addChip(QWidget *chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
    }

    // The widget has no QLayout that could report this. Without the override the surrounding
    // layout would not ask heightForWidth(), and wrapped rows would not get their height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // 48 is the sum of the body's left and right margins of 24, so the hint is the height at the
    // dialog's full width.
    QSize sizeHint() const override { return {kWidth - 48, place(kWidth - 48, false)}; }
    QSize minimumSizeHint() const override { return {120, place(kWidth - 48, false)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Walks the chips once and returns the height they need; with `apply` it also moves them.
    // Measuring and placing share this code so that they cannot disagree. Chips 200, 250 and 150
    // wide and 48 high at width 552: the second starts at 208 and ends at 458, the third would end
    // at 466 + 150 = 616 and so opens a new row at y = 56, and the result is 56 + 48 = 104.
    // Without chips the result is 0.
    int place(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget *chip : m_chips) {
            const QSize size = chip->sizeHint();
            // The test x > 0 keeps a chip wider than the whole row from leaving an empty row above
            // it. Such a chip stays at the start of its row and is cut to the available width when
            // placed.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + kChipGap;
                rowHeight = 0;
            }
            if (apply)
                chip->setGeometry(x, y, std::min(size.width(), width), size.height());
            x += size.width() + kChipGap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }

    QList<QWidget *> m_chips;
};

// A quantity step: a round outlined button a finger can hit, its sign painted
// in the middle (a text button's padding would hide it at this size).
class StepButton : public QAbstractButton
{
public:
    // The sign is stored as the button's text, but paintEvent() reads it just to choose the
    // strokes and never draws it as text.
    StepButton(QString sign, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(std::move(sign));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = AppTheme::controlText();
        if (!isEnabled())
            ink.setAlphaF(0.38f);
        painter.setPen(QPen(isEnabled() ? AppTheme::controlOutline() : ink, 1));
        painter.setBrush(AppTheme::surface());
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // The sign as two strokes, so no font decides its size.
        painter.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        const qreal arm = width() / 5.0;
        painter.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
        // Any sign other than a plus keeps the horizontal stroke alone, which makes it a minus.
        if (text() == QStringLiteral("+"))
            painter.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
    }
};

} // namespace

// The product is moved into m_product first, and m_choice is then parsed from the member, because
// the parameter is already moved from. Members are initialised in the order of their declaration,
// so m_product must stay declared before m_choice. The rest builds header, scrolling body and
// footer, and refresh() fills them at the end.
ModifierChoiceDialog::ModifierChoiceDialog(AppDialog &dialog, CartNotifier &cart,
                                           ProductEntity product, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_cart(cart)
    , m_product(std::move(product))
    , m_choice(parseModifierGroups(m_product.modifiersJson().value_or(QString())))
{
    setObjectName(QStringLiteral("modifierChoiceDialog"));
    setMaximumWidth(kWidth);
    setMinimumWidth(std::min(kWidth, 420));
    // A dark header band over the body.
    DialogScaffold scaffold(*this, m_dialog,
                            {.titleSize = 22,
                             .titleWeight = QFont::Bold,
                             .band = AppTheme::color(Semantic::darkPanel),
                             .onBand = AppTheme::color(Semantic::onColour),
                             .bandMargins = {24, 16, 12, 16}});
    scaffold.setTitle(m_product.name(), QStringLiteral("modifierTitle"));
    QWidget *header = scaffold.headerBand();
    QHBoxLayout *headerRow = scaffold.header();
    QVBoxLayout *column = scaffold.body();
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("modifierClose"));
    close->setProperty("bare", true);
    close->setIcon(
            AppIcons::named(QStringLiteral("close")).icon(AppTheme::color(Semantic::onColour)));
    close->setText(QStringLiteral("✕"));
    close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setTextColor(close, AppTheme::color(Semantic::onColour));
    setTextStyle(close, 20, QFont::Bold);
    close->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(close, &QToolButton::clicked, this, [this] {
        // After a confirm, or a first tap here, the dialog may still be on screen while it closes;
        // a late tap must not send a second, different answer.
        if (m_answered)
            return;
        m_answered = true;
        m_dialog.closeWith(QVariant(false));
    });
    headerRow->addWidget(close, 0, Qt::AlignTop);

    // Body.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("modifierBody"));
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 16, 24, 16);
    bodyColumn->setSpacing(12);
    for (const ModifierGroup &group : m_choice.groups())
        buildGroup(bodyColumn, group);

    m_noteTitle = new QLabel(body);
    setTextStyle(m_noteTitle, 15, QFont::Bold);
    bodyColumn->addWidget(m_noteTitle);
    m_note = new QPlainTextEdit(body);
    m_note->setObjectName(QStringLiteral("modifierNote"));
    // QPlainTextEdit would otherwise insert a tab character and hold the keyboard focus in the
    // note.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(2 * m_note->fontMetrics().lineSpacing() + 36);
    bodyColumn->addWidget(m_note);

    auto *quantityRow = new QHBoxLayout;
    m_quantityTitle = new QLabel(body);
    setTextStyle(m_quantityTitle, 15, QFont::Bold);
    quantityRow->addWidget(m_quantityTitle);
    quantityRow->addStretch();
    m_minus = new StepButton(QStringLiteral("−"), body);
    m_minus->setObjectName(QStringLiteral("quantityMinus"));
    connect(m_minus, &QAbstractButton::clicked, this, [this] { changeQuantity(-1); });
    quantityRow->addWidget(m_minus);
    m_quantityValue = new QLabel(body);
    m_quantityValue->setObjectName(QStringLiteral("quantityValue"));
    m_quantityValue->setAlignment(Qt::AlignCenter);
    m_quantityValue->setMinimumWidth(48);
    setTextStyle(m_quantityValue, 18, QFont::Bold);
    quantityRow->addWidget(m_quantityValue);
    m_plus = new StepButton(QStringLiteral("+"), body);
    m_plus->setObjectName(QStringLiteral("quantityPlus"));
    connect(m_plus, &QAbstractButton::clicked, this, [this] { changeQuantity(+1); });
    quantityRow->addWidget(m_plus);
    bodyColumn->addLayout(quantityRow);
    bodyColumn->addStretch();
    scroll->setWidget(body);
    // Short content is shown whole and long content is capped: a body 250 px high asks for 250,
    // one of 700 px asks for 380 and scrolls. The body's size hint counts its children, so this
    // has to follow the filling of its layout.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), kBodyMaxHeight));
    column->addWidget(scroll, 1);

    // Footer.
    column->addWidget(hairline(this));
    const QColor footerFill = AppTheme::isDark() ? AppTheme::pageBg() : AppTheme::lightBg();
    auto *footer = new RoundedPanel(footerFill, QColor(), 0, this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 12, 24, 12);
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    m_unitLine = new QLabel(footer);
    m_unitLine->setObjectName(QStringLiteral("modifierUnitLine"));
    setTextStyle(m_unitLine, 13);
    setTextColor(m_unitLine, AppTheme::textSecondary());
    amounts->addWidget(m_unitLine);
    m_total = new QLabel(footer);
    m_total->setObjectName(QStringLiteral("modifierTotal"));
    setTextStyle(m_total, 24, QFont::Bold);
    setTextColor(m_total, AppTheme::controlText());
    amounts->addWidget(m_total);
    footerRow->addLayout(amounts, 1);
    m_add = new QPushButton(footer);
    m_add->setObjectName(QStringLiteral("modifierAdd"));
    m_add->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    m_add->setIcon(AppIcons::named(QStringLiteral("shopping_cart")).icon(AppTheme::onControl()));
    connect(m_add, &QPushButton::clicked, this, &ModifierChoiceDialog::confirm);
    footerRow->addWidget(m_add);
    column->addWidget(footer);

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &ModifierChoiceDialog::refresh);
    // Needed before the first show: it fills the empty labels and enables or disables the step
    // buttons and the add button for the starting choice.
    refresh();
}

// Adds one group to the body: a title row with its badges and the wrapped chips below. The column
// must be the layout set directly on the body, because the new widgets take their parent from it.
void ModifierChoiceDialog::buildGroup(QVBoxLayout *column, const ModifierGroup &group)
{
    QWidget *body = column->parentWidget();
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = new DataLabel(group.name, body);
    setTextStyle(name, 15, QFont::Bold);
    titleRow->addWidget(name);
    if (group.required) {
        // Created without text and kept in a list, so that refresh() can write the word in the
        // current language.
        m_requiredBadges.append(badge(QString(), AppTheme::color(Semantic::danger), body));
        titleRow->addWidget(m_requiredBadges.last());
    } else {
        titleRow->addWidget(badge(t(tr::modifierOptional), AppTheme::controlText(), body));
    }
    if (group.multiSelect) {
        m_multiBadges.append(new QLabel(body));
        setTextStyle(m_multiBadges.last(), 12);
        setTextColor(m_multiBadges.last(), AppTheme::color(Semantic::neutral));
        titleRow->addWidget(m_multiBadges.last());
    }
    titleRow->addStretch();
    column->addLayout(titleRow);

    auto *wrap = new ChipWrap(body);
    for (const ModifierOption &option : group.options) {
        auto *chip = new ModifierChip(option, wrap);
        chip->setObjectName(QStringLiteral("modifierChip"));
        // refresh() finds out which option a chip stands for through these two properties and the
        // object name. If one is renamed here, it must be renamed there too.
        chip->setProperty("groupId", group.id);
        chip->setProperty("optionId", option.id);
        chip->setAccessibleName(option.name);
        wrap->addChip(chip);
        // The group is copied: the chip's answer must not depend on the list.
        connect(chip, &QAbstractButton::clicked, this, [this, group, id = option.id] {
            // The choice changes first and refresh() then reads every chip's state back from it,
            // so whatever the toggle did to other options of the group shows as well.
            m_choice.toggle(group, id);
            refresh();
        });
    }
    column->addWidget(wrap);
}

// The price of one piece including the chosen extras. A product at 10.00 with extras of 1.50 gives
// 11.50, and refresh() multiplies that by the quantity: 3 pieces make 34.50.
double ModifierChoiceDialog::unitPrice() const
{
    return m_product.price() + m_choice.extraPrice();
}

// Rewrites texts and state together, as it answers both a language change and a change of the
// choice or the quantity. It leaves the typed note alone and replaces just its title and
// placeholder.
void ModifierChoiceDialog::refresh()
{
    for (QLabel *label : std::as_const(m_requiredBadges))
        label->setText(t(tr::modifierRequired));
    for (QLabel *label : std::as_const(m_multiBadges))
        label->setText(t(tr::modifierMultiSelect));
    m_noteTitle->setText(t(tr::modifierSpecialNote));
    m_note->setPlaceholderText(t(tr::modifierNoteHint));
    m_quantityTitle->setText(t(tr::modifierQuantity));
    m_add->setText(t(tr::modifierAddToCart));

    // ModifierChip has no Q_OBJECT macro, so the search goes by base class and object name. The
    // static_cast relies on no other button in the dialog being named "modifierChip".
    for (auto *chip : findChildren<QAbstractButton *>(QStringLiteral("modifierChip")))
        static_cast<ModifierChip *>(chip)->setChosen(m_choice.isChosen(
                chip->property("groupId").toString(), chip->property("optionId").toString()));
    m_quantityValue->setText(QString::number(m_quantity));
    m_minus->setEnabled(m_quantity > kMinQuantity);
    m_plus->setEnabled(m_quantity < kMaxQuantity);
    const double unit = unitPrice();
    // The quantity is a whole number but is written with one decimal, so 3 appears as "3.0".
    m_unitLine->setText(QString::number(double(m_quantity), 'f', 1) + QStringLiteral(" × ")
                        + manat(unit));
    m_total->setText(manat(m_quantity * unit));
    // A choice that is not valid blocks the button here, and confirm() tests the same condition
    // again before it adds anything.
    m_add->setEnabled(m_choice.isValid());
}

// The clamp holds the limits whatever the caller passes: +1 at kMaxQuantity leaves the number as
// it is. refresh() also disables the step button at its limit.
void ModifierChoiceDialog::changeQuantity(int delta)
{
    m_quantity = std::clamp(m_quantity + delta, kMinQuantity, kMaxQuantity);
    refresh();
}

void ModifierChoiceDialog::confirm()
{
    // The dialog closes with a transition: a second tap meanwhile must not add
    // a second line.
    if (m_answered || !m_choice.isValid())
        return;
    // Set before the cart is touched, so a call that comes back in here during the work below ends
    // at the check above.
    m_answered = true;
    // A note of nothing but spaces or line breaks becomes empty after trimming and is passed on as
    // no note.
    const QString note = m_note->toPlainText().trimmed();
    // The cart is changed before the dialog closes, so whoever receives the answer true finds the
    // product already added.
    m_cart.addProduct(
            cartProductFrom(m_product),
            CartNotifier::AddOptions{m_choice.selections(),
                                     note.isEmpty() ? std::nullopt : std::optional<QString>(note),
                                     double(m_quantity)});
    m_dialog.closeWith(QVariant(true));
}

// Opens the picker over the window of `context`. `onFinished` gets true after an add and false
// after the cross, and it may be left empty.
void showModifierChoiceDialog(QWidget *context, SellingScreenData &data,
                              const ProductEntity &product,
                              std::function<void(std::optional<bool>)> onFinished)
{
    // The product is captured by copy, so the builder does not depend on the caller's object.
    // `data` is captured by reference and its cart is used until the dialog ends, so it has to
    // live that long.
    auto builder = [&data, product](AppDialog &dialog) -> QWidget * {
        return new ModifierChoiceDialog(dialog, data.cart(), product);
    };
    AppDialog *dialog = openAppDialogOf<bool>(
            builder, context, [onFinished = std::move(onFinished)](std::optional<bool> added) {
                if (onFinished)
                    onFinished(added);
            });
    keepSellingData(*dialog, data);
}

} // namespace velmora::pos
