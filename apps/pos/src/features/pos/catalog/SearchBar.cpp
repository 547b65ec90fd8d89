/*
 * Builds a one-line summary of the current search from the query and the filtered products. Either
 * of them changing, or the language, runs refresh(), which hides the strip or writes the line
 * anew. The clear button only empties the shared query; the strip then hides through that same
 * signal.
 */
#include "SearchBar.h"

#include "core/catalog/FilteredProducts.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/common.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

SearchBar::SearchBar(SellingScreenData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("catalogSearchBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setPixmap(AppIcons::named(QStringLiteral("search"))
                              .pixmap(18, AppTheme::controlText(), devicePixelRatioF()));
    row->addWidget(m_icon);
    m_line = new DataLabel(this);
    m_line->setObjectName(QStringLiteral("catalogSearchLine"));
    setTextStyle(m_line, 14, QFont::Medium);
    row->addWidget(m_line, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("catalogSearchBarClear"));
    m_clear->setProperty("bare", true);
    m_clear->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::textMuted()));
    m_clear->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_data.searchQuery().set(QString()); });
    row->addWidget(m_clear);

    connect(&m_data.searchQuery(), &Observable::changed, this, &SearchBar::refresh);
    connect(&m_data.filteredProducts(), &Observable::changed, this, &SearchBar::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, &SearchBar::refresh);
    refresh();
}

QString SearchBar::line() const
{
    // While the strip is hidden this is still the text of the last search, as refresh() returns
    // before touching it.
    return m_line->text();
}

void SearchBar::refresh()
{
    const QString query = m_data.searchQuery().state();
    setVisible(!query.isEmpty());
    m_clear->setToolTip(t(tr::commonClear));
    if (query.isEmpty())
        return;
    const FilteredProductsState &listed = m_data.filteredProducts().state();
    // Without data, as before a first load, the count reads 0.
    const qsizetype count = listed.hasData() ? listed.value.size() : 0;
    // For the query tea with 3 products the line is "tea" in quotes, the translated prefix, a
    // colon, 3 and the translated word for results.
    m_line->setText(QStringLiteral("\"") + query + QStringLiteral("\" ")
                    + t(tr::catalogSearchPrefix) + QStringLiteral(": ") + QString::number(count)
                    + QLatin1Char(' ') + t(tr::catalogSearchResults));
}

void SearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = AppTheme::control();
    tint.setAlphaF(0.06f);
    // The opaque surface goes first, since the tint at 6 % opacity would otherwise let what lies
    // behind show through.
    painter.fillRect(rect(), AppTheme::surface());
    painter.fillRect(rect(), tint);
    // Drawn last, over both fills, as a 1 px border along the bottom edge.
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::borderColor());
}

} // namespace velmora::pos
