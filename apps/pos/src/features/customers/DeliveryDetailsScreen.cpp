/*
 * Builds the full window form for a delivery order and moves its values between the widgets and
 * the cart. The opening values are read from the cart once, while captions and the courier line
 * follow each cart change. Picking a customer or a courier writes to the cart at once; address,
 * phone, fee, time and note reach it only through save, after deliveryDetailsToSave has found no
 * problem. The pickers and the customer lookup answer later, so their callbacks first check that
 * the panel is still open.
 */
#include "features/customers/DeliveryDetailsScreen.h"

#include "platform/api/ApiClient.h"
#include "core/cart/CartNotifier.h"
#include "core/customers/CustomerLimits.h"
#include "core/customers/DeliveryDetailsRules.h"
#include "theme/AppTheme.h"
#include "features/customers/CourierPickerDialog.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "features/customers/DeliveryCustomerPickerDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/FlowLayout.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Widest the form gets; on a wider window the side stretches take the rest.
constexpr int kDetailsColumnWidth = 720;
constexpr int kChipAddressLength = 40;

// Gives the entry's address, or an empty string when the key is missing or its value is not a
// string. The chip caption and the text a chip puts in the field both come from here, so they
// agree on what the address is.
QString addressOfEntry(const QJsonObject &entry)
{
    const QJsonValue address = entry.value(QStringLiteral("address"));
    return address.isString() ? address.toString() : QString();
}

// The form itself. m_saving blocks a second save while one is running, and m_closed, once set,
// makes callbacks, save and finish return without effect.
class DeliveryDetailsPanel final : public QWidget
{
public:
    // Builds the widgets, then connects to the cart, then fills the fields. The order matters,
    // since fillFromCart and followCart write to widgets made in buildSections. sources.cart has
    // to be a valid pointer, because it is used here without a test, and the cart must outlive the
    // panel.
    DeliveryDetailsPanel(AppDialog &dialog, DeliveryDetailsSources sources)
        : m_dialog(dialog)
        , m_sources(std::move(sources))
    {
        setObjectName(QStringLiteral("deliveryDetailsScreen"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        outer->addWidget(buildTitleBar());

        auto *scroll = new QScrollArea(this);
        m_scroll = scroll;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *page = new QWidget(scroll);
        auto *centre = new QHBoxLayout(page);
        centre->addStretch(1);
        auto *columnHost = new QWidget(page);
        columnHost->setMaximumWidth(kDetailsColumnWidth);
        // The smaller of 720 and 560, so 560 today. The minimum can never exceed the maximum, even
        // if the column width is lowered below 560.
        columnHost->setMinimumWidth(std::min(kDetailsColumnWidth, 560));
        m_column = new QVBoxLayout(columnHost);
        m_column->setContentsMargins(16, 16, 16, 16);
        m_column->setSpacing(8);
        // The column has 4 of 6 stretch parts: a page 900 wide gives it about 600, and a page 1200
        // wide would give it 800, which the maximum cuts to 720.
        centre->addWidget(columnHost, 4);
        centre->addStretch(1);
        // The sections go into m_column, so it has to exist by now, and the page has its layout
        // before setWidget, as QScrollArea requires in order to show it.
        buildSections();
        scroll->setWidget(page);
        outer->addWidget(scroll, 1);
        outer->addWidget(buildBottomBar());

        connect(m_sources.cart, &CartNotifier::changed, this, [this] { followCart(); });
        // The dialog can also finish without finish() being called, so the flag is set here too
        // and late picker or lookup replies are dropped.
        connect(&dialog, &AppDialog::finishedWith, this, [this] { m_closed = true; });
        fillFromCart();
        followCart();
    }

private:
    QWidget *buildTitleBar()
    {
        auto *bar = new QWidget(this);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 6, 16, 6);
        auto *close = makeBareIconButton(QStringLiteral("deliveryDetailsClose"),
                                         AppIcons::named(QStringLiteral("close")),
                                         AppTheme::textPrimary2(), 0, bar);
        // The close button counts as not saved, the same as the cancel button below.
        connect(close, &QToolButton::clicked, this, [this] { finish(false); });
        row->addWidget(close);
        auto *title = new QLabel(CustomerText::deliveryTitle(), bar);
        title->setObjectName(QStringLiteral("deliveryDetailsTitle"));
        setTextStyle(title, 20, QFont::Bold);
        row->addWidget(title, 1);
        return bar;
    }

    // Adds a heading row to m_column and returns its button, or null when withButton is false. The
    // button comes without a name or caption: buildSections names it and followCart sets its text.
    // The widgets start as children of the panel and move to the column's host when the layout is
    // added.
    QPushButton *addSection(const QString &iconName, const QString &title, bool withButton)
    {
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(
                customerIconLabel(AppIcons::named(iconName), AppTheme::control(), 20, this));
        auto *label = new QLabel(title, this);
        setTextStyle(label, 15, QFont::Bold);
        heading->addWidget(label, 1);
        QPushButton *button = nullptr;
        if (withButton) {
            button = makeButton(ButtonRole::text, {}, {}, this);
            button->setMinimumHeight(AppTheme::kMinTouchSize);
            heading->addWidget(button);
        }
        // Comes on top of the column's own spacing of 8, so a heading stands further from the card
        // above it than from its own card.
        m_column->addSpacing(6);
        m_column->addLayout(heading);
        return button;
    }

    // Adds an empty framed card below the last heading and returns its layout. Call it right after
    // addSection, because m_column shows things in the order they were added.
    QVBoxLayout *addCard()
    {
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("deliveryCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        m_column->addWidget(card);
        return column;
    }

    // Creates the sections from top to bottom with customer, address, courier, fee and note. It
    // runs once, and the member pointers it sets are used without null tests by the rest of the
    // class.
    void buildSections()
    {
        m_customerButton =
                addSection(QStringLiteral("person"), CustomerText::customerSection(), true);
        m_customerButton->setObjectName(QStringLiteral("deliveryPickCustomer"));
        m_customerButton->setIcon(
                AppIcons::named(QStringLiteral("search")).icon(AppTheme::control()));
        connect(m_customerButton, &QPushButton::clicked, this, [this] { pickCustomer(); });
        QVBoxLayout *customer = addCard();
        customer->addWidget(customerFieldLabel(CustomerText::customerName(), this));
        m_name = customerLineField(QStringLiteral("deliveryCustomerNameField"),
                                   CustomerText::customerNameHint(), CustomerLimits::kName, this);
        // The name cannot be typed: it comes from the cart or from the customer picker, so the
        // name shown belongs to a customer that was chosen.
        m_name->setReadOnly(true);
        customer->addWidget(m_name);
        customer->addWidget(customerFieldLabel(CustomerText::phoneRequiredLabel(), this));
        m_phone = customerLineField(QStringLiteral("deliveryPhoneField"),
                                    CustomerText::phoneSample(), CustomerLimits::kPhone, this);
        acceptPhoneCharactersOnly(m_phone);
        customer->addWidget(m_phone);

        addSection(QStringLiteral("place"), CustomerText::addressSection(), false);
        QVBoxLayout *address = addCard();
        address->addWidget(customerFieldLabel(CustomerText::fullAddress(), this));
        m_address = customerTextArea(QStringLiteral("deliveryAddressField"),
                                     CustomerText::fullAddressHint(), 3, CustomerLimits::kAddress,
                                     this);
        address->addWidget(m_address);
        // Hidden until setSavedAddresses has at least one address to show.
        m_savedCaption = new QLabel(CustomerText::savedAddresses(), this);
        setTextColor(m_savedCaption, AppTheme::textMuted());
        setTextStyle(m_savedCaption, 12);
        m_savedCaption->hide();
        address->addWidget(m_savedCaption);
        m_chipsHost = new QWidget(this);
        m_chips = new FlowLayout(m_chipsHost, 8);
        address->addWidget(m_chipsHost);

        m_courierButton = addSection(QStringLiteral("list"), CustomerText::courierSection(), true);
        m_courierButton->setObjectName(QStringLiteral("deliveryPickCourier"));
        m_courierButton->setIcon(AppIcons::named(QStringLiteral("list")).icon(AppTheme::control()));
        connect(m_courierButton, &QPushButton::clicked, this, [this] { pickCourier(); });
        QVBoxLayout *courier = addCard();
        auto *courierRow = new QHBoxLayout;
        courierRow->addWidget(customerIconLabel(AppIcons::named(QStringLiteral("two_wheeler")),
                                                AppTheme::control(), 22, this));
        m_courierName = new DataLabel(this);
        m_courierName->setObjectName(QStringLiteral("deliveryCourierName"));
        courierRow->addWidget(m_courierName, 1);
        auto *chevron = makeBareIconButton(QStringLiteral("deliveryCourierChevron"),
                                           AppIcons::named(QStringLiteral("chevron_right")),
                                           AppTheme::textMuted(), 0, this);
        // Does the same as the section's button, so the courier can be changed from either end of
        // the card.
        connect(chevron, &QToolButton::clicked, this, [this] { pickCourier(); });
        courierRow->addWidget(chevron);
        courier->addLayout(courierRow);

        addSection(QStringLiteral("payments"), CustomerText::feeSection(), false);
        QVBoxLayout *fee = addCard();
        auto *feeRow = new QHBoxLayout;
        auto *feeColumn = new QVBoxLayout;
        feeColumn->addWidget(customerFieldLabel(CustomerText::feeLabel(), this));
        auto *feeLine = new QHBoxLayout;
        m_fee = customerLineField(QStringLiteral("deliveryFeeField"), {}, 12, this);
        // Input hints only ask an on-screen keyboard for a fitting layout and do not stop other
        // characters. The fee and the time are therefore passed on as text and judged when saving.
        m_fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        feeLine->addWidget(m_fee, 1);
        feeLine->addWidget(new QLabel(CustomerText::manat(), this));
        feeColumn->addLayout(feeLine);
        auto *etaColumn = new QVBoxLayout;
        etaColumn->addWidget(customerFieldLabel(CustomerText::etaLabel(), this));
        auto *etaLine = new QHBoxLayout;
        m_eta = customerLineField(QStringLiteral("deliveryEtaField"), {}, 6, this);
        m_eta->setInputMethodHints(Qt::ImhDigitsOnly);
        // The default time is put in as ordinary text, so save reads it from the field like a
        // typed one.
        m_eta->setText(QString::number(kDefaultEtaMinutes));
        etaLine->addWidget(m_eta, 1);
        etaLine->addWidget(new QLabel(CustomerText::minutes(), this));
        etaColumn->addLayout(etaLine);
        feeRow->addLayout(feeColumn, 1);
        feeRow->addLayout(etaColumn, 1);
        fee->addLayout(feeRow);

        addSection(QStringLiteral("sticky_note_2"), CustomerText::noteSection(), false);
        QVBoxLayout *note = addCard();
        m_note = customerTextArea(QStringLiteral("deliveryNoteField"), CustomerText::noteHint(), 2,
                                  CustomerLimits::kNote, this);
        note->addWidget(m_note);

        m_error = customerErrorBanner(QStringLiteral("deliveryDetailsError"), this);
        m_column->addWidget(m_error);
        m_column->addStretch(1);
    }

    // Builds the fixed row under the scroll area, which keeps both buttons in reach however long
    // the form is. The confirm button gets twice the stretch of cancel.
    QWidget *buildBottomBar()
    {
        auto *bar = new QWidget(this);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 10, 16, 12);
        m_cancel = makeButton(ButtonRole::secondary, QStringLiteral("deliveryDetailsCancel"),
                              CustomerText::cancel(), bar);
        m_confirm = makeButton(ButtonRole::primary, QStringLiteral("deliveryDetailsConfirm"),
                               CustomerText::confirmSend(), bar);
        m_confirm->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
        m_savingRing = new CustomerBusyRing(18, bar);
        // Visible only through showSaving.
        m_savingRing->hide();
        for (QPushButton *button : {m_cancel, m_confirm})
            button->setMinimumHeight(AppTheme::kMinTouchSize + 8);
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
        connect(m_confirm, &QPushButton::clicked, this, [this] { save(); });
        row->addWidget(m_cancel, 1);
        row->addWidget(m_savingRing);
        row->addWidget(m_confirm, 2);
        return bar;
    }

    // The opening values: the ETA stays 30 and the note empty whatever the cart holds.
    void fillFromCart()
    {
        const CartState &cart = m_sources.cart->state();
        if (cart.customerName)
            m_name->setText(*cart.customerName);
        // The lookup adds the phone, address and saved addresses that the cart may lack. Its reply
        // goes through fillEmpty, so it does not replace the address and phone the cart provides
        // below.
        if (cart.customerId)
            loadCustomerDetails(*cart.customerId);
        if (cart.deliveryAddress)
            m_address->setPlainText(*cart.deliveryAddress);
        if (cart.deliveryPhone)
            m_phone->setText(*cart.deliveryPhone);
        // Two decimals are always written, with a point as separator: 3.5 becomes "3.50". Without
        // a fee in the cart the field stays empty.
        if (cart.deliveryFee)
            m_fee->setText(QString::number(*cart.deliveryFee, 'f', 2));
    }

    // Redraws what depends on the cart: the captions of the two pick buttons and the courier line.
    // It leaves the input fields alone, so it can run at any time while someone is typing.
    void followCart()
    {
        const CartState &cart = m_sources.cart->state();
        m_customerButton->setText(cart.customerId ? CustomerText::change()
                                                  : CustomerText::pickOrNew());
        m_courierButton->setText(cart.courierId ? CustomerText::change()
                                                : CustomerText::pickOrNew());
        // The name and its colour are set together in both branches, because the label is reused
        // and would otherwise keep the muted colour after a courier is chosen.
        if (cart.courierName) {
            m_courierName->setText(*cart.courierName);
            setTextColor(m_courierName, AppTheme::textPrimary2());
        } else {
            m_courierName->setText(CustomerText::noCourier());
            setTextColor(m_courierName, AppTheme::textMuted());
        }
    }

    // Asks the server for the customer's details and fills in what is still missing. Without
    // details the form simply stays as it is and no error is shown, since everything can also be
    // entered by hand.
    void loadCustomerDetails(const QString &id)
    {
        QCoro::connect(fetchCustomerDetails(*m_sources.api, id), this,
                       [this](const std::optional<CustomerDetails> &details) {
                           if (m_closed || !details)
                               return;
                           fillEmpty(details->phone, details->address);
                           // A reply without an address list leaves the present chips alone,
                           // whereas an empty list removes them and hides the caption.
                           if (details->addresses)
                               setSavedAddresses(*details->addresses);
                       });
    }

    // What was typed or picked meanwhile wins: only empty fields take these.
    void fillEmpty(const std::optional<QString> &phone, const std::optional<QString> &address)
    {
        // The phone is cut to the limit of its field. A value that is absent leaves the field
        // untouched.
        if (phone && m_phone->text().isEmpty())
            m_phone->setText(phone->left(CustomerLimits::kPhone));
        if (address && m_address->toPlainText().isEmpty())
            m_address->setPlainText(*address);
    }

    // Replaces all chips with one for each entry. It is called with the lookup's reply and with a
    // picked customer, so the old chips have to be removed first, or the addresses of two
    // customers would stand side by side.
    void setSavedAddresses(const QList<QJsonObject> &addresses)
    {
        // takeAt returns null once the layout is empty, which ends the loop. It gives up the item
        // without deleting the widget, so both are deleted.
        while (QLayoutItem *item = m_chips->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QJsonObject &entry : addresses) {
            auto *chip = makeChip(QStringLiteral("savedAddressChip"), savedAddressChipText(entry),
                                  m_chipsHost);
            chip->setIcon(AppIcons::named(QStringLiteral("place")).icon(AppTheme::chipContent()));
            // The chip shows a shortened text, but a click has to insert the whole address, so the
            // full string is captured separately.
            const QString full = addressOfEntry(entry);
            // A click replaces the text of the address field, unlike fillEmpty, because here the
            // user has asked for it.
            connect(chip, &QPushButton::clicked, this,
                    [this, full] { m_address->setPlainText(full); });
            m_chips->addWidget(chip);
        }
        // Caption and chip area are shown or hidden together, so no caption is left standing above
        // an empty space.
        m_savedCaption->setVisible(!addresses.isEmpty());
        m_chipsHost->setVisible(!addresses.isEmpty());
    }

    // Opens the customer picker and takes over its result. The callback holds a QPointer, since
    // the picker can answer after the panel is gone, and a dismissed picker changes nothing. The
    // name is always replaced, while phone and address go through fillEmpty.
    void pickCustomer()
    {
        m_sources.pickCustomer(this,
                               [self = QPointer<DeliveryDetailsPanel>(this)](
                                       std::optional<PickedCustomer> picked) {
                                   if (!self || self->m_closed || !picked)
                                       return;
                                   self->m_name->setText(picked->fullName);
                                   self->fillEmpty(picked->phone, picked->address);
                                   self->setSavedAddresses(picked->addresses);
                                   // Written at once: closing without saving keeps the customer.
                                   self->m_sources.cart->setCustomerLite(picked->fullName,
                                                                         picked->id);
                               });
    }

    // Opens the courier picker and writes the choice to the cart without waiting for save. Only
    // the two courier fields are set in the details passed on. The label is not touched here,
    // because followCart draws it from the cart.
    void pickCourier()
    {
        m_sources.pickCourier(
                this,
                [self = QPointer<DeliveryDetailsPanel>(this)](std::optional<PickedCourier> picked) {
                    if (!self || self->m_closed || !picked)
                        return;
                    CartNotifier::DeliveryDetails courier;
                    courier.courierId = picked->id;
                    courier.courierName = picked->fullName;
                    self->m_sources.cart->setDeliveryDetails(courier);
                });
    }

    // Checks the fields and, if they are in order, writes them to the cart and closes with true.
    // Customer and courier are not among the values collected, as the pickers have already stored
    // them. Nothing is written to the cart when a problem is found.
    void save()
    {
        if (m_saving || m_closed)
            return;
        m_saving = true;
        showSaving(true);
        showCustomerError(m_error, {});
        // The texts are passed on as typed, and reading and checking them is left to
        // deliveryDetailsToSave. The clock comes from the sources, which lets a caller fix the
        // time; without one the system time is used.
        const DeliveryDetailsSave save = deliveryDetailsToSave(
                {m_address->toPlainText(), m_phone->text(), m_fee->text(), m_eta->text(),
                 m_note->toPlainText()},
                m_sources.now ? m_sources.now() : QDateTime::currentDateTime());
        // The saving state is undone before the message is shown, so the user can correct the
        // field and confirm again.
        if (save.problem != DeliveryDetailsProblem::none) {
            m_saving = false;
            showSaving(false);
            showCustomerError(m_error, problemText(save.problem));
            // The banner is under the sections: bring it into view once laid out.
            QTimer::singleShot(0, this, [this] { m_scroll->ensureWidgetVisible(m_error); });
            return;
        }
        m_sources.cart->setDeliveryDetails(save.details);
        // Notes are written only when the result holds some; otherwise the cart's order notes are
        // not touched from here.
        if (save.orderNotes)
            m_sources.cart->setOrderNotes(save.orderNotes);
        // m_saving stays true on this path, since the panel is closing and must not save again.
        finish(true);
    }

    // Turns a problem into the text for the banner. The switch has no default, so a compiler that
    // checks enum switches can point out a newly added problem. save does not ask for none, which
    // would give an empty text.
    static QString problemText(DeliveryDetailsProblem problem)
    {
        switch (problem) {
        case DeliveryDetailsProblem::addressMissing: return CustomerText::addressMissing();
        case DeliveryDetailsProblem::phoneTooShort: return CustomerText::phoneShort();
        case DeliveryDetailsProblem::feeUnreadable: return CustomerText::feeUnreadable();
        case DeliveryDetailsProblem::feeNegative: return CustomerText::feeNegative();
        case DeliveryDetailsProblem::none: break;
        }
        return {};
    }

    // Switches both buttons, the confirm caption and the ring together. save pairs the call with
    // true with one with false whenever it stops on a problem.
    void showSaving(bool saving)
    {
        m_cancel->setEnabled(!saving);
        m_confirm->setEnabled(!saving);
        m_confirm->setText(saving ? CustomerText::saving() : CustomerText::confirmSend());
        m_savingRing->setVisible(saving);
    }

    // The panel's own way out, used by close, cancel and save. m_closed is set before closeWith,
    // so a second click or a callback arriving during closing does nothing, and the dialog gets
    // one result from here.
    void finish(bool saved)
    {
        if (m_closed)
            return;
        m_closed = true;
        m_dialog.closeWith(QVariant(saved));
    }

    AppDialog &m_dialog;
    // The panel keeps its own copy of the sources, but cart and api in it are plain pointers to
    // objects owned elsewhere.
    DeliveryDetailsSources m_sources;
    bool m_saving = false;
    bool m_closed = false;

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPushButton *m_customerButton = nullptr;
    QPushButton *m_courierButton = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLabel *m_savedCaption = nullptr;
    QWidget *m_chipsHost = nullptr;
    FlowLayout *m_chips = nullptr;
    DataLabel *m_courierName = nullptr;
    QLineEdit *m_fee = nullptr;
    QLineEdit *m_eta = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    QWidget *m_savingRing = nullptr;
};

} // namespace

// Builds a caption of the form "label: address". An address of 40 characters is kept whole, while
// one of 45 is cut to its first 40 and gets three dots, 43 in all. The fallback label stands in
// when the entry has no label or one that is not a string.
QString savedAddressChipText(const QJsonObject &entry)
{
    const QJsonValue label = entry.value(QStringLiteral("label"));
    QString address = addressOfEntry(entry);
    if (address.size() > kChipAddressLength)
        address = address.left(kChipAddressLength) + QStringLiteral("...");
    return (label.isString() ? label.toString() : CustomerText::addressFallback())
            + QStringLiteral(": ") + address;
}

// Wires the panel to the real pickers and the system clock. The cart and the client are kept as
// pointers, also inside the picker functions, so both must outlive the returned sources and each
// panel made from them.
DeliveryDetailsSources DeliveryDetailsSources::live(CartNotifier &cart, ApiClient &api)
{
    DeliveryDetailsSources sources;
    sources.cart = &cart;
    sources.api = &api;
    sources.pickCustomer = [api = &api](QWidget *context,
                                        std::function<void(std::optional<PickedCustomer>)> done) {
        showDeliveryCustomerPicker(context, *api, std::move(done));
    };
    sources.pickCourier = [api = &api](QWidget *context,
                                       std::function<void(std::optional<PickedCourier>)> done) {
        showCourierPicker(context, *api, std::move(done));
    };
    sources.now = [] { return QDateTime::currentDateTime(); };
    return sources;
}

// Opens the panel and reports to done whether the details were saved. The panel gets a copy of the
// sources, because the captured ones are const inside the lambda.
void showDeliveryDetailsScreen(QWidget *context, DeliveryDetailsSources sources,
                               std::function<void(bool saved)> done)
{
    openAppDialogOf<bool>(
            [sources = std::move(sources)](AppDialog &dialog) -> QWidget * {
                return new DeliveryDetailsPanel(dialog, sources);
            },
            context,
            [done = std::move(done)](std::optional<bool> saved) {
                if (done)
                    done(saved.value_or(false));
            },
            false, AppDialog::Placement::fullWindow);
}

} // namespace velmora::pos
