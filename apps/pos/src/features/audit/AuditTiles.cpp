/*
 * Turns audit records into what the user sees: icons and colours for actions and severities, the
 * figures for the summary cards, readable text for recorded changes, and the painted tiles of the
 * three lists. The delegates fetch the typed record straight from the model through rowOf, so each
 * must sit on a view whose model holds its own kind of row. Their paint methods share the helpers
 * for card, chip, font and tint, and lay out by fixed pixel offsets from the tile's edges, which
 * go with the fixed row height from sizeHint. The helpers leave the painter's font and pen
 * changed, so a paint method sets its own before it draws text.
 */
#include "features/audit/AuditTiles.h"

#include "theme/TextScale.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/mod.h"

#include <QPainter>
#include <QPainterPath>

using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

namespace {

// Stands on the summary card when there is no user to name.
const QString kNoValue = QStringLiteral("—");

// Writes a value on one line, calling itself for nested maps and lists. A map with price 12.0 and
// tags "a" and null becomes {price: 12, tags: [a, null]}. Strings get no quotes, so this is text
// to read and not JSON to parse back.
QString auditPlain(const QVariant &value)
{
    switch (value.typeId()) {
    // A null value and a variant that was never set are different types in Qt; both read as null
    // here.
    case QMetaType::Nullptr:
    case QMetaType::UnknownType: return QStringLiteral("null");
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // A whole number held as a double is printed without a decimal point or exponent: 12.0
        // gives 12, while 12.5 goes on to the next line.
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        // Fifteen significant digits hide binary rounding: 0.30000000000000004 is printed as 0.3.
        return QString::number(number, 'g', 15);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList parts;
        // A QVariantMap is sorted by key, so the parts come in key order and not in the order they
        // were recorded.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts << it.key() + QStringLiteral(": ") + auditPlain(it.value());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << auditPlain(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Strings and integers end up here. A type that QVariant cannot turn into a string gives an
    // empty text.
    default: return value.toString();
    }
}

// Starts from the view's font to keep its family, and passes the size through TextScale so that
// the tiles follow the app's text scaling.
QFont tileFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(TextScale::pixels(pixels));
    font.setBold(bold);
    return font;
}

// Mixes with the surface colour and does not use transparency, so the tint follows the theme. The
// amounts used here run from 0.08 for a background to 0.5 for an edge.
QColor tileTint(const QColor &colour, qreal amount = 0.15)
{
    return AppTheme::mix(AppTheme::surface(), colour, amount);
}

// A rounded card across the row, `gap` pixels shorter than it.
QRect paintTileCard(QPainter *painter, const QRect &row, int gap, const QColor &fill,
                    const QColor &edge)
{
    // The second part is what remains of the gap, so an odd gap is not lost to rounding: 6 splits
    // into 3 and 3, 7 into 3 above and 4 below. Neighbouring tiles end up one full gap apart.
    const QRect tile = row.adjusted(0, gap / 2, 0, -(gap - gap / 2));
    QPainterPath card;
    card.addRoundedRect(tile, 10, 10);
    painter->fillPath(card, fill);
    painter->setPen(edge);
    painter->drawPath(card);
    return tile;
}

// A small rounded chip with `text` in `ink` on `fill`; gives its width.
int paintChip(QPainter *painter, const QPoint &at, const QString &text, const QColor &fill,
              const QColor &ink, const QFont &font)
{
    // Set before measuring, because fontMetrics() answers for the painter's current font.
    painter->setFont(font);
    // The 14 pixels leave 7 on each side of the text, so a text 40 wide gives a chip 54 wide. The
    // corner radius of 9 is half the height of 18, which makes the ends fully round.
    const int width = painter->fontMetrics().horizontalAdvance(text) + 14;
    const QRect chip(at.x(), at.y(), width, 18);
    QPainterPath path;
    path.addRoundedRect(chip, 9, 9);
    painter->fillPath(path, fill);
    painter->setPen(ink);
    painter->drawText(chip, Qt::AlignCenter, text);
    return width;
}

// Light text on the fill where it reads, else dark.
QColor inkOn(const QColor &fill)
{
    const QColor light = AppTheme::color(Semantic::onColour);
    const QColor dark = AppTheme::color(Semantic::darkInk);
    // Light text wins a tie.
    return AppTheme::contrast(fill, light) >= AppTheme::contrast(fill, dark) ? light : dark;
}

// The cast is not checked: the index must be valid and come directly from an AuditRowsModel of
// this Row, so a proxy model cannot be put between the view and the model. The result refers to
// the row inside the model and is not a copy.
template<class Row>
const Row &rowOf(const QModelIndex &index)
{
    return static_cast<const AuditRowsModel<Row> *>(index.model())->row(index.row());
}

} // namespace

// The codes are matched exactly, capitals included, and cover those in AuditScreen::actionItems().
// An unknown code gets a neutral note icon, so a new kind of action still has a tile.
AuditActionLook auditActionLook(const QString &action)
{
    if (action == QLatin1String("LOGIN"))
        return {QStringLiteral("login"), AppTheme::accent()};
    if (action == QLatin1String("LOGOUT"))
        return {QStringLiteral("logout"), AppTheme::color(Semantic::neutral)};
    if (action == QLatin1String("PIN_LOGIN_FAIL"))
        return {QStringLiteral("lock"), AppTheme::color(Semantic::danger)};
    if (action == QLatin1String("CREATE"))
        return {QStringLiteral("add_circle_outline"), AppTheme::primary()};
    if (action == QLatin1String("UPDATE"))
        return {QStringLiteral("edit"), AppTheme::color(Semantic::pending)};
    if (action == QLatin1String("DELETE") || action == QLatin1String("SOFT_DELETE"))
        return {QStringLiteral("delete"), AppTheme::color(Semantic::danger)};
    return {QStringLiteral("event_note"), AppTheme::color(Semantic::neutral)};
}

// Matches lower-case values exactly. Anything other than high or medium, an empty string included,
// gets the mildest colour.
QColor auditSeverityColour(const QString &severity)
{
    if (severity == QLatin1String("high"))
        return AppTheme::color(Semantic::danger);
    if (severity == QLatin1String("medium"))
        return AppTheme::color(Semantic::warning);
    return AppTheme::color(Semantic::pending);
}

// Prepares the texts for the three cards, so that showSummary just places them. It copes with
// empty lists of users and anomalies.
AuditSummaryFigures auditSummaryFigures(const AuditSummary &summary)
{
    AuditSummaryFigures figures;
    figures.total = QString::number(summary.total);
    if (summary.byUser.isEmpty()) {
        figures.firstUser = kNoValue;
        figures.firstUserLabel = t(tr::modAuditSummaryNoUser);
    } else {
        // The list is not sorted here: the first entry is taken in the order in which it came.
        const UserCount &first = summary.byUser.first();
        const QString email = first.userEmail.value_or(QString());
        // The card shows the part of the e-mail before the @, or the whole text if there is none.
        // An absent and an empty e-mail both give the dash, but the count still appears below it.
        figures.firstUser = email.isEmpty() ? kNoValue : email.section(QLatin1Char('@'), 0, 0);
        figures.firstUserLabel =
                QString::number(first.count) + QLatin1Char(' ') + t(tr::modAuditSummaryOpsSuffix);
    }
    figures.anyAnomaly = !summary.anomalies.isEmpty();
    figures.anomalies = QString::number(summary.anomalies.size());
    // The number on the card counts every anomaly and the label just the high ones. With five
    // anomalies, two of them high, the card reads 5 and the label starts with 2; with none high,
    // the label is the general text.
    const auto high = std::count_if(summary.anomalies.cbegin(), summary.anomalies.cend(),
                                    [](const Anomaly &a) { return a.severity == u"high"; });
    figures.anomaliesLabel = high > 0
            ? QString::number(high) + QLatin1Char(' ') + t(tr::modAuditSummaryCriticalSuffix)
            : t(tr::modAuditSummarySuspiciousPattern);
    return figures;
}

// Gives each changed field its own line, in key order, with nested values kept inside that line.
// Trimming removes the last line break, and an empty map gives an empty text.
QString auditPrettyChanges(const QVariantMap &changes)
{
    QString text;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        text += it.key() + QStringLiteral(": ") + auditPlain(it.value()) + QLatin1Char('\n');
    return text.trimmed();
}

QSize LogTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The list gives each row its whole width.
    return QSize(1, kHeight);
}

// Lays out an icon square on the left, the action with its entity chip above the actor in the
// middle, and the time above the date on the right.
void LogTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const AuditEntry &entry = rowOf<AuditEntry>(index);
    const AuditActionLook look = auditActionLook(entry.action);
    // The view uses one painter for many rows, so the state is saved here and restored at the end
    // to keep this row's settings out of the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile =
            paintTileCard(painter, option.rect, 6, AppTheme::surface(), AppTheme::borderColor());

    const QRect square(tile.left() + 12, tile.center().y() - 20, 40, 40);
    QPainterPath squarePath;
    squarePath.addRoundedRect(square, 8, 8);
    painter->fillPath(squarePath, tileTint(look.colour));
    AppIcons::named(look.icon).paint(*painter, square.adjusted(9, 9, -9, -9),
                                     AppTheme::signalText(look.colour));

    const int rightWidth = 70;
    const int left = square.right() + 14;
    // Ends the text where the time column starts. On a tile from 0 to 599 the square ends at 51,
    // so left is 65 and width 452; 65 + 452 = 517, which is also the left edge of the right
    // column.
    const int width = tile.right() - rightWidth - left - 12;
    const QFont bold = tileFont(option.font, 15, true);
    painter->setFont(bold);
    painter->setPen(AppTheme::textPrimary2());
    const QString action = entry.actionLabel();
    // This is a baseline and not a top edge, as drawText with a point expects. The chip therefore
    // starts 14 pixels above it and the second line's box 6 below.
    const int firstLine = tile.top() + 26;
    painter->drawText(QPoint(left, firstLine), action);
    // Measured while the bold font is still set; paintChip changes the font, so the two statements
    // cannot be swapped.
    const int chipX = left + painter->fontMetrics().horizontalAdvance(action) + 10;
    paintChip(painter, QPoint(chipX, firstLine - 14), entry.entityLabel(), AppTheme::inputBg(),
              AppTheme::textSecondary(), tileFont(option.font, 11, false));

    painter->setFont(tileFont(option.font, 13, false));
    painter->setPen(AppTheme::textSecondary());
    const QString actor = entry.actorEmail ? *entry.actorEmail : t(tr::modAuditSystemActor);
    painter->drawText(QRect(left, firstLine + 6, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(actor, Qt::ElideRight, width));

    const QRect right(tile.right() - rightWidth - 12, tile.top() + 10, rightWidth, 22);
    painter->setFont(bold);
    painter->setPen(AppTheme::textPrimary2());
    painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter,
                      entry.createdAt.toString(QStringLiteral("HH:mm")));
    painter->setFont(tileFont(option.font, 12, false));
    painter->setPen(AppTheme::textSecondary());
    painter->drawText(right.translated(0, 22), Qt::AlignRight | Qt::AlignVCenter,
                      entry.createdAt.toString(QStringLiteral("dd.MM")));
    painter->restore();
}

QSize SessionTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The list gives each row its whole width.
    return QSize(1, kHeight);
}

// A session without a logout time counts as open. That one test chooses the accent colour, the
// stronger edge, the dot in the badge, the active chip and the bold duration.
void SessionTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const StaffSessionEntry &session = rowOf<StaffSessionEntry>(index);
    const bool open = !session.logoutAt;
    const QColor accent = AppTheme::accent();
    const QColor grey = AppTheme::color(Semantic::neutral);
    const QColor mark = open ? accent : grey;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile = paintTileCard(painter, option.rect, 6, AppTheme::surface(),
                                     tileTint(mark, open ? 0.45 : 0.3));

    const QRect badge(tile.left() + 12, tile.center().y() - 20, 40, 40);
    // paintTileCard leaves its edge pen set, and without this the circles would be outlined with
    // it.
    painter->setPen(Qt::NoPen);
    painter->setBrush(tileTint(mark));
    painter->drawEllipse(badge);
    if (open) {
        painter->setBrush(accent);
        painter->drawEllipse(badge.center(), 7, 7);
    } else {
        AppIcons::named(QStringLiteral("person_outline"))
                .paint(*painter, badge.adjusted(9, 9, -9, -9), AppTheme::signalText(grey));
    }

    const int rightWidth = 120;
    const int left = badge.right() + 14;
    const int firstLine = tile.top() + 26;
    const QFont bold = tileFont(option.font, 15, true);
    painter->setFont(bold);
    painter->setPen(AppTheme::textPrimary2());
    // An empty name or e-mail is passed over just like an absent one, so the tile has a title in
    // any case.
    const QString name = session.fullName && !session.fullName->isEmpty() ? *session.fullName
            : session.email && !session.email->isEmpty()                  ? *session.email
                                                                          : QStringLiteral("?");
    // Keeps 200 pixels free for the chips after the name, but gives the name at least 80. With the
    // tile's right edge at 599 the room is 599 - 120 - 65 - 200 = 214; at 399 it would be 14, so
    // 80 is used.
    const int nameRoom = tile.right() - rightWidth - left - 200;
    const QString shownName =
            painter->fontMetrics().elidedText(name, Qt::ElideRight, std::max(nameRoom, 80));
    painter->drawText(QPoint(left, firstLine), shownName);
    // Measures the shortened name, so the chips follow what is really drawn.
    int x = left + painter->fontMetrics().horizontalAdvance(shownName) + 10;
    const QFont chipFont = tileFont(option.font, 11, true);
    // The position moves on only if there is a role, by its chip and a gap of 6; without one, the
    // active chip takes its place directly after the name.
    if (session.role)
        x += paintChip(painter, QPoint(x, firstLine - 14), *session.role,
                       tileTint(AppTheme::primary()), AppTheme::signalText(AppTheme::primary()),
                       chipFont)
                + 6;
    if (open)
        paintChip(painter, QPoint(x, firstLine - 14), t(tr::modAuditSessionActive),
                  tileTint(accent), AppTheme::signalText(accent), chipFont);

    painter->setFont(tileFont(option.font, 13, false));
    painter->setPen(AppTheme::textSecondary());
    // A session that names no app type is shown as POS.
    const QString second = session.appType.value_or(QStringLiteral("POS")) + QStringLiteral(" · ")
            + session.email.value_or(QString());
    const int width = tile.right() - rightWidth - left - 12;
    painter->drawText(QRect(left, firstLine + 6, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(second, Qt::ElideRight, width));

    const QRect right(tile.right() - rightWidth - 12, tile.top() + 10, rightWidth, 22);
    painter->setFont(tileFont(option.font, 13, true));
    painter->setPen(AppTheme::textPrimary2());
    painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter,
                      session.loginAt.toString(QStringLiteral("dd.MM HH:mm")));
    painter->setFont(tileFont(option.font, 12, open));
    painter->setPen(open ? AppTheme::signalText(accent) : AppTheme::textSecondary());
    painter->drawText(right.translated(0, 22), Qt::AlignRight | Qt::AlignVCenter,
                      session.durationLabel());
    painter->restore();
}

QSize AnomalyTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The list gives each row its whole width.
    return QSize(1, kHeight);
}

// There is no time column here, so the reason and the date below it may use the tile's width up to
// the margin.
void AnomalyTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const Anomaly &anomaly = rowOf<Anomaly>(index);
    const QColor colour = auditSeverityColour(anomaly.severity);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile =
            paintTileCard(painter, option.rect, 8, tileTint(colour, 0.08), tileTint(colour, 0.5));
    const QRect icon(tile.left() + 14, tile.center().y() - 14, 28, 28);
    AppIcons::named(QStringLiteral("warning")).paint(*painter, icon, AppTheme::signalText(colour));

    const int left = icon.right() + 14;
    const int width = tile.right() - left - 14;
    const int firstLine = tile.top() + 24;
    // The chip is painted first because its width, which depends on the severity's text, decides
    // where the e-mail starts.
    const int chipWidth =
            paintChip(painter, QPoint(left, firstLine - 14), upperAscii(anomaly.severity), colour,
                      inkOn(colour), tileFont(option.font, 11, true));
    painter->setFont(tileFont(option.font, 15, true));
    painter->setPen(AppTheme::textPrimary2());
    const int emailLeft = left + chipWidth + 10;
    // The box and the shortening use the same width, so a long e-mail ends in an ellipsis before
    // the tile's edge.
    painter->drawText(
            QRect(emailLeft, firstLine - 16, tile.right() - emailLeft - 14, 22),
            Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(anomaly.userEmail.value_or(QStringLiteral("?")),
                                              Qt::ElideRight, tile.right() - emailLeft - 14));
    // Just the font changes; the reason keeps the primary text colour set for the e-mail.
    painter->setFont(tileFont(option.font, 13, false));
    painter->drawText(QRect(left, firstLine + 6, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(anomaly.reason, Qt::ElideRight, width));
    painter->setFont(tileFont(option.font, 12, false));
    painter->setPen(AppTheme::textSecondary());
    painter->drawText(QRect(left, firstLine + 30, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      anomaly.detectedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    painter->restore();
}

} // namespace velmora::pos
