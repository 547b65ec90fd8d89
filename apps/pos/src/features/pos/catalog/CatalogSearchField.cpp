/*
 * Connects a line edit to the selling screen's shared search state. Typed text is written to
 * searchQuery, and changes of that query or of filteredProducts come back through refresh, which
 * updates the counter from the shared state. Enter takes the first listed product and resets the
 * field for the next search. close only resets the shared values; removing the widget is left to
 * the toolbar, which watches searchOpen.
 */
#include "CatalogSearchField.h"

#include "CatalogStyle.h"
#include "ProductAdd.h"
#include "core/catalog/FilteredProducts.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/common.h"
#include "uikit/WidgetStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
// The number of products listed now (0 while no list is available).
qsizetype listedCount(SellingScreenData &data)
{
    const FilteredProductsState &listed = data.filteredProducts().state();
    return listed.hasData() ? listed.value.size() : 0;
}
} // namespace

CatalogSearchField::CatalogSearchField(SellingScreenData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("catalogSearchField"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("catalogSearchEdit"));
    m_edit->addAction(AppIcons::named(QStringLiteral("search")).icon(AppTheme::textMuted()),
                      QLineEdit::LeadingPosition);
    // Loaded before textChanged is connected, so a search already under way appears here without
    // being written back.
    m_edit->setText(m_data.searchQuery().state());
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("catalogSearchCount"));
    setTextStyle(m_count, 15, QFont::Bold);
    row->addWidget(m_count);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("catalogSearchClose"));
    m_clear->setProperty("bare", true);
    m_clear->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::textMuted()));
    m_clear->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(m_clear, &QToolButton::clicked, this, &CatalogSearchField::close);
    row->addWidget(m_clear);

    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_data.searchQuery().set(text); });
    connect(m_edit, &QLineEdit::returnPressed, this, &CatalogSearchField::addTopResult);
    connect(&m_data.searchQuery(), &Observable::changed, this, &CatalogSearchField::refresh);
    connect(&m_data.filteredProducts(), &Observable::changed, this, &CatalogSearchField::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &CatalogSearchField::refresh);
    refresh();
}

// Focus is taken on showing rather than in the constructor, when the widget is not yet visible, so
// the cashier can type at once.
void CatalogSearchField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_edit->setFocus(Qt::OtherFocusReason);
}

bool CatalogSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Returning true ends the key press here: neither the line edit nor a parent widget sees
        // the Escape.
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A query of blanks counts as no search and hides the counter. A real query without matches shows
// 0 in the danger colour.
void CatalogSearchField::refresh()
{
    m_edit->setPlaceholderText(t(tr::catalogSearchHint));
    m_clear->setToolTip(t(tr::commonClear));
    const bool searching = !m_data.searchQuery().state().trimmed().isEmpty();
    m_count->setVisible(searching);
    if (!searching)
        return;
    const qsizetype count = listedCount(m_data);
    m_count->setText(QString::number(count));
    setTextColor(m_count, count == 0 ? AppTheme::color(Semantic::danger) : AppTheme::controlText());
}

void CatalogSearchField::addTopResult()
{
    // A blank search lists the unsearched catalog: its first product is one
    // nobody chose, so Enter adds nothing then.
    if (m_edit->text().trimmed().isEmpty())
        return;
    const FilteredProductsState &listed = m_data.filteredProducts().state();
    if (!listed.hasData() || listed.value.isEmpty())
        return;
    // A copy, so the product stays valid even if the list changes while it is being added.
    const ProductEntity top = listed.value.first();
    // The QPointer becomes null when the field is destroyed, so a callback that arrives after the
    // search was closed touches nothing.
    addProductToCart(this, m_data, top, [field = QPointer<CatalogSearchField>(this)] {
        if (!field)
            return;
        field->m_edit->clear();
        // Clearing an edit that is already empty emits no textChanged, so the shared query is
        // reset explicitly as well.
        field->m_data.searchQuery().set(QString());
        field->m_edit->setFocus(Qt::OtherFocusReason);
    });
}

// The query is emptied first, so the toolbar finds no search text left when it reacts to
// searchOpen.
void CatalogSearchField::close()
{
    m_data.searchQuery().set(QString());
    m_data.searchOpen().set(false);
}

} // namespace velmora::pos
