/*
 * Builds the pieces that the integration screens have in common, as free functions without state
 * of their own. Widgets are created under the parent the caller gives, so Qt's parent ownership
 * deletes them; the out parameters only lend pointers to them. The screen fills the returned
 * column and wires the refresh button itself. Colours and icons are chosen from the platform
 * alone, so the same platform looks the same on each screen that asks here.
 */
#include "features/integrations/IntegrationsStyle.h"

#include "core/router/AppRouter.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace IntegrationsStyle {

// The refresh button exists only if the caller passes a place for its pointer; otherwise the tip
// goes unused. Its click is not connected here, so the caller has to do that through the pointer
// it gets back.
QWidget *topBar(QWidget *parent, const QString &prefix, const QString &title,
                std::function<void()> back, QToolButton **refresh, const QString &refreshTip)
{
    const PageTopBar top = makePageTopBar(prefix, title, std::move(back), parent);
    QWidget *bar = top.bar;
    if (refresh) {
        *refresh = makeBareIconButton(QString(), AppIcons::named(QStringLiteral("refresh")),
                                      AppTheme::textPrimary2(), 24, bar);
        (*refresh)->setObjectName(prefix + QStringLiteral("Refresh"));
        (*refresh)->setToolTip(refreshTip);
        top.line->addWidget(*refresh);
    }
    return bar;
}

QVBoxLayout *scrollColumn(QWidget *parent, const QString &objectName, int maxWidth,
                          QScrollArea **scrollOut)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    // Lets the outer widget follow the width of the view; the centring below depends on that.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(scroll);
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(16, 12, 16, 16);
    centring->addStretch();
    auto *page = new QWidget(outer);
    page->setMaximumWidth(maxWidth);
    // The page's stretch of 100 against the spacers' 0 gives it the width first, up to its
    // maximum; the spacers then share the rest. With a view 1000 wide and a maximum of 600, the
    // margins leave 968, the page takes 600 and about 184 stays on each side.
    centring->addWidget(page, 100);
    centring->addStretch();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Set after the layouts are in place, as QScrollArea needs the widget's layout to exist before
    // it takes the widget.
    scroll->setWidget(outer);
    if (scrollOut)
        *scrollOut = scroll;
    return column;
}

// The parent must not be null: its pixel ratio is read so that the icon is drawn sharp on a dense
// screen. The ratio is taken once, when the label is made.
QLabel *glyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QColor providerColour(DeliveryProvider provider)
{
    // There is no default case, so a compiler can warn when a platform is added to the enum. Until
    // it gets a case, a new value falls to the last return, as wolt does.
    switch (provider) {
    case DeliveryProvider::bolt: return AppTheme::color(Semantic::boltBrand);
    case DeliveryProvider::yandex: return AppTheme::color(Semantic::yandexBrand);
    case DeliveryProvider::wolt: break;
    }
    return AppTheme::color(Semantic::woltBrand);
}

QString providerIcon(DeliveryProvider provider)
{
    switch (provider) {
    case DeliveryProvider::bolt: return QStringLiteral("bolt");
    case DeliveryProvider::yandex: return QStringLiteral("local_shipping");
    case DeliveryProvider::wolt: break;
    }
    return QStringLiteral("delivery_dining");
}

void toast(QWidget *context, const QString &text, const QColor &background)
{
    SnackBar snack;
    snack.content = text;
    // An invalid colour, which is the default argument, leaves the snack's own background
    // untouched.
    if (background.isValid())
        snack.backgroundColor = background;
    TopToast::showSnack(context, snack);
}

void goBack(AppRouter &router, const QString &fallback)
{
    if (router.canPop())
        router.pop();
    else
        router.go(fallback);
}

} // namespace IntegrationsStyle

} // namespace velmora::pos
