/*
 * Supplies the stop list's filter drop-down, product row and category tiles. Each is filled by its
 * owner through present() or setProduct() and reports what the user does through signals; none of
 * them talks to a service. Filling them from code does not raise those signals, so an owner can
 * answer a signal by presenting again without a loop. The row also holds typed text back behind a
 * timer, which the owner can flush or inspect before it removes the row.
 */
#include "ui/stoplist/StopListParts.h"

#include "theme/AppIcons.h"
#include "uikit/Buttons.h"
#include "ui/stoplist/StopListTexts.h"
#include "ui/theme/KdsTheme.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QToolButton>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::kds {

namespace {

constexpr int kLimitFieldWidth = 90;
constexpr int kTileSpacing = 12;
// Width over height of a category tile.
constexpr double kTileAspect = 2.2;

QString comboStyle()
{
    return QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 10px; padding: 0 14px; }"
                          "QComboBox QAbstractItemView { background: %1; color: %2;"
                          " selection-background-color: %3; }")
            .arg(AppTheme::inputFill().name(), AppTheme::text().name(), AppTheme::line().name());
}

} // namespace

DropdownChip::DropdownChip(const QString &objectName, const QString &hint, QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(objectName);
    setToolTip(hint);
    setPlaceholderText(hint);
    setMinimumHeight(AppTheme::kMinTouchSize);
    setMinimumWidth(160);
    setStyleSheet(comboStyle());
    // Gives the chip its "all" entry before any choices have been loaded, so selected() has a
    // valid entry to read from the start.
    present({}, std::nullopt);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_updating || index < 0)
            return;
        emit chosen(selected());
    });
}

void DropdownChip::present(const QList<QPair<QString, QString>> &choices,
                           const std::optional<QString> &selected)
{
    m_updating = true;
    clear();
    // The "all" entry carries a null QVariant, which is how selected() tells it from a real id.
    addItem(t(tr::kdsStopAll), QVariant());
    for (const auto &[id, name] : choices)
        addItem(name, id);
    // An id missing from the choices gives -1 and falls back to entry 0. With choices "a" and "b"
    // and "c" selected, the chip shows "all" and selected() gives none, although the caller may
    // still hold "c".
    const int index = selected ? findData(*selected) : 0;
    setCurrentIndex(index < 0 ? 0 : index);
    m_updating = false;
}

std::optional<QString> DropdownChip::selected() const
{
    const QVariant id = currentData();
    return id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
}

ProductRow::ProductRow(stoplist::StopProduct product, OneShotTimerFactory makeTimer,
                       QWidget *parent)
    : QWidget(parent)
    , m_product(std::move(product))
    , m_timer(makeTimer ? makeTimer() : std::make_unique<QtOneShotTimer>())
    , m_name(new QLabel(this))
    , m_kitchen(new QLabel(this))
    , m_limit(new QLineEdit(this))
    , m_clear(makeBareIconButton(QStringLiteral("clearLimit"),
                                 AppIcons::named(QStringLiteral("delete_outline")),
                                 AppTheme::danger(), 22, this))
{
    setObjectName(QStringLiteral("productRow"));
    m_name->setObjectName(QStringLiteral("productName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    // Room for two lines of the name plus 4 pixels; a longer name is cut off so that it cannot
    // stretch the row.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 4);
    m_kitchen->setObjectName(QStringLiteral("productKitchen"));
    m_kitchen->setTextFormat(Qt::PlainText);
    m_limit->setObjectName(QStringLiteral("limitField"));
    m_limit->setFixedWidth(kLimitFieldWidth);
    m_limit->setAlignment(Qt::AlignCenter);
    m_limit->setPlaceholderText(stoptexts::kNone);
    m_limit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_clear->setToolTip(t(tr::kdsStopClearLimit));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->addWidget(m_name, 3);
    row->addWidget(m_kitchen, 2);
    row->addWidget(m_limit);
    row->addWidget(m_clear);

    // textEdited is raised by typing and not by setText(), so a limit written by setProduct() is
    // not reported back as an edit. The text is read when the pause ends, not when the key is
    // pressed, so typing "1", "2" quickly hands on "12" once.
    connect(m_limit, &QLineEdit::textEdited, this, [this] {
        m_timer->start(kEditPause, [this] { emit edited(m_product.id, m_limit->text()); });
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Without the cancel, a number typed just before the press would be handed on after the
        // clearing and set the limit again.
        m_timer->cancel();
        emit clearPressed(m_product.id);
    });
    m_limit->setText(stoplist::limitText(m_product.stopLimit));
    restyle();
}

void ProductRow::setProduct(stoplist::StopProduct product)
{
    m_product = std::move(product);
    const QString text = stoplist::limitText(m_product.stopLimit);
    // Rewriting an equal text would still move the cursor to the end while the user may be typing
    // in the field.
    if (m_limit->text() != text)
        m_limit->setText(text);
    restyle();
}

// The timer is cancelled before the signal goes out, so the same edit cannot be handed on a second
// time when the pause ends. With a direct connection the receiver has finished by the time this
// returns, so product() may already hold the new limit.
bool ProductRow::flush()
{
    if (!m_timer->isPending())
        return false;
    m_timer->cancel();
    emit edited(m_product.id, m_limit->text());
    return true;
}

std::optional<QString> ProductRow::pendingEdit() const
{
    return m_timer->isPending() ? std::optional<QString>(m_limit->text()) : std::nullopt;
}

bool ProductRow::showsStopped() const
{
    // An empty optional does not equal 0, so a product without a limit is not stopped: 0 gives
    // true, while 5 and no limit give false.
    return m_product.stopLimit == 0;
}

void ProductRow::restyle()
{
    const bool stopped = showsStopped();
    const QColor ink = stopped ? AppTheme::danger() : AppTheme::text();
    m_name->setText(m_product.name);
    m_name->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(ink.name()));
    m_kitchen->setText(
            m_product.kitchenName.value_or(m_product.categoryName.value_or(stoptexts::kNone)));
    m_kitchen->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::label().name()));
    // The empty style sheet removes the red border once the limit is no longer 0.
    m_limit->setStyleSheet(
            stopped ? QStringLiteral("QLineEdit { color: %1; border: 2px solid %1; }")
                              .arg(AppTheme::danger().name())
                    : QString());
}

RightCategoriesPanel::RightCategoriesPanel(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout)
{
    setObjectName(QStringLiteral("categoriesPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto *icons = new QHBoxLayout;
    for (const QString &name : {QStringLiteral("search"), QStringLiteral("tune")}) {
        auto *icon = new QLabel(this);
        icon->setPixmap(AppIcons::named(name).pixmap(24, AppTheme::label(), devicePixelRatioF()));
        icons->addWidget(icon);
    }
    icons->addStretch();
    column->addLayout(icons);
    m_grid->setSpacing(kTileSpacing);
    column->addLayout(m_grid);
    column->addStretch();
}

// Rebuilds all tiles on each call, since the colours depend on the selection. The selection is
// kept as given, even when no category has that id; then no tile is highlighted.
void RightCategoriesPanel::present(const QList<stoplist::Category> &categories,
                                   const std::optional<QString> &selected)
{
    m_selected = selected;
    // A tile may be the one whose press got here: it goes after the press.
    for (QPushButton *tile : std::as_const(m_tiles)) {
        // Deletion waits for the event loop, so the old tile is taken out of the grid and hidden
        // now; otherwise it would share its cell with the new one until then.
        m_grid->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    for (const stoplist::Category &category : categories) {
        auto *tile = new QPushButton(this);
        tile->setObjectName(QStringLiteral("categoryTile"));
        tile->setProperty("categoryId", category.id);
        tile->setFixedHeight(tileHeight());
        auto *name = new QLabel(category.name, tile);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignCenter);
        // The label covers the button's face; letting mouse events pass through it makes a press
        // on the text reach the button.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *inside = new QVBoxLayout(tile);
        inside->addWidget(name);
        const bool picked = selected == category.id;
        tile->setProperty("selected", picked);
        tile->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; border: 2px solid %2;"
                               " border-radius: 10px; } QLabel { color: %3; font-weight: 600; }")
                        .arg((picked ? AppTheme::accent() : AppTheme::surface()).name(),
                             (picked ? AppTheme::accent().lighter(140) : AppTheme::line()).name(),
                             (picked ? AppTheme::onGround(AppTheme::accent()) : AppTheme::text())
                                     .name()));
        // The id is copied into the handler because the category list belongs to the caller and
        // may be gone by the time of the click.
        connect(tile, &QPushButton::clicked, this, [this, id = category.id] {
            emit chosen(m_selected == id ? std::nullopt : std::optional<QString>(id));
        });
        // Fills row by row: the fifth tile has index 4 and goes to row 2, column 0.
        const int index = static_cast<int>(m_tiles.size());
        m_grid->addWidget(tile, index / 2, index % 2);
        m_tiles.append(tile);
    }
}

// Takes the column's side margins (16 + 16) and the gap between the two tiles off the width. At a
// width of 400 a tile is (400 - 32 - 12) / 2 = 178 wide and 178 / 2.2 = 80 high, rounded down. A
// narrow or not yet laid out panel is held at the minimum touch size.
int RightCategoriesPanel::tileHeight() const
{
    const int tileWidth = (width() - 32 - kTileSpacing) / 2;
    return std::max(AppTheme::kMinTouchSize, static_cast<int>(tileWidth / kTileAspect));
}

void RightCategoriesPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The heights are fixed numbers worked out from the panel's width, so the layout does not
    // adjust them by itself.
    for (QPushButton *tile : std::as_const(m_tiles))
        tile->setFixedHeight(tileHeight());
}

} // namespace velmora::kds
