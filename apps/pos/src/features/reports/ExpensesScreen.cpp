/*
 * Shows the expenses of a chosen period as cards with their total, and opens the forms that add an
 * expense or view a receipt photo. A period chip, the refresh button, a pull on the list and a
 * saved expense lead to reload(), which asks the service for the range and keeps the answer in the
 * expense, category and error fields. showState() builds the view from those fields alone: it
 * marks the chip, writes the total and picks the loading, failed, empty or content page. The add
 * button floats over the page outside its layout, so it is placed again on each resize.
 */
#include "ExpensesScreen.h"

#include "ExpenseDialogs.h"
#include "ReportsStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/reports/ExpensesService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/expenses.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/NetworkImage.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/WidgetStyle.h"

#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QCoroCore>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

// A minimum height for the chips, which may still grow taller.
constexpr int kExpensePeriodRowHeight = 40;
constexpr int kExpenseAvatar = 40;
// Size of the photo at scale 1, before any zoom; the minimum size of the view around it is derived
// from the same two numbers.
constexpr int kExpensePhotoWidth = 720;
constexpr int kExpensePhotoHeight = 540;

// The category's colour as a filled circle.
class ExpenseAvatar : public QWidget
{
public:
    ExpenseAvatar(const QColor &colour, QWidget *parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(kExpenseAvatar, kExpenseAvatar);
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse has no outline, so the circle is the category colour right to
        // its edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

// The receipt photo, zoomed with the wheel and moved by dragging.
class ExpensePhotoView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;

protected:
    // Zooms instead of scrolling: the base handler is not called, so the wheel never moves the
    // scroll bars.
    void wheelEvent(QWheelEvent *event) override
    {
        // The factor is exponential, so equal turns up and down cancel out. A usual notch of 120
        // gives 1.0015^120, about 1.2; a purely sideways turn has y = 0, hence a factor of 1 and
        // no change.
        const qreal step = std::pow(1.0015, event->angleDelta().y());
        // m11 is the current horizontal scale and stands for both axes, because scale() is given
        // the same factor twice.
        const qreal next = transform().m11() * step;
        // A step that would leave the range is dropped whole, not clipped: at scale 7 a notch up
        // would give about 8.4, so the scale stays at 7.
        if (next < 0.25 || next > 8.0)
            return;
        // Must be set before scale(), which reads the anchor to keep the point under the pointer
        // in place.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        scale(step, step);
    }
};

// An amount of the list in whole qəpik; none for anything but a number.
qint64 expenseQepikOf(const QJsonValue &amount)
{
    // Rounding is needed because decimal fractions are inexact in a double: 0.29 * 100 comes out
    // just below 29, and cutting it off would give 28. Summing whole numbers afterwards adds no
    // further error.
    return amount.isDouble() ? std::llround(amount.toDouble() * 100.0) : 0;
}

// Writes whole qəpik as a decimal amount with two places: 1205 becomes "12.05".
QString expenseMoney(qint64 qepik)
{
    // The sign is taken apart from the digits because the division would lose it for small
    // amounts: -5 / 100 is 0, yet the text has to be "-0.05".
    const QString sign = qepik < 0 ? QStringLiteral("-") : QString();
    const qint64 whole = std::llabs(qepik);
    return sign + QString::number(whole / 100) + QLatin1Char('.')
            + QString::number(whole % 100).rightJustified(2, QLatin1Char('0'));
}

// A wrapping label for the failed and empty pages; the caller sets its text and colour.
DataLabel *expenseCentredText(const QString &name, QWidget *parent)
{
    auto *label = new DataLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    setTextStyle(label, ReportsStyle::kBodyPx);
    return label;
}

} // namespace

// Builds every part before the first reload(), since showState() uses the chips, the total, the
// pages, the error label and the card layout, and the answer of a load uses m_pull.
PosExpensesScreen::PosExpensesScreen(ExpensesSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("expensesScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    column->addWidget(buildPeriodRow());
    column->addWidget(hairline(this));

    auto *body = new QWidget(this);
    m_states.emplace(body);
    m_states->setPage(LoadState::loading, makeLoadingPage(QStringLiteral("expensesLoading"), body));

    auto *failedPage = new QWidget(body);
    m_failedText = expenseCentredText(QStringLiteral("expensesError"), failedPage);
    setTextColor(m_failedText, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    (new QVBoxLayout(failedPage))->addWidget(m_failedText, 0, Qt::AlignCenter);
    m_states->setPage(LoadState::failed, failedPage);

    auto *emptyPage = new QWidget(body);
    DataLabel *empty = expenseCentredText(QStringLiteral("expensesEmpty"), emptyPage);
    empty->setText(t(tr::expensesEmpty));
    setTextColor(empty, AppTheme::textSecondary());
    (new QVBoxLayout(emptyPage))->addWidget(empty, 0, Qt::AlignCenter);
    m_states->setPage(LoadState::empty, emptyPage);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("expensesList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget(scroll);
    m_cards = new QVBoxLayout(cards);
    // Room under the last card for the floating button.
    m_cards->setContentsMargins(ReportsStyle::kPagePadding, 8, ReportsStyle::kPagePadding, 88);
    m_cards->setSpacing(8);
    // This stretch stays the last item of the layout for good and keeps a short list at the top;
    // showState() relies on it when it clears and refills the cards.
    m_cards->addStretch();
    scroll->setWidget(cards);
    m_states->setPage(LoadState::content, scroll);
    m_pull = new PullToReload(scroll);
    connect(m_pull, &PullToReload::reloadRequested, this, &PosExpensesScreen::reload);
    column->addWidget(body, 1);

    // Given a parent but not added to the column, so it can lie over the list; placeAddButton()
    // sets its geometry.
    m_add = makeButton(ButtonRole::primary, QStringLiteral("expensesAdd"),
                       t(tr::expensesNewExpense), this);
    m_add->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::onControl()));
    m_add->setMinimumHeight(AppTheme::kMinTouchSize + 8);
    connect(m_add, &QPushButton::clicked, this, &PosExpensesScreen::addExpense);
    followSignedInMember();

    reload();
}

// Title bar with the way back and a refresh button that runs the same reload as pulling the list.
QWidget *PosExpensesScreen::buildAppBar()
{
    const PageTopBar top =
            makePageTopBar(QStringLiteral("expenses"), t(tr::expensesTitle), m_sources.back, this,
                           {.titlePx = ReportsStyle::kTitlePx});
    QToolButton *refresh = makeBareIconButton(QStringLiteral("expensesRefresh"),
                                              AppIcons::named(QStringLiteral("refresh")),
                                              AppTheme::textPrimary2(), 24, top.bar);
    connect(refresh, &QToolButton::clicked, this, &PosExpensesScreen::reload);
    top.line->addWidget(refresh);
    return top.bar;
}

// Fills m_chips and m_total, which showState() updates later; one table gives each chip its object
// name, its label key and its period.
QWidget *PosExpensesScreen::buildPeriodRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("expensesPeriods"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 4, 16, 8);
    line->setSpacing(8);
    const struct
    {
        const char *name;
        const char *key;
        const char *period;
    } periods[] = {{"expensesToday", tr::expensesPeriodToday, "today"},
                   {"expensesWeek", tr::expensesPeriodWeek, "week"},
                   {"expensesMonth", tr::expensesPeriodMonth, "month"}};
    for (const auto &period : periods) {
        QPushButton *chip = makeChip(QString::fromLatin1(period.name), t(period.key), row);
        // showState() compares this property with m_period to find the chosen chip, so it must
        // hold the same text that setPeriod() receives.
        chip->setProperty("period", QString::fromLatin1(period.period));
        chip->setMinimumHeight(kExpensePeriodRowHeight);
        connect(chip, &QPushButton::clicked, this,
                [this, p = QString::fromLatin1(period.period)] { setPeriod(p); });
        m_chips.append(chip);
        line->addWidget(chip);
    }
    line->addStretch();
    m_total = new DataLabel(row);
    m_total->setObjectName(QStringLiteral("expensesTotal"));
    setTextStyle(m_total, ReportsStyle::kSectionTitlePx, QFont::Bold);
    line->addWidget(m_total);
    return row;
}

// Loads even when the period is already the chosen one, so pressing the same chip again refreshes
// the list.
void PosExpensesScreen::setPeriod(const QString &period)
{
    m_period = period;
    reload();
}

void PosExpensesScreen::reload()
{
    // Numbers this load so that its answer can be told from those of other loads. If Today is load
    // 4 and Week is load 5, answer 4 returns at the check below with m_loading untouched, and the
    // loading page stays until answer 5.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    m_error.reset();
    showState();
    // The range is worked out anew on each load from the current time, so a screen left open past
    // midnight asks for the new day on its next reload.
    const ExpenseRange range = expenseRange(m_period, m_sources.now());
    // With this as the context object, the callback is not run once the screen is destroyed.
    QCoro::connect(m_sources.service.load(range.from, range.to), this,
                   [this, serial](const Result<ExpensesLoad> &result) {
                       // An older period's answer arriving late is not shown.
                       if (serial != m_loadSerial)
                           return;
                       m_loading = false;
                       m_pull->finished();
                       if (result) {
                           m_expenses = result.value().expenses;
                           m_categories = result.value().categories;
                       } else {
                           // The expenses go, so the total does not show a sum next to an error;
                           // the categories of the last good load stay, so an expense can still be
                           // added.
                           m_expenses.clear();
                           m_error = result.failure().message;
                       }
                       showState();
                   });
}

// Sums the loaded list in whole qəpik; an expense whose amount is not a number adds nothing.
QString PosExpensesScreen::totalText() const
{
    qint64 total = 0;
    for (const QJsonObject &expense : m_expenses)
        total += expenseQepikOf(expense.value(QLatin1String("amount")));
    // A full list may leave older expenses of the period out.
    const QString label = m_expenses.size() >= ExpensesService::kListLimit
            ? t(tr::expensesTotalFirst100)
            : t(tr::expensesTotal);
    return label + QStringLiteral(": ") + expenseMoney(total) + QStringLiteral(" ₼");
}

// The date in the till's local time, or an empty text when it is missing, not a string or not a
// valid ISO date.
QString PosExpensesScreen::dateText(const QJsonObject &expense)
{
    const QJsonValue value = expense.value(QLatin1String("expenseDate"));
    if (!value.isString())
        return {};
    const QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd.MM.yy HH:mm")) : QString();
}

// An unknown code is shown as it came, so a new payment method still appears on the card; a value
// that is not a string gives an empty text.
QString PosExpensesScreen::methodText(const QJsonValue &code)
{
    const QString text = code.toString();
    if (text == QLatin1String("CASH"))
        return t(tr::expensesMethodCash);
    if (text == QLatin1String("CARD"))
        return t(tr::expensesMethodCard);
    if (text == QLatin1String("BANK_TRANSFER"))
        return t(tr::expensesMethodBankTransfer);
    if (text == QLatin1String("OTHER"))
        return t(tr::expensesMethodOther);
    return text;
}

// Takes only "#" with six hex digits. QColor would also read names and other lengths, but here
// "red", "#FFF" or a missing colour falls back to the primary colour.
QColor PosExpensesScreen::categoryColour(const QJsonValue &colour)
{
    const QString text = colour.toString();
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return AppTheme::primary();
    return QColor::fromString(text);
}

// The order of the checks decides the page: loading wins over an error, and an error over an empty
// list, which a failed load also leaves behind. The chips and the total are updated first,
// whichever page follows.
void PosExpensesScreen::showState()
{
    for (QPushButton *chip : m_chips)
        setChipChosen(chip, chip->property("period").toString() == m_period);
    m_total->setText(totalText());
    if (m_loading) {
        m_states->show(LoadState::loading);
        return;
    }
    if (m_error) {
        m_failedText->setText(*m_error);
        m_states->show(LoadState::failed);
        return;
    }
    if (m_expenses.isEmpty()) {
        m_states->show(LoadState::empty);
        return;
    }
    // Removes the old cards up to the closing stretch, hence the 1. The empty and failed pages
    // return before this, so cards hidden behind them are cleared only when content is next shown.
    while (m_cards->count() > 1) {
        QLayoutItem *item = m_cards->takeAt(0);
        // takeAt() hands over the layout item but not its widget, so both are disposed of: the
        // card once control is back in the event loop, the item at once.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QWidget *host = m_cards->parentWidget();
    // Inserting at i keeps the order of the list and pushes the stretch behind the last card.
    for (qsizetype i = 0; i < m_expenses.size(); ++i)
        m_cards->insertWidget(static_cast<int>(i), expenseCard(m_expenses.at(i), host));
    m_states->show(LoadState::content);
}

// Builds one card from raw JSON and copes with absent fields: without a category object it shows a
// dash and the default colour, and the note and the photo button appear only when there is
// something to show.
QWidget *PosExpensesScreen::expenseCard(const QJsonObject &expense, QWidget *parent)
{
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(),
                                  ReportsStyle::kCardRadius, parent);
    card->setObjectName(QStringLiteral("expenseCard"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 8, 10);
    line->setSpacing(12);
    const QJsonValue category = expense.value(QLatin1String("category"));
    auto *avatar = new ExpenseAvatar(
            categoryColour(category.toObject().value(QLatin1String("color"))), card);
    avatar->setObjectName(QStringLiteral("expenseAvatar"));
    line->addWidget(avatar, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QJsonValue amount = expense.value(QLatin1String("amount"));
    const QString name = category.isObject()
            ? category.toObject().value(QLatin1String("name")).toString()
            : QStringLiteral("—");
    auto *title =
            new DataLabel(name + QStringLiteral(" · ")
                                  + (amount.isDouble() ? QString::number(amount.toDouble(), 'f', 2)
                                                       : QStringLiteral("0"))
                                  + QStringLiteral(" ₼"),
                          card);
    title->setObjectName(QStringLiteral("expenseTitle"));
    setTextStyle(title, ReportsStyle::kBodyPx, QFont::Bold);
    texts->addWidget(title);

    QString facts = dateText(expense) + QStringLiteral(" · ")
            + methodText(expense.value(QLatin1String("paymentMethod")));
    if (expense.value(QLatin1String("affectsCash")).toBool())
        facts += QStringLiteral(" · ") + t(tr::expensesFromTill);
    const QJsonValue by = expense.value(QLatin1String("createdByName"));
    if (by.isString())
        facts += QStringLiteral(" · 👤 ") + by.toString();
    auto *factsLabel = new DataLabel(facts, card);
    factsLabel->setObjectName(QStringLiteral("expenseFacts"));
    factsLabel->setWordWrap(true);
    setTextStyle(factsLabel, ReportsStyle::kSmallPx);
    setTextColor(factsLabel, AppTheme::textSecondary());
    texts->addWidget(factsLabel);

    const QString note = expense.value(QLatin1String("note")).toString();
    if (!note.isEmpty()) {
        auto *noteLabel = new DataLabel(QStringLiteral("✎ ") + note, card);
        noteLabel->setObjectName(QStringLiteral("expenseNote"));
        noteLabel->setWordWrap(true);
        setTextStyle(noteLabel, ReportsStyle::kSmallPx);
        QFont italic = noteLabel->font();
        italic.setItalic(true);
        noteLabel->setFont(italic);
        setTextColor(noteLabel, AppTheme::textSecondary());
        texts->addWidget(noteLabel);
    }
    line->addLayout(texts, 1);

    const QJsonValue photo = expense.value(QLatin1String("invoiceImageUrl"));
    if (photo.isString() && !photo.toString().isEmpty()) {
        QToolButton *open = makeBareIconButton(QStringLiteral("expensePhoto"),
                                               AppIcons::named(QStringLiteral("image")),
                                               AppTheme::textPrimary2(), 24, card);
        // The address is copied into the handler, so the button does not depend on m_expenses,
        // which the next load replaces.
        connect(open, &QToolButton::clicked, this,
                [this, url = photo.toString()] { openPhoto(url); });
        line->addWidget(open, 0, Qt::AlignVCenter);
    }
    return card;
}

void PosExpensesScreen::openPhoto(const QString &url)
{
    openAppDialog(
            [url, &pictures = m_sources.pictures](AppDialog &) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("expensePhotoDialog"));
                auto *column = new QVBoxLayout(content);
                column->setContentsMargins(8, 8, 8, 8);
                auto *scene = new QGraphicsScene(content);
                // Created without a parent because a scene only embeds a top-level widget; its
                // proxy in the scene then owns it, and the scene belongs to the dialog content.
                auto *picture = new NetworkImage(pictures);
                picture->setObjectName(QStringLiteral("expensePhotoImage"));
                picture->setFixedSize(kExpensePhotoWidth, kExpensePhotoHeight);
                picture->setPlaceholder([](QPainter &painter, const QRect &area) {
                    painter.fillRect(area, AppTheme::inputBg());
                    const QPixmap glyph = AppIcons::named(QStringLiteral("broken_image"))
                                                  .pixmap(64, AppTheme::textMuted(), 1.0);
                    // The glyph is drawn at 64 pixels, so stepping back 32 each way from the
                    // centre puts it in the middle.
                    painter.drawPixmap(area.center() - QPoint(32, 32), glyph);
                });
                picture->setUrl(url);
                scene->addWidget(picture);
                auto *view = new ExpensePhotoView(scene, content);
                view->setObjectName(QStringLiteral("expensePhotoView"));
                view->setDragMode(QGraphicsView::ScrollHandDrag);
                view->setFrameShape(QFrame::NoFrame);
                // The few extra pixels let the whole photo fit at scale 1.
                view->setMinimumSize(kExpensePhotoWidth + 4, kExpensePhotoHeight + 4);
                column->addWidget(view);
                return content;
            },
            this);
}

// An expense needs a category, so with none known the category form comes first and the expense
// form follows only if one was made; cancelling ends the whole step.
void PosExpensesScreen::addExpense()
{
    if (!m_categories.isEmpty()) {
        openEditor();
        return;
    }
    CategoryCreatorDialog::show(this, m_sources, [this](std::optional<QJsonObject> category) {
        if (!category)
            return;
        // Added before openEditor(), which hands the list on, so the expense form already offers
        // the new category. The next successful load replaces this list with the service's own.
        m_categories.append(*category);
        openEditor();
    });
}

// The form gets its own copy of the categories, so one made inside it is reported back and added
// here for the next time it opens. The list is loaded again only after a save.
void PosExpensesScreen::openEditor()
{
    ExpenseEditorDialog::show(
            this, m_sources, m_categories,
            // The form may outlive this page (a sign-out replaces it under the dialog).
            [self = QPointer<PosExpensesScreen>(this)](QJsonObject category) {
                if (self)
                    self->m_categories.append(std::move(category));
            },
            [this](bool saved) {
                if (saved)
                    reload();
            });
}

void PosExpensesScreen::followSignedInMember()
{
    // An unset isManager counts as not a manager, and testing it first avoids calling an empty
    // function.
    m_add->setVisible(m_sources.isManager && m_sources.isManager());
    placeAddButton();
}

// Puts the button 24 pixels from the right and bottom edges and at least 160 wide. On a page 1024
// wide, a button whose hint is 140 gets width 160 and x = 1024 - 160 - 24 = 840.
void PosExpensesScreen::placeAddButton()
{
    m_add->adjustSize();
    const QSize size = m_add->sizeHint().expandedTo(QSize(160, AppTheme::kMinTouchSize + 8));
    m_add->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(),
                       size.height());
    // Keeps it above the list, a sibling widget that covers the same area.
    m_add->raise();
}

void PosExpensesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

} // namespace velmora::pos
