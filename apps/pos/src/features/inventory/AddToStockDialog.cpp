/*
 * Lets the user pick a menu product that is not yet tracked and put it into the inventory, in two
 * dialogs. The picker loads the products once, keeps the untracked ones and filters that list in
 * memory as the search text changes, rebuilding its rows each time. A click opens the setup
 * dialog, which answers with a unit and a threshold or with nothing. Only an answer leads to the
 * service call, and only its success closes the picker, with true as the result; a failed call
 * leaves it open.
 */
#include "AddToStockDialog.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockVocabulary.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/NetworkImage.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

// Lets the setup's answer travel inside a QVariant, from confirm() to the callback in
// StockSetupDialog::show(). The macro has to stand outside any namespace, hence its place up here.
Q_DECLARE_METATYPE(velmora::pos::StockSetupResult)

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

constexpr int kAddRowPicture = 40;

// A product's picture on its row, rounded and covering its square; the
// fast-food sign while it loads, when it fails and when there is none.
class AddRowPicture final : public QWidget
{
public:
    // The loader is kept by reference and has to outlive the row. A missing address becomes an
    // empty string, which stands for "no picture" in the rest of the class.
    AddRowPicture(std::optional<QString> url, NetworkImageLoader &pictures, QWidget *parent)
        : QWidget(parent)
        , m_url(url.value_or(QString()))
        , m_pictures(pictures)
    {
        setFixedSize(kAddRowPicture, kAddRowPicture);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The loader's signal reports any finished address, so the row compares it with its own
        // and repaints only for that. Without an address there is nothing to wait for and no
        // connection is made.
        if (!m_url.isEmpty())
            connect(&m_pictures, &NetworkImageLoader::ready, this, [this](const QString &ready) {
                if (ready == m_url)
                    update();
            });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), 8, 8);
        // The loader is asked again at each paint; a null pixmap means that the picture is not
        // there, for whatever reason, and leads to the sign below. The repaint after the ready
        // signal is what replaces the sign with the picture.
        const QPixmap picture = m_url.isEmpty() ? QPixmap() : m_pictures.pixmap(m_url, size());
        if (!picture.isNull()) {
            // The clip rounds the corners and cuts off what reaches beyond the square, so a
            // picture wider or taller than the row's square needs no cropping beforehand.
            painter.setClipPath(rounded);
            // Measured in device independent units, since a pixmap for a dense screen has more
            // pixels than it covers: 80 by 80 pixels at a ratio of 2 count as 40 by 40 here.
            const QSize shown = picture.deviceIndependentSize().toSize();
            painter.drawPixmap(
                    QRect(rect().center() - QPoint(shown.width() / 2, shown.height() / 2), shown),
                    picture);
            return;
        }
        // In the control colour: some palettes give the primary colour to the surface.
        painter.fillPath(rounded, AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.1));
        AppIcons::named(QStringLiteral("fastfood"))
                .paint(painter, QRectF(rect().center() - QPointF(11, 11), QSizeF(22, 22)),
                       AppTheme::controlText());
    }

private:
    QString m_url;
    NetworkImageLoader &m_pictures;
};

} // namespace

// The callback hears true only if a product was added; a dialog closed in another way has no value
// and is reported as false. The sources are copied into the builder, so the caller's object need
// not last until it runs.
AppDialog *AddToStockDialog::show(QWidget *context, const InventorySources &sources,
                                  std::function<void(bool)> closed)
{
    return openAppDialogOf<bool>(
            [sources](AppDialog &dialog) -> QWidget * {
                return new AddToStockDialog(dialog, sources);
            },
            context,
            [closed = std::move(closed)](std::optional<bool> added) {
                if (closed)
                    closed(added.value_or(false));
            });
}

// Finds the text anywhere in the name or in the SKU, ignoring case: "b-1" finds a product with the
// SKU "AB-12". A product without an SKU is judged by its name alone. The order of the list is
// kept, and an empty text gives back the whole list.
QList<StockMenuProduct> AddToStockDialog::matching(const QList<StockMenuProduct> &all,
                                                   const QString &text)
{
    if (text.isEmpty())
        return all;
    const QString needle = text.toLower();
    QList<StockMenuProduct> found;
    for (const StockMenuProduct &product : all)
        if (product.name.toLower().contains(needle)
            || (product.sku && product.sku->toLower().contains(needle)))
            found.append(product);
    return found;
}

AddToStockDialog::AddToStockDialog(AppDialog &dialog, const InventorySources &sources,
                                   QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
{
    setObjectName(QStringLiteral("addToStockDialog"));
    setFixedWidth(InventoryStyle::kPickerWidth);
    setFixedHeight(InventoryStyle::kPickerHeight);
    DialogScaffold scaffold(*this, dialog,
                            {.titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .band = AppTheme::controlFill(),
                             .onBand = AppTheme::onControl()});
    scaffold.setIcon(AppIcons::named(QStringLiteral("add_box")), AppTheme::onControl());
    scaffold.setTitle(t(tr::opsAddProductToInventoryTitle));
    scaffold.addCloseButton(QStringLiteral("addToStockClose"),
                            AppIcons::named(QStringLiteral("close")), AppTheme::onControl());
    m_search = textEdit(QStringLiteral("addToStockSearch"), t(tr::opsSearchProduct),
                        InventoryStyle::kNameMax, this);
    m_search->addAction(AppIcons::named(QStringLiteral("search")).icon(AppTheme::textSecondary()),
                        QLineEdit::LeadingPosition);
    auto *searchBox = new QWidget(this);
    auto *searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(16, 12, 16, 4);
    searchLine->addWidget(m_search);
    scaffold.body()->addWidget(searchBox);
    connect(m_search, &QLineEdit::textChanged, this, &AddToStockDialog::setSearch);
    QScrollArea *scroll = clearScrollArea(this);
    auto *page = new QWidget(scroll);
    m_rows = new QVBoxLayout(page);
    m_rows->setContentsMargins(16, 4, 16, 12);
    m_rows->setSpacing(0);
    // QScrollArea turns on the page's background filling when it takes the widget, so the call
    // that turns it off has to come after this one.
    scroll->setWidget(page);
    // The card shows through, its edge with it.
    page->setAutoFillBackground(false);
    scaffold.body()->addWidget(scroll, 1);
    // Fills the page before the request is sent, so the dialog has something to show while it
    // waits; the answer calls showRows() again.
    showRows();

    // With this dialog as the context, QCoro drops the callback if the dialog is gone before the
    // answer arrives, so the members it writes still exist when it runs.
    QCoro::connect(m_sources.service.listMenuProducts(), this,
                   [this](Result<QList<StockMenuProduct>> loaded) {
                       m_loading = false;
                       if (loaded) {
                           // Products already in the inventory are dropped here, once, so neither
                           // the search nor the rows have to check for them. On a failure the list
                           // stays empty and the error text decides what is shown.
                           m_all = StockMenuProduct::untracked(loaded.value());
                           m_shown = m_all;
                       } else {
                           m_error = loaded.failure().message;
                       }
                       showRows();
                   });
}

void AddToStockDialog::setSearch(const QString &text)
{
    // Filters the full list, not the one on show, so products come back when letters are deleted
    // from the search.
    m_shown = matching(m_all, text);
    showRows();
}

// Throws away the page's content and builds it anew from the members, so it can be called after
// any change to them. The order of the branches matters: the list is also empty while loading and
// after a failure, and testing it first would claim that there are no products.
void AddToStockDialog::showRows()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting its null pointer does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *page = m_rows->parentWidget();
    const auto note = [&](const QString &text, const QColor &colour, const QString &name) {
        DataLabel *label = caption(text, 14, colour, page);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(label);
    };
    if (m_loading) {
        note(QStringLiteral("…"), AppTheme::textSecondary(), QStringLiteral("addToStockLoading"));
    } else if (!m_error.isEmpty()) {
        note(t(tr::opsErrorPrefix) + QLatin1Char(' ') + m_error, InventoryStyle::outColour(),
             QStringLiteral("addToStockError"));
    } else if (m_shown.isEmpty()) {
        // An empty result has two meanings: without any untracked product everything is already in
        // the inventory, otherwise the search text matched nothing.
        note(m_all.isEmpty() ? t(tr::opsAllProductsTracked) : t(tr::opsNoMatchingProduct),
             AppTheme::textSecondary(), QStringLiteral("addToStockNone"));
    } else {
        for (const StockMenuProduct &product : m_shown) {
            QPushButton *row = rowButton(QStringLiteral("addToStockRow_") + product.id, 56, page);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(8, 6, 8, 6);
            line->setSpacing(12);
            auto *picture = new AddRowPicture(product.imageUrl, m_sources.pictures, row);
            picture->setObjectName(QStringLiteral("addToStockPicture_") + product.id);
            line->addWidget(picture);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(caption(product.name, 14, AppTheme::textPrimary2(), row, true));
            // The category and the SKU are both optional. Collecting them in a list puts the
            // separator only between two parts that exist, and with neither the second line is
            // left out altogether.
            QStringList second;
            if (product.categoryName)
                second << *product.categoryName;
            if (product.sku)
                second << t(tr::stockSkuPrefix).arg(*product.sku);
            if (!second.isEmpty())
                texts->addWidget(caption(second.join(QStringLiteral(" · ")), 12,
                                         AppTheme::textSecondary(), row));
            line->addLayout(texts, 1);
            auto *add = new QLabel(row);
            add->setPixmap(AppIcons::named(QStringLiteral("add_circle"))
                                   .pixmap(24, AppTheme::control(), devicePixelRatioF()));
            line->addWidget(add);
            // Lets clicks on the picture and the texts go through to the row, so that the whole
            // row acts as one button. It has to stay below the creation of the children, as one
            // added later would not be covered.
            for (QWidget *child : row->findChildren<QWidget *>())
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The product is captured by value, because the next search replaces the list that the
            // loop's reference points into.
            connect(row, &QPushButton::clicked, this, [this, product] { select(product); });
            m_rows->addWidget(row);
            m_rows->addWidget(hairline(page));
        }
    }
    // Takes up the spare height, so a few rows stay at the top and are not spread over the page.
    // The next rebuild removes it with the rest.
    m_rows->addStretch();
}

// The product is copied into the callback: the reference comes from the clicked row's own handler,
// which disappears if the rows are rebuilt before the setup is answered. No answer means the setup
// was cancelled, and the picker simply stays.
void AddToStockDialog::select(const StockMenuProduct &product)
{
    StockSetupDialog::show(this, product.name,
                           [this, product](std::optional<StockSetupResult> answer) {
                               if (answer)
                                   track(product, answer->unit, answer->reorderPoint);
                           });
}

// Sends the chosen unit and threshold to the service. The callback holds its own copy of the
// product, since the caller's may be gone when the service answers.
void AddToStockDialog::track(const StockMenuProduct &product, QString unit,
                             StockQuantity reorderPoint)
{
    QCoro::connect(m_sources.service.updateConfig(product.id, reorderPoint, true, unit), this,
                   [this, product](Result<> done) {
                       // The picker stays open after a failure, with its list and search as they
                       // were, so the user can choose the product again.
                       if (!done) {
                           errorToast(this,
                                      t(tr::opsErrorPrefix) + QLatin1Char(' ')
                                              + done.failure().message);
                           return;
                       }
                       // Read before closing, as the success message belongs on the window that
                       // remains, not on the dialog that is going away. Without a parent there is
                       // nowhere to show it and it is left out.
                       QWidget *window = m_dialog.parentWidget();
                       m_dialog.closeWith(QVariant(true));
                       if (window)
                           successToast(window,
                                        QStringLiteral("✓ ") + product.name + QLatin1Char(' ')
                                                + t(tr::opsProductAddedToInventorySuffix));
                   });
}

// Both the chips and the marking of the chosen one go through this list, so it has to give the
// same units in the same order on each call.
const QStringList &StockSetupDialog::units()
{
    return StockVocabulary::setupUnits();
}

// Turns the dialog's loose value into a typed answer. No value, as after cancelling, and a value
// of another type both arrive as an empty optional, so the caller has only one case to test.
AppDialog *StockSetupDialog::show(QWidget *context, const QString &productName,
                                  std::function<void(std::optional<StockSetupResult>)> answered)
{
    return openAppDialog(
            [productName](AppDialog &dialog) -> QWidget * {
                return new StockSetupDialog(dialog, productName);
            },
            context,
            [answered = std::move(answered)](std::optional<QVariant> value) {
                if (!answered)
                    return;
                if (value && value->canConvert<StockSetupResult>())
                    answered(value->value<StockSetupResult>());
                else
                    answered(std::nullopt);
            });
}

// Starts with the first unit chosen, which requires the list of units not to be empty.
StockSetupDialog::StockSetupDialog(AppDialog &dialog, const QString &productName, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_unit(units().constFirst())
{
    setObjectName(QStringLiteral("stockSetupDialog"));
    setMinimumWidth(420);
    DialogScaffold scaffold(*this, dialog, {.titleSize = 17, .titleWeight = QFont::Bold});
    scaffold.setIcon(AppIcons::named(QStringLiteral("inventory_2")), AppTheme::control());
    scaffold.setTitle(productName);
    scaffold.body()->addWidget(
            caption(t(tr::opsMeasurementUnit), 13, AppTheme::textPrimary2(), this, true));
    auto *chips = new QHBoxLayout;
    // The chips are collected in the order of units(), because chooseUnit() matches them by
    // position. The unit is captured by value for the click handler.
    for (const QString &unit : units()) {
        QPushButton *chip = makeChip(QStringLiteral("stockSetupUnit_") + unit, unit, this);
        connect(chip, &QPushButton::clicked, this, [this, unit] { chooseUnit(unit); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    scaffold.body()->addLayout(chips);
    m_threshold = numberEdit(QStringLiteral("stockSetupThreshold"), this);
    // A starting threshold of 5, so the dialog can be confirmed without typing anything.
    m_threshold->setText(QStringLiteral("5"));
    scaffold.body()->addWidget(labelled(t(tr::opsMinThreshold), m_threshold, this, QString(),
                                        t(tr::opsMinThresholdHelper)));
    scaffold.actions()->addStretch();
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("stockSetupCancel"),
                              t(tr::commonCancel), std::nullopt);
    // Connected to confirm() instead of being a closing action like the cancel button, because
    // whether the dialog may close depends on the threshold.
    QPushButton *add = scaffold.addAction(ButtonRole::primary, QStringLiteral("stockSetupAdd"),
                                          t(tr::opsAddShort));
    connect(add, &QPushButton::clicked, this, &StockSetupDialog::confirm);
    // Called last, when the chips exist, to show the starting unit as chosen.
    chooseUnit(m_unit);
}

// Goes through all the chips and not only the clicked one, which also clears the earlier choice:
// with the second unit chosen, chip 1 is marked and chips 0, 2 and so on are not.
void StockSetupDialog::chooseUnit(const QString &unit)
{
    m_unit = unit;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        setChipChosen(m_chips.at(i), units().at(i) == unit);
}

void StockSetupDialog::confirm()
{
    // Text that cannot be read as a quantity gives no value; the dialog then stays open with the
    // input as it is, and no answer reaches the picker.
    const std::optional<StockQuantity> threshold = StockQuantity::fromInput(m_threshold->text());
    if (!threshold)
        return;
    m_dialog.closeWith(QVariant::fromValue(StockSetupResult{m_unit, *threshold}));
}

} // namespace velmora::pos
