/*
 * Lets the cashier find a delivery customer on the server or create one, and answers with a
 * PickedCustomer. Typing restarts a debounce that ends in searchNow(); the reply fills the list,
 * and a tapped row answers through pick(). The add form is another page of the same stack, and
 * save() hands its contents to saveNew(). showBody() alone chooses the visible page from m_adding,
 * m_loading, the error text and the customers found, so code that changes one of these calls it
 * afterwards. Replies are matched against a running search number, so only the newest one counts.
 */
#include "features/customers/DeliveryCustomerPickerDialog.h"

#include "core/customers/CustomerLimits.h"
#include "theme/AppTheme.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "features/customers/PickerDialog.h"
#include "features/customers/SheetParts.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr qreal kCustomerSheetShare = 0.88;

class DeliveryCustomerDialog final : public PickerDialog<PickedCustomer>
{
public:
    // A null debounce falls back to timerDebounce(), so m_debounce can be used without a check.
    // The widgets are built before the first searchNow(), because that call reaches showBody(),
    // which touches the new button, the search field, the stack and the error label.
    DeliveryCustomerDialog(AppDialog &dialog, Answer answer, ApiClient &api,
                           std::unique_ptr<SearchDebounce> debounce)
        : PickerDialog(dialog, std::move(answer))
        , m_api(api)
        , m_debounce(debounce ? std::move(debounce) : timerDebounce())
    {
        setObjectName(QStringLiteral("deliveryCustomerPicker"));
        SheetFrame frame = buildSheetFrame(*this, dialog, QStringLiteral("person_search"),
                                           CustomerText::pickTitle(), kCustomerSheetShare);
        m_new = addSheetNewButton(frame, *this, QStringLiteral("deliveryCustomerNew"),
                                  CustomerText::newShort());
        connect(m_new, &QPushButton::clicked, this, [this] { showAdding(true); });

        m_search =
                customerLineField(QStringLiteral("deliveryCustomerSearch"),
                                  CustomerText::searchNameOrPhone(), CustomerLimits::kSearch, this);
        m_search->addAction(AppIcons::named(QStringLiteral("search")).icon(),
                            QLineEdit::LeadingPosition);
        // Each change of the text restarts the wait, so a quickly typed word leads to one search
        // rather than one per letter. The QPointer turns null when the dialog is destroyed, which
        // makes a callback that fires late do nothing.
        connect(m_search, &QLineEdit::textChanged, this, [this] {
            m_debounce->restart([self = QPointer<DeliveryCustomerDialog>(this)] {
                if (self)
                    self->searchNow();
            });
        });
        frame.column->addWidget(m_search);
        frame.column->addWidget(hairline(this));

        // Pages are added in the order of the Face enum, since showBody() selects them by index:
        // form 0, loading 1, error 2, list 3, empty 4. A page inserted or moved here needs the
        // same change in the enum.
        m_body = new QStackedWidget(this);
        m_body->addWidget(buildForm());
        m_body->addWidget(sheetLoadingFace(m_body));
        m_error = new DataLabel(m_body);
        m_error->setObjectName(QStringLiteral("deliveryCustomerError"));
        m_error->setWordWrap(true);
        m_error->setAlignment(Qt::AlignCenter);
        setTextColor(m_error, AppTheme::color(Semantic::danger));
        m_body->addWidget(m_error);
        m_list = new SheetList(QStringLiteral("deliveryCustomerList"), m_body);
        m_body->addWidget(m_list);
        m_body->addWidget(buildEmpty());
        frame.column->addWidget(m_body, 1);
        // Searches at once with the still empty field, so the picker opens on a server answer
        // instead of waiting for the first key.
        searchNow();
        // The dialog gives the keys to its first control: the search, so that
        // what the cashier types is searched and a blank never presses "Yeni".
        QWidget::setTabOrder(m_search, m_new);
        m_search->setFocus();
    }

    // Called here and not left to the base destructor: once this destructor has finished,
    // m_debounce is gone and a virtual call no longer reaches this class's closing().
    ~DeliveryCustomerDialog() override { closeDown(); }

private:
    // The values are the page indexes of m_body and must follow the order of its addWidget()
    // calls.
    enum Face { formFace, loadingFace, errorFace, listFace, emptyFace };

    // Needs m_body to exist, as the page is created as its child. The message banner and the form
    // buttons are stored in members inherited from PickerDialog.
    QWidget *buildForm()
    {
        auto *face = new QWidget(m_body);
        auto *column = new QVBoxLayout(face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(customerFieldLabel(CustomerText::nameSurname(), face));
        m_name = customerLineField(QStringLiteral("deliveryCustomerName"), {},
                                   CustomerLimits::kName, face);
        m_name->addAction(AppIcons::named(QStringLiteral("person")).icon(),
                          QLineEdit::LeadingPosition);
        column->addWidget(m_name);
        column->addWidget(customerFieldLabel(CustomerText::companyLabel(), face));
        m_company = customerLineField(QStringLiteral("deliveryCustomerCompany"),
                                      CustomerText::companyHint(), CustomerLimits::kName, face);
        m_company->addAction(AppIcons::named(QStringLiteral("business")).icon(),
                             QLineEdit::LeadingPosition);
        column->addWidget(m_company);
        column->addWidget(customerFieldLabel(CustomerText::phoneRequiredLabel(), face));
        m_phone = customerLineField(QStringLiteral("deliveryCustomerPhone"),
                                    CustomerText::phoneSample(), CustomerLimits::kPhone, face);
        acceptPhoneCharactersOnly(m_phone);
        column->addWidget(m_phone);
        column->addWidget(customerFieldLabel(CustomerText::addressLabel(), face));
        m_address =
                customerTextArea(QStringLiteral("deliveryCustomerAddress"),
                                 CustomerText::addressHint(), 2, CustomerLimits::kAddress, face);
        column->addWidget(m_address);
        column->addWidget(customerFieldLabel(CustomerText::landmarkLabel(), face));
        m_landmark =
                customerLineField(QStringLiteral("deliveryCustomerLandmark"),
                                  CustomerText::landmarkHint(), CustomerLimits::kAddress, face);
        m_landmark->addAction(AppIcons::named(QStringLiteral("flag")).icon(),
                              QLineEdit::LeadingPosition);
        column->addWidget(m_landmark);
        m_formMessage = customerErrorBanner(QStringLiteral("deliveryCustomerMessage"), face);
        column->addWidget(m_formMessage);
        column->addStretch(1);
        m_formButtons = addSheetFormButtons(column, face, QStringLiteral("deliveryCustomerForm"));
        // Cancelling only switches the page; company, address and landmark keep what was typed and
        // are there when the form is opened again.
        connect(m_formButtons.cancel, &QPushButton::clicked, this, [this] { showAdding(false); });
        connect(m_formButtons.save, &QPushButton::clicked, this, [this] { save(); });
        return face;
    }

    QWidget *buildEmpty()
    {
        auto *face = new QWidget(m_body);
        face->setObjectName(QStringLiteral("deliveryCustomerEmpty"));
        auto *column = new QVBoxLayout(face);
        column->addStretch(1);
        column->addWidget(customerIconLabel(AppIcons::named(QStringLiteral("person_off")),
                                            AppTheme::textMuted(), 40, face),
                          0, Qt::AlignHCenter);
        auto *text = new QLabel(CustomerText::noCustomer(), face);
        text->setAlignment(Qt::AlignCenter);
        setTextColor(text, AppTheme::textMuted());
        column->addWidget(text);
        auto *add = makeButton(ButtonRole::secondary, QStringLiteral("deliveryCustomerEmptyNew"),
                               CustomerText::newCustomer(), face);
        add->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::control()));
        add->setMinimumHeight(AppTheme::kMinTouchSize);
        // A second way into the form besides the header button; both go through showAdding(true),
        // so the searched text is carried over either way.
        connect(add, &QPushButton::clicked, this, [this] { showAdding(true); });
        column->addWidget(add, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return face;
    }

    // The order of the tests is the priority. The form comes first, so a search reply that arrives
    // while the cashier is filling it in updates the list behind it without taking the form away.
    // The error label's text doubles as the error flag, and the list or empty page is reached only
    // when nothing is loading and that text is empty.
    void showBody()
    {
        m_new->setVisible(!m_adding);
        m_search->setVisible(!m_adding);
        if (m_adding)
            m_body->setCurrentIndex(formFace);
        else if (m_loading)
            m_body->setCurrentIndex(loadingFace);
        else if (!m_error->text().isEmpty())
            m_body->setCurrentIndex(errorFace);
        else
            m_body->setCurrentIndex(m_customers.isEmpty() ? emptyFace : listFace);
    }

    void showAdding(bool adding)
    {
        // Prefills only on the change from list to form, so a repeated call while the form is open
        // cannot overwrite what has been typed.
        if (adding && !m_adding) {
            // The text searched goes where it belongs: a number into the phone.
            const QString query = m_search->text().trimmed();
            // Accepts only plus signs, digits, spaces and hyphens, at least one of them. "+994 50
            // 123" goes to the phone and clears the name, while "Cafe 7" contains letters and goes
            // to the name. An empty search does not match either, so it leaves the name empty and
            // the phone untouched.
            static const QRegularExpression phoneLike(QStringLiteral("^[+0-9 -]+$"));
            if (phoneLike.match(query).hasMatch()) {
                m_phone->setText(query.left(CustomerLimits::kPhone));
                m_name->clear();
            } else {
                m_name->setText(query.left(CustomerLimits::kName));
            }
        }
        m_adding = adding;
        showBody();
        // Comes after showBody() so that the form is already the current page. The name takes the
        // focus even when the phone was prefilled, because the name is then the field still to be
        // typed.
        if (adding)
            m_name->setFocus();
    }

    void searchNow()
    {
        if (closed())
            return;
        // Gives this search its number. If search 1 is still running when search 2 starts,
        // m_searches is 2, so the reply carrying 1 is ignored and the loading page stays until
        // reply 2 arrives.
        const int number = ++m_searches;
        m_loading = true;
        // An old error must go before the new search, or showBody() would still choose the error
        // page after a successful reply.
        m_error->clear();
        showBody();
        // With the dialog as context, the callback is not run once the dialog has been destroyed;
        // the closed() check inside covers the time between closing and destruction.
        QCoro::connect(searchDeliveryCustomers(m_api, m_search->text()), this,
                       [this, number](const Result<QList<DeliveryCustomer>> &found) {
                           // A superseded search's reply is dropped.
                           if (closed() || number != m_searches)
                               return;
                           m_loading = false;
                           if (found.ok()) {
                               m_customers = found.value();
                               fillList();
                           } else {
                               // m_customers keeps the previous result on failure; it stays out of
                               // sight because the error text outranks the list.
                               m_error->setText(found.failure().message);
                           }
                           showBody();
                       });
    }

    // Rebuilds all rows from m_customers. The second line joins the company, if there is one, and
    // the phone: "Firma · +994 50 123 45 67", or just "—" for a customer with neither.
    void fillList()
    {
        QList<QWidget *> rows;
        for (const DeliveryCustomer &customer : m_customers) {
            QStringList details;
            if (customer.companyName && !customer.companyName->isEmpty())
                details << *customer.companyName;
            details << customer.phone.value_or(QStringLiteral("—"));
            // The row's handler captures its own copy of the customer, since the next successful
            // search replaces m_customers.
            rows << sheetListRow(QStringLiteral("deliveryCustomerRow"), QStringLiteral("person"),
                                 customer.fullName, details.join(QStringLiteral(" · ")), this,
                                 [this, customer] { pick(PickedCustomer::of(customer)); });
        }
        m_list->setRows(rows);
    }

    // Only name and phone are trimmed and checked; company, address and landmark are passed on as
    // typed. When formAccepts() refuses, nothing is sent and the form stays open.
    void save()
    {
        const QString name = m_name->text().trimmed();
        const QString phone = m_phone->text().trimmed();
        if (!formAccepts(name, phone, CustomerText::nameEmpty(), CustomerText::phoneShort()))
            return;
        const NewDeliveryCustomer customer{name, m_company->text(), phone, m_address->toPlainText(),
                                           m_landmark->text()};
        // The first function starts the request and the second turns the created customer into the
        // picker's answer. The request captures the client itself and a copy of the form data, so
        // it relies neither on the dialog's fields nor on save()'s locals.
        saveNew<DeliveryCustomer>(
                [&api = m_api, customer] { return createDeliveryCustomer(api, customer); },
                [](const DeliveryCustomer &made) { return PickedCustomer::of(made); });
    }

    // Cancels a search still waiting in the debounce, so closing soon after a key press sends no
    // further request.
    void closing() override { m_debounce->stop(); }

    // Held by reference and not owned: the client must outlive the dialog.
    ApiClient &m_api;
    std::unique_ptr<SearchDebounce> m_debounce;
    // The result of the last successful search; a search in progress or a failed one does not
    // clear it.
    QList<DeliveryCustomer> m_customers;
    // Number of the newest search, compared with the number each reply carries.
    int m_searches = 0;
    bool m_loading = false;
    bool m_adding = false;

    QPushButton *m_new = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    DataLabel *m_error = nullptr;
    SheetList *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_phone = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_landmark = nullptr;
};

} // namespace

// The client is captured by reference and must stay alive as long as the picker is open. An empty
// debounce function is passed on as a null pointer, for which the dialog makes its own timer
// debounce; a filled one supplies a fresh object for the dialog to own.
void showDeliveryCustomerPicker(QWidget *context, ApiClient &api,
                                std::function<void(std::optional<PickedCustomer>)> done,
                                std::function<std::unique_ptr<SearchDebounce>()> debounce)
{
    PickerDialog<PickedCustomer>::open(
            context,
            [&api, debounce](AppDialog &dialog,
                             PickerDialog<PickedCustomer>::Answer answer) -> QWidget * {
                return new DeliveryCustomerDialog(dialog, std::move(answer), api,
                                                  debounce ? debounce() : nullptr);
            },
            std::move(done));
}

} // namespace velmora::pos
