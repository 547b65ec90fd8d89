#include "LowStockScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"
#include "StockMovementDialog.h"

#include "core/i18n/TranslationsProvider.h"
#include "core/inventory/StockListModel.h"
#include "core/theme/AppIcons.h"
#include "i18n/TextKeys.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/DataLabel.h"
#include "ui/theme/WidgetLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace InventoryWidgets;

QStringList LowStockScreen::rowTexts(const StockItem &item)
{
    const bool empty = item.stockQuantity <= StockQuantity();
    const StockQuantity shortfall = item.reorderPoint - item.stockQuantity;
    return {item.name, empty ? t(tr::stockBadgeOut) : t(tr::stockBadgeLow),
            t(tr::stockCurrentAndMinimum)
                    .arg(item.formatStock(), item.reorderPoint.display(), item.unitText()),
            shortfall > StockQuantity()
                    ? t(tr::stockBuyShortfall).arg(shortfall.display(), item.unitText())
                    : QString()};
}

LowStockScreen::LowStockScreen(InventorySources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("lowStockScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 10, 16, 10);
    QToolButton *back = makeBareIconButton(QStringLiteral("lowStockBack"),
                                           AppIcons::named(QStringLiteral("arrow_back")),
                                           AppTheme::textPrimary2(), 24, bar);
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_sources.back)
            m_sources.back();
    });
    line->addWidget(back);
    DataLabel *title = caption(t(tr::stockLowTitle), InventoryStyle::kTitlePx,
                               AppTheme::textPrimary2(), bar, true);
    line->addWidget(title, 1);
    QToolButton *refresh = makeBareIconButton(QStringLiteral("lowStockRefresh"),
                                              AppIcons::named(QStringLiteral("refresh")),
                                              AppTheme::textPrimary2(), 24, bar);
    refresh->setToolTip(t(tr::opsRefresh));
    connect(refresh, &QToolButton::clicked, this, [this] { m_low->reload(); });
    line->addWidget(refresh);
    column->addWidget(bar);

    auto *body = new QWidget(this);
    m_pages = new QStackedLayout(body);
    m_loading = new QWidget(body);
    auto *spinner = new QProgressBar(m_loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(200);
    (new QVBoxLayout(m_loading))->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);
    m_error = caption(QString(), 14, AppTheme::textPrimary2(), body);
    m_error->setObjectName(QStringLiteral("lowStockError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_error);
    m_allNormal = new QWidget(body);
    m_allNormal->setObjectName(QStringLiteral("lowStockAllNormal"));
    auto *normal = new QVBoxLayout(m_allNormal);
    normal->addStretch();
    auto *check = new QLabel(m_allNormal);
    QColor tint = AppTheme::accent();
    tint.setAlphaF(0.6);
    check->setPixmap(
            AppIcons::named(QStringLiteral("check_circle")).pixmap(72, tint, devicePixelRatioF()));
    normal->addWidget(check, 0, Qt::AlignHCenter);
    DataLabel *normalTitle =
            caption(t(tr::stockAllNormal), 18, AppTheme::textPrimary2(), m_allNormal, true);
    normalTitle->setAlignment(Qt::AlignHCenter);
    normal->addWidget(normalTitle);
    DataLabel *normalText =
            caption(t(tr::stockNoneBelowMinimum), 13, AppTheme::textSecondary(), m_allNormal);
    normalText->setAlignment(Qt::AlignHCenter);
    normal->addWidget(normalText);
    normal->addStretch();
    m_pages->addWidget(m_allNormal);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("lowStockList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { openRow(m_list->row(item)); });
    m_pages->addWidget(m_list);
    column->addWidget(body, 1);

    m_low = m_sources.lowStock();
    connect(m_low.get(), &InventoryListHolderBase::changed, this, &LowStockScreen::showState);
    showState();
}

void LowStockScreen::showState()
{
    const Loadable<QList<StockItem>> &state = m_low->state();
    if (state.hasError()) {
        m_rows.clear();
        m_error->setText(t(tr::stockErrorText).arg(state.error));
        m_pages->setCurrentWidget(m_error);
        return;
    }
    if (!state.hasValue) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    m_rows = StockGrouping::lowStockOrder(state.value);
    if (m_rows.isEmpty()) {
        m_pages->setCurrentWidget(m_allNormal);
        return;
    }
    m_list->clear();
    for (const StockItem &item : m_rows) {
        const QStringList texts = rowTexts(item);
        const bool empty = item.stockQuantity <= StockQuantity();
        const QColor colour = empty ? InventoryStyle::outColour() : InventoryStyle::lowColour();
        auto *entry = new QListWidgetItem(m_list);
        entry->setSizeHint(QSize(0, texts.at(3).isEmpty() ? 64 : 84));
        // Names are shown as plain text: each line is its own label.
        entry->setText(QString());
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        auto *bar = new RoundedPanel(colour, QColor(), 2, row);
        bar->setFixedSize(4, 48);
        line->addWidget(bar);
        auto *texts3 = new QVBoxLayout;
        texts3->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->addWidget(caption(texts.at(0), 15, AppTheme::textPrimary2(), row, true));
        DataLabel *badge = caption(texts.at(1), 11, colour, row, true);
        first->addWidget(badge);
        first->addStretch();
        texts3->addLayout(first);
        texts3->addWidget(caption(texts.at(2), 12, AppTheme::textSecondary(), row));
        if (!texts.at(3).isEmpty())
            texts3->addWidget(caption(texts.at(3), 12, colour, row, true));
        line->addLayout(texts3, 1);
        auto *add = new QLabel(row);
        add->setPixmap(AppIcons::named(QStringLiteral("add_circle"))
                               .pixmap(32, AppTheme::primary(), devicePixelRatioF()));
        line->addWidget(add);
        for (QWidget *child : row->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_list->setItemWidget(entry, row);
    }
    m_pages->setCurrentWidget(m_list);
}

void LowStockScreen::openRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    StockMovementDialog::show(this, m_sources, m_rows.at(row), [this] {
        m_low->reload();
        if (m_sources.invalidateStockList)
            m_sources.invalidateStockList();
        if (m_sources.refreshWarnings)
            m_sources.refreshWarnings();
    });
}
