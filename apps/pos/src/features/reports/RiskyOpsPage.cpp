/*
 * Lists the risky operations of one fixed span of time, a card for each. The constructor builds a
 * page for each of four states (loading, failed, empty, content) and then calls reload(), which
 * the refresh, retry and pull gestures call again. reload() fetches the rows and show() picks the
 * page from m_loading, m_rows and m_error. The rows stay raw JSON, so the helpers at the top
 * decide what a missing or oddly typed field looks like on a card.
 */
#include "RiskyOpsPage.h"

#include "ReportPageBar.h"
#include "ReportTexts.h"
#include "ReportsStyle.h"

#include "core/reports/ReportRecords.h"
#include "core/reports/ReportsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

// Any JSON value as text: a number or a text both work.
QString riskyText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Fifteen significant digits hide binary rounding and trailing zeros: 0.1 gives "0.1" and 42.0
    // gives "42". From 1e15 upwards the text takes the exponent form.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, a missing value, an object or an array ends here as an empty text.
    return QString();
}

// A missing key reads as undefined and an explicit null as null; both count as absent. An empty
// text counts as present, so a row whose type is "" is not taken for a deletion but falls through
// to the "other" label and colour.
bool riskyPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// A row without a type is treated as a deletion, which gives it the danger colour and lets
// shownAmount() show its total.
QString riskyKind(const QJsonObject &row)
{
    const QJsonValue type = row.value(QLatin1String("type"));
    return riskyPresent(type) ? riskyText(type) : QStringLiteral("ITEM_DELETE");
}

QColor riskyColour(const QString &kind)
{
    if (kind == QLatin1String("ITEM_DELETE"))
        return AppTheme::color(Semantic::danger);
    if (kind == QLatin1String("PRICE_CHANGE"))
        return AppTheme::color(Semantic::warning);
    if (kind == QLatin1String("NAME_CHANGE"))
        return AppTheme::primary();
    return AppTheme::color(Semantic::combo);
}

QLabel *riskyGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    return label;
}

QWidget *riskyRow(const QJsonObject &row, QWidget *parent)
{
    const QString kind = riskyKind(row);
    const QColor colour = riskyColour(kind);
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(),
                                  ReportsStyle::kCardRadius, parent);
    card->setObjectName(QStringLiteral("riskyRow"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto *first = new QHBoxLayout;
    const QColor chipFill = AppTheme::mix(AppTheme::surface(), colour, 0.12);
    auto *chip = new RoundedPanel(chipFill, colour, 6, card);
    auto *chipLine = new QHBoxLayout(chip);
    chipLine->setContentsMargins(8, 2, 8, 2);
    auto *chipText = new DataLabel(RiskyOpsPage::kindLabel(row), chip);
    chipText->setObjectName(QStringLiteral("riskyKind"));
    setTextStyle(chipText, ReportsStyle::kSmallPx, QFont::Bold);
    // The text colour is worked out against chipFill, the tint it is drawn on, and not against the
    // card's surface, so a change to the fill has to reach this call too.
    setTextColor(chipText,
                 AppTheme::withContrast(colour, AppTheme::textPrimary2(), {chipFill}, 4.5));
    chipLine->addWidget(chipText);
    first->addWidget(chip);
    first->addStretch();
    auto *time = new DataLabel(RiskyOpsPage::shownTime(row), card);
    time->setObjectName(QStringLiteral("riskyTime"));
    setTextStyle(time, ReportsStyle::kSmallPx);
    setTextColor(time, AppTheme::signalText(AppTheme::textMuted()));
    first->addWidget(time);
    column->addLayout(first);
    const QJsonValue product = row.value(QLatin1String("productName"));
    auto *name =
            new DataLabel(riskyPresent(product) ? riskyText(product) : QStringLiteral("—"), card);
    name->setObjectName(QStringLiteral("riskyProduct"));
    setTextStyle(name, ReportsStyle::kBodyPx, QFont::Bold);
    column->addWidget(name);
    auto *third = new QHBoxLayout;
    third->addWidget(riskyGlyph(QStringLiteral("person"), AppTheme::textMuted(), 16, card));
    const QJsonValue actor = row.value(QLatin1String("actorName"));
    auto *who = new DataLabel(riskyPresent(actor) ? riskyText(actor) : QStringLiteral("—"), card);
    who->setObjectName(QStringLiteral("riskyActor"));
    setTextStyle(who, ReportsStyle::kSmallPx);
    third->addWidget(who, 1);
    // Without an amount no label is added at all. An amount of 3.5 is shown as "3.50 ₼".
    if (const std::optional<double> amount = RiskyOpsPage::shownAmount(row)) {
        auto *shown = new DataLabel(QString::number(*amount, 'f', 2) + QStringLiteral(" ₼"), card);
        shown->setObjectName(QStringLiteral("riskyAmount"));
        setTextStyle(shown, ReportsStyle::kBodyPx, QFont::Bold);
        setTextColor(shown, AppTheme::signalText(AppTheme::color(Semantic::danger)));
        third->addWidget(shown);
    }
    column->addLayout(third);
    const QJsonValue reason = row.value(QLatin1String("reason"));
    const QString reasonText = riskyPresent(reason) ? riskyText(reason) : QString();
    // Covers an absent reason and an empty one alike, so no blank box is drawn.
    if (!reasonText.isEmpty()) {
        auto *box = new RoundedPanel(
                AppTheme::mix(AppTheme::surface(), AppTheme::textMuted(), 0.08), QColor(), 6, card);
        auto *boxLine = new QHBoxLayout(box);
        boxLine->setContentsMargins(10, 6, 10, 6);
        auto *text = new DataLabel(reasonText, box);
        text->setObjectName(QStringLiteral("riskyReason"));
        text->setWordWrap(true);
        QFont italic = text->font();
        italic.setItalic(true);
        text->setFont(italic);
        boxLine->addWidget(text);
        column->addWidget(box);
    }
    return card;
}

// Returns a page that is only half filled: a stretch and the icon. The caller adds its own texts
// and buttons below and has to finish with a stretch, or the group would not sit in the middle.
QWidget *centredState(const QString &icon, const QColor &colour, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(riskyGlyph(icon, colour, 48, page), 0, Qt::AlignCenter);
    return page;
}

} // namespace

QString RiskyOpsPage::kindLabel(const QJsonObject &row)
{
    const QString kind = riskyKind(row);
    if (kind == QLatin1String("ITEM_DELETE"))
        return ReportTexts::kKindDelete;
    if (kind == QLatin1String("PRICE_CHANGE"))
        return ReportTexts::kKindPrice;
    if (kind == QLatin1String("NAME_CHANGE"))
        return QStringLiteral("Ad");
    return ReportTexts::kKindOther;
}

// Only deletions have an amount to show; for other kinds totalAmount is not even read.
std::optional<double> RiskyOpsPage::shownAmount(const QJsonObject &row)
{
    if (riskyKind(row) != QLatin1String("ITEM_DELETE"))
        return std::nullopt;
    const QJsonValue amount = row.value(QLatin1String("totalAmount"));
    if (amount.isDouble())
        return amount.toDouble();
    if (amount.isString()) {
        bool ok = false;
        const double parsed = amount.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return std::nullopt;
}

// Gives a dash when createdAt yields no date, so the time label is never left blank.
QString RiskyOpsPage::shownTime(const QJsonObject &row)
{
    const std::optional<QDateTime> at = ReportJson::dateTime(row.value(QLatin1String("createdAt")));
    return at ? at->toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QStringLiteral("—");
}

// The span is fixed here for the life of the page, so each refresh asks for the same one. The
// service is held by reference and has to outlive the page. reload() comes last because it calls
// show() at once, which needs m_states, and its answer needs m_pull, m_failedText and m_list.
RiskyOpsPage::RiskyOpsPage(ReportsService &service, QDateTime from, QDateTime to,
                           std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_from(std::move(from))
    , m_to(std::move(to))
{
    setObjectName(QStringLiteral("riskyOpsPage"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar bar =
            makePageTopBar(QStringLiteral("risky"), ReportTexts::kRiskyTitle, std::move(back), this,
                           {.titlePx = ReportsStyle::kTitlePx});
    QToolButton *refresh = addReportBarButton(bar, QStringLiteral("riskyRefresh"),
                                              QStringLiteral("refresh"), QString());
    connect(refresh, &QToolButton::clicked, this, &RiskyOpsPage::reload);
    column->addWidget(bar.bar);

    auto *body = new QWidget(this);
    m_states.emplace(body);
    m_states->setPage(LoadState::loading, makeLoadingPage(QString(), body));

    QWidget *failedPage = centredState(QStringLiteral("cloud_off"), AppTheme::textMuted(), body);
    failedPage->setObjectName(QStringLiteral("riskyFailed"));
    // The cast relies on centredState() giving its page a QVBoxLayout.
    auto *failedColumn = static_cast<QVBoxLayout *>(failedPage->layout());
    m_failedText = new DataLabel(failedPage);
    m_failedText->setObjectName(QStringLiteral("riskyFailedText"));
    m_failedText->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_failedText, 0, Qt::AlignCenter);
    QPushButton *retry = makeButton(ButtonRole::primary, QStringLiteral("riskyRetry"),
                                    ReportTexts::kRetry, failedPage);
    retry->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::onControl()));
    connect(retry, &QPushButton::clicked, this, &RiskyOpsPage::reload);
    failedColumn->addWidget(retry, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    m_states->setPage(LoadState::failed, failedPage);

    QWidget *emptyPage = centredState(QStringLiteral("verified_user"), AppTheme::accent(), body);
    emptyPage->setObjectName(QStringLiteral("riskyEmpty"));
    auto *emptyColumn = static_cast<QVBoxLayout *>(emptyPage->layout());
    auto *emptyText = new DataLabel(ReportTexts::kNoRisky, emptyPage);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignCenter);
    emptyColumn->addStretch();
    m_states->setPage(LoadState::empty, emptyPage);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("riskyList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    m_list = new QVBoxLayout(host);
    m_list->setContentsMargins(ReportsStyle::kPagePadding, 8, ReportsStyle::kPagePadding, 16);
    m_list->setSpacing(8);
    scroll->setWidget(host);
    m_states->setPage(LoadState::content, scroll);
    m_pull = new PullToReload(scroll);
    connect(m_pull, &PullToReload::reloadRequested, this, &RiskyOpsPage::reload);
    column->addWidget(body, 1);
    reload();
}

// Clears m_rows, so that after the load an empty optional means failure and an empty list means
// that there was nothing to report. m_error can keep its old text: show() reads it only after a
// failure, which has just set it anew.
void RiskyOpsPage::reload()
{
    const quint64 serial = ++m_serial;
    m_loading = true;
    m_rows.reset();
    show();
    QCoro::connect(m_service.riskyOperations(m_from, m_to), this,
                   [this, serial](const Result<QList<QJsonObject>> &result) {
                       // An answer to an earlier request is dropped here. If request 2 starts
                       // while 1 is under way, m_serial is 2 and the rows of 1 are ignored.
                       if (serial != m_serial)
                           return;
                       m_loading = false;
                       m_pull->finished();
                       if (result)
                           m_rows = result.value();
                       else
                           m_error = result.failure().message;
                       show();
                   });
}

// Within this class show() means this method and not QWidget::show(): it chooses the state page.
// m_loading is tested first because m_rows is empty during a load as well, and m_rows has to be
// known to hold a list before isEmpty() is asked.
void RiskyOpsPage::show()
{
    if (m_loading) {
        m_states->show(LoadState::loading);
        return;
    }
    if (!m_rows) {
        m_failedText->setText(ReportTexts::kRiskyFailedPrefix + m_error);
        m_states->show(LoadState::failed);
        return;
    }
    if (m_rows->isEmpty()) {
        m_states->show(LoadState::empty);
        return;
    }
    // Old cards are cleared only when there are new ones to show; until then they stay in the
    // hidden list. The layout item is deleted at once, its widget from the event loop, and the
    // closing stretch has no widget to delete.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QWidget *host = m_list->parentWidget();
    for (const QJsonObject &row : *m_rows)
        m_list->addWidget(riskyRow(row, host));
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    m_list->addStretch();
    m_states->show(LoadState::content);
}

} // namespace velmora::pos
