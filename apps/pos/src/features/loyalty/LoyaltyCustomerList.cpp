/*
 * Turns loyalty customers into painted list rows. The model keeps the whole list and answers each
 * role with a finished string or colour, while the delegate reads those roles through the index
 * and never sees the customer record. Wording therefore belongs in the model, and geometry and
 * colour mixing in the delegate. New data arrives only through a full replacement in setCustomers,
 * which makes attached views ask for everything again.
 */
#include "LoyaltyCustomerList.h"

#include "LoyaltyStyle.h"

#include "core/loyalty/LoyaltyPoints.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"

#include <QPainter>
#include <QPainterPath>

using namespace velmora::theme;

namespace velmora::pos {

void LoyaltyCustomerModel::setCustomers(QList<LoyaltyCustomer> customers)
{
    // The swap has to sit between the two reset calls: they make attached views drop their old
    // indexes and count the rows again. Outside them, a view could keep asking for rows the new
    // list lacks.
    beginResetModel();
    m_customers = std::move(customers);
    endResetModel();
}

int LoyaltyCustomerModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : int(m_customers.size());
}

QVariant LoyaltyCustomerModel::data(const QModelIndex &index, int role) const
{
    // A valid index has no negative row, so only the upper end needs checking before at(). The
    // empty QVariant returned here reads as empty text in the delegate.
    if (!index.isValid() || index.row() >= m_customers.size())
        return {};
    const LoyaltyCustomer &c = m_customers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return c.name.isEmpty() ? QStringLiteral("—") : c.name;
    case InitialsRole: return loyaltyInitials(c.name);
    case SubtitleRole: {
        QStringList parts;
        if (c.phone)
            parts << *c.phone;
        if (c.email)
            parts << *c.email;
        // The separator appears only between two parts: a phone alone stands without it, and a
        // customer with neither gives an empty line.
        return parts.join(QStringLiteral(" · "));
    }
    case PointsRole:
        return QString::number(LoyaltyPoints::whole(c.points)) + QStringLiteral(" bal");
    case TierRole: return c.tier;
    case TierColourRole: return loyaltyTierColour(c.tier);
    default: return {};
    }
}

QSize LoyaltyCustomerDelegate::sizeHint(const QStyleOptionViewItem &option,
                                        const QModelIndex &) const
{
    // The height is the same for every row, which the screen's list relies on when it turns on
    // uniform item sizes.
    return {option.rect.width(), kRowHeight};
}

void LoyaltyCustomerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // The view paints its rows with one shared painter, so the pen, brush, font and render hint
    // set below must be undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Trimming 4 px above and below leaves a 64 px card in a 72 px row, and 8 px between
    // neighbouring cards.
    const QRect card = option.rect.adjusted(0, 4, 0, -4);
    const bool pressed = option.state & QStyle::State_Sunken;
    painter->setPen(QPen(AppTheme::borderColor(), 1));
    painter->setBrush(pressed ? AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.06)
                              : AppTheme::surface());
    // The half-pixel inset centres the 1 px pen on whole pixels, so antialiasing does not smear
    // the border over two.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QColor tier = index.data(LoyaltyCustomerModel::TierColourRole).value<QColor>();
    const QRect square(card.left() + 12, card.center().y() - 20, 40, 40);
    painter->setPen(QPen(tier, 1.5));
    painter->setBrush(AppTheme::mix(AppTheme::surface(), tier, 0.18));
    painter->drawRoundedRect(square, 8, 8);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    // The second argument must be the same mix as the brush behind the text, so a change to 0.18
    // belongs in both places.
    painter->setPen(loyaltyTextOn(tier, AppTheme::mix(AppTheme::surface(), tier, 0.18)));
    painter->drawText(square, Qt::AlignCenter,
                      index.data(LoyaltyCustomerModel::InitialsRole).toString());

    const int rightWidth = 120;
    // On a card 600 px wide the text gets 600 - 40 - 120 - 70 = 370 px, from x = 63 to 432, and
    // the right-hand column starts at 439.
    const QRect texts(square.right() + 12, card.top() + 10,
                      card.width() - square.width() - rightWidth - 70, card.height() - 20);
    painter->setPen(AppTheme::textPrimary2());
    painter->drawText(texts.adjusted(0, 0, 0, -texts.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(
                              index.data(LoyaltyCustomerModel::TitleRole).toString(),
                              Qt::ElideRight, texts.width()));
    // The smaller font must be set before the contact line is elided, because the painter's
    // metrics measure with its current font.
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.9);
    painter->setFont(small);
    painter->setPen(AppTheme::textMuted());
    painter->drawText(texts.adjusted(0, texts.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(
                              index.data(LoyaltyCustomerModel::SubtitleRole).toString(),
                              Qt::ElideRight, texts.width()));

    const QRect right(card.right() - rightWidth - 40, card.top() + 8, rightWidth,
                      card.height() - 16);
    painter->setFont(bold);
    painter->setPen(AppTheme::color(Semantic::loyaltyProgramme));
    painter->drawText(right.adjusted(0, 0, 0, -right.height() / 2),
                      Qt::AlignRight | Qt::AlignVCenter,
                      index.data(LoyaltyCustomerModel::PointsRole).toString());
    painter->setFont(small);
    const QString tierWord = index.data(LoyaltyCustomerModel::TierRole).toString();
    // Measured in the small font set just above, with 7 px of padding on each side: a 40 px word
    // gives a 54 px badge, which grows to the left from the column's right edge.
    const int badgeWidth = painter->fontMetrics().horizontalAdvance(tierWord) + 14;
    const QRect badge(right.right() - badgeWidth, right.center().y() + 3, badgeWidth, 20);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::mix(AppTheme::surface(), tier, 0.22));
    painter->drawRoundedRect(badge, 6, 6);
    painter->setPen(loyaltyTextOn(tier, AppTheme::mix(AppTheme::surface(), tier, 0.22)));
    painter->drawText(badge, Qt::AlignCenter, tierWord);

    const QRect chevron(card.right() - 34, card.center().y() - 11, 22, 22);
    painter->drawPixmap(chevron,
                        AppIcons::named(QStringLiteral("chevron_right"))
                                .icon(AppTheme::textMuted())
                                .pixmap(22, 22));
    painter->restore();
}

} // namespace velmora::pos
