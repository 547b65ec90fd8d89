/*
 * Shows a sheet with a search field above a stack of five faces, where a customer is found on the
 * server or created there, and hands the choice back to the caller. Typing restarts a debounce
 * that ends in searchNow, whose reply fills the list; a tapped row and a successful save both end
 * in pick. pick writes the shared answer before it closes the dialog, because the dialog's finish
 * handler reads it. showBody derives the visible face from the adding and loading flags, the error
 * text and the customers, so changes to these need a call to it.
 */
#include "features/customers/DeliveryCustomerPickerModal.h"

#include "core/customers/CustomerLimits.h"
#include "core/theme/AppTheme.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "features/customers/SheetParts.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/DataLabel.h"
#include "ui/theme/WidgetLook.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr qreal kCustomerSheetShare = 0.88;

// Runs only the last action given, once, when kDebounceMs pass without another restart. With a 350
// ms delay and restarts at 0 and 200 ms, the first action is overwritten and the second runs at
// about 550 ms.
class SheetTimerDebounce final : public SearchDebounce
{
public:
    SheetTimerDebounce()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(CustomerPickerSources::kDebounceMs);
        // The timer is a member, so this connection ends with it and the captured pointer cannot
        // outlive the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Calling an empty std::function throws, so an empty action is skipped.
            if (m_action)
                m_action();
        });
    }
    void restart(std::function<void()> action) override
    {
        m_action = std::move(action);
        // Starting a running QTimer begins its interval again, which is what pushes the action
        // back on each restart.
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

// The sheet's content. m_closed is its end state: once set, searches, replies and picks return
// without effect, even while the widget itself still exists.
class DeliveryCustomerSheet final : public QWidget
{
public:
    // Builds all faces first and searches last, since searchNow and showBody touch the error
    // label, the stack and the header button. A null debounce is replaced by the timer one, so
    // m_debounce is set before the first key press. The dialog and the API client are held by
    // reference and must outlive the sheet.
    DeliveryCustomerSheet(AppDialog &dialog, ApiClient &api,
                          std::shared_ptr<std::optional<PickedCustomer>> answer,
                          std::unique_ptr<SearchDebounce> debounce)
        : m_dialog(dialog)
        , m_api(api)
        , m_answer(std::move(answer))
        , m_debounce(debounce ? std::move(debounce) : std::make_unique<SheetTimerDebounce>())
    {
        setObjectName(QStringLiteral("deliveryCustomerPicker"));
        SheetFrame frame = buildSheetFrame(*this, dialog, QStringLiteral("person_search"),
                                           CustomerText::pickTitle(), kCustomerSheetShare);
        m_new = makeButton(ButtonRole::text, QStringLiteral("deliveryCustomerNew"),
                           CustomerText::newShort(), this);
        m_new->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::control()));
        m_new->setMinimumHeight(AppTheme::kMinTouchSize);
        connect(m_new, &QPushButton::clicked, this, [this] { showAdding(true); });
        frame.header->addWidget(m_new);

        m_search =
                customerLineField(QStringLiteral("deliveryCustomerSearch"),
                                  CustomerText::searchNameOrPhone(), CustomerLimits::kSearch, this);
        m_search->addAction(AppIcons::named(QStringLiteral("search")).icon(),
                            QLineEdit::LeadingPosition);
        // The debounce may come from the caller and keep its action for longer than the sheet
        // lives, so the action holds a QPointer and does nothing once the sheet is gone.
        connect(m_search, &QLineEdit::textChanged, this, [this] {
            m_debounce->restart([self = QPointer<DeliveryCustomerSheet>(this)] {
                if (self)
                    self->searchNow();
            });
        });
        frame.column->addWidget(m_search);
        frame.column->addWidget(hairline(this));

        m_body = new QStackedWidget(this);
        // The pages are added in the order of Face, because showBody uses the enum values as stack
        // indexes. Adding a page in another place means changing the enum too.
        m_body->addWidget(buildForm());
        auto *loading = new QWidget(m_body);
        (new QVBoxLayout(loading))
                ->addWidget(new CustomerBusyRing(36, loading), 0, Qt::AlignCenter);
        m_body->addWidget(loading);
        m_error = new DataLabel(m_body);
        m_error->setObjectName(QStringLiteral("deliveryCustomerError"));
        m_error->setWordWrap(true);
        m_error->setAlignment(Qt::AlignCenter);
        setTextColor(m_error, AppTheme::color(Semantic::danger));
        m_body->addWidget(m_error);
        m_body->addWidget(buildList());
        m_body->addWidget(buildEmpty());
        frame.column->addWidget(m_body, 1);

        // Covers every way the dialog can finish, a dismissal included: the pending search is
        // stopped and late replies are ignored.
        connect(&dialog, &AppDialog::finishedWith, this, [this] { closeDown(); });
        // The first search runs at once with the still empty field, without waiting for the
        // debounce.
        searchNow();
        m_search->setFocus();
    }

    // A sheet destroyed without a finished signal still stops its debounce here. After a normal
    // close this call returns at once.
    ~DeliveryCustomerSheet() override { closeDown(); }

private:
    // The values are page indexes in m_body, from formFace as 0 to emptyFace as 4.
    enum Face { formFace, loadingFace, errorFace, listFace, emptyFace };

    // Creates the new customer form as a child of m_body, so the stack has to exist first. The
    // fields are built once and reused: cancelling only hides the form, and company, address and
    // landmark keep their text for the next opening.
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
        m_message = customerErrorBanner(QStringLiteral("deliveryCustomerMessage"), face);
        column->addWidget(m_message);
        column->addStretch(1);
        m_buttons = addSheetFormButtons(column, face, QStringLiteral("deliveryCustomerForm"));
        // Cancel goes back to the search faces and leaves the dialog open.
        connect(m_buttons.cancel, &QPushButton::clicked, this, [this] { showAdding(false); });
        connect(m_buttons.save, &QPushButton::clicked, this, [this] { save(); });
        return face;
    }

    // Builds the scrolling list with nothing in it but a stretch. fillList puts its rows in front
    // of that stretch, which keeps a short list at the top.
    QWidget *buildList()
    {
        auto *scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("deliveryCustomerList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        m_rows = new QVBoxLayout(list);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        m_rows->addStretch(1);
        // The content gets its layout before this call, because QScrollArea does not show a widget
        // whose layout is added afterwards.
        scroll->setWidget(list);
        return scroll;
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
        connect(add, &QPushButton::clicked, this, [this] { showAdding(true); });
        column->addWidget(add, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return face;
    }

    // Picks one face by priority: the form, then loading, then an error, then the list or the
    // empty face. The form comes first so that a search reply arriving while someone is typing a
    // new customer cannot take the form away. An error counts only while its label has text.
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

    // Opens or leaves the form. The search text is carried over only on the way in, so a repeated
    // call with true does not overwrite what has been typed in the form.
    void showAdding(bool adding)
    {
        if (adding && !m_adding) {
            // The text searched goes where it belongs: a number into the phone.
            const QString query = m_search->text().trimmed();
            // Matches digits, plus signs, spaces and hyphens only, with at least one character.
            // "050-12" goes to the phone, "cafe 7" to the name, and an empty search fails the
            // match and leaves the name empty.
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
        if (adding)
            m_name->setFocus();
    }

    // Starts a search for the current text and shows the loading face. Each call takes the next
    // number, and a reply counts only if its number is still the latest: when search 3 has
    // started, the reply to search 2 is ignored and the loading face stays until 3 answers.
    void searchNow()
    {
        if (m_closed)
            return;
        const int number = ++m_searches;
        m_loading = true;
        // The old message has to go before the reply comes, or showBody would still show the error
        // face after a successful search.
        m_error->clear();
        showBody();
        // With the sheet as context the callback is not run once the sheet is destroyed; the
        // m_closed test inside covers a sheet that is closed but not yet deleted.
        QCoro::connect(searchDeliveryCustomers(m_api, m_search->text()), this,
                       [this, number](const Result<QList<DeliveryCustomer>> &found) {
                           // A superseded search's reply is dropped.
                           if (m_closed || number != m_searches)
                               return;
                           m_loading = false;
                           if (found.ok()) {
                               m_customers = found.value();
                               fillList();
                           } else {
                               m_error->setText(found.failure().message);
                           }
                           showBody();
                       });
    }

    // Rebuilds the rows from m_customers. Three customers give three rows, two hairlines between
    // them and the stretch, six layout items in all.
    void fillList()
    {
        // The loop stops at one item to keep the trailing stretch. takeAt hands over the item but
        // does not delete its widget, so both are deleted here.
        while (m_rows->count() > 1) {
            QLayoutItem *item = m_rows->takeAt(0);
            delete item->widget();
            delete item;
        }
        int index = 0;
        for (const DeliveryCustomer &customer : m_customers) {
            QStringList details;
            // The company is left out when absent or empty, while a missing phone is shown as a
            // dash, so the detail line always has at least one part.
            if (customer.companyName && !customer.companyName->isEmpty())
                details << *customer.companyName;
            details << customer.phone.value_or(QStringLiteral("—"));
            if (index > 0)
                m_rows->insertWidget(m_rows->count() - 1, hairline(this));
            // Inserting at count() - 1 puts the row just before the stretch, which keeps the
            // server's order. The row's action holds its own copy of the customer, so it does not
            // depend on m_customers, which the next search replaces.
            m_rows->insertWidget(
                    m_rows->count() - 1,
                    sheetListRow(QStringLiteral("deliveryCustomerRow"), QStringLiteral("person"),
                                 customer.fullName, details.join(QStringLiteral(" · ")), this,
                                 [this, customer] { pick(PickedCustomer::of(customer)); }));
            ++index;
        }
    }

    // Ends the sheet with a customer. The answer is stored first, since closing leads to the
    // handler that reads it, and closeDown runs before closeWith, so a second tap finds m_closed
    // set and cannot change the answer.
    void pick(const PickedCustomer &customer)
    {
        if (m_closed)
            return;
        *m_answer = customer;
        closeDown();
        m_dialog.closeWith(QVariant(true));
    }

    // Checks the form, creates the customer on the server and picks the result. The checks run
    // before the buttons go into the saving state, so a rejected form stays usable. Name and phone
    // are sent trimmed, the other fields as typed.
    void save()
    {
        const QString name = m_name->text().trimmed();
        const QString phone = m_phone->text().trimmed();
        if (name.isEmpty()) {
            showCustomerError(m_message, CustomerText::nameEmpty());
            return;
        }
        // The length is measured after trimming, and a phone of exactly kMinPhone characters
        // passes.
        if (phone.size() < CustomerLimits::kMinPhone) {
            showCustomerError(m_message, CustomerText::phoneShort());
            return;
        }
        m_buttons.setSaving(true);
        showCustomerError(m_message, {});
        const NewDeliveryCustomer customer{name, m_company->text(), phone, m_address->toPlainText(),
                                           m_landmark->text()};
        QCoro::connect(createDeliveryCustomer(m_api, customer), this,
                       [this](const Result<DeliveryCustomer> &made) {
                           if (m_closed)
                               return;
                           if (made.ok()) {
                               // The saving state is not taken back here, because pick closes the
                               // sheet. Only a failure gives the buttons back, with the form still
                               // filled in for another try.
                               pick(PickedCustomer::of(made.value()));
                               return;
                           }
                           m_buttons.setSaving(false);
                           showCustomerError(m_message, made.failure().message);
                       });
    }

    // Can be called repeatedly: pick, the finished signal and the destructor all come here, and
    // only the first call has an effect.
    void closeDown()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_debounce->stop();
    }

    AppDialog &m_dialog;
    ApiClient &m_api;
    // Shared with the finish handler, so the answer stays readable there whether or not the sheet
    // still exists.
    std::shared_ptr<std::optional<PickedCustomer>> m_answer;
    std::unique_ptr<SearchDebounce> m_debounce;
    QList<DeliveryCustomer> m_customers;
    // Number of the latest search, used to recognise outdated replies.
    int m_searches = 0;
    bool m_loading = false;
    bool m_adding = false;
    bool m_closed = false;

    QPushButton *m_new = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    DataLabel *m_error = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_phone = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_landmark = nullptr;
    QLabel *m_message = nullptr;
    SheetFormButtons m_buttons;
};

} // namespace

void showDeliveryCustomerPicker(QWidget *context, ApiClient &api,
                                std::function<void(std::optional<PickedCustomer>)> done,
                                std::function<std::unique_ptr<SearchDebounce>()> debounce)
{
    // Starts out empty and is filled only by pick, so a dismissed sheet gives done an empty
    // optional. The handler ignores the dialog's own result value for that reason.
    auto answer = std::make_shared<std::optional<PickedCustomer>>();
    // The API client is captured by reference and has to live as long as the dialog.
    openAppDialog(
            [&api, answer, debounce](AppDialog &dialog) -> QWidget * {
                return new DeliveryCustomerSheet(dialog, api, answer,
                                                 debounce ? debounce() : nullptr);
            },
            context,
            [answer, done = std::move(done)](std::optional<QVariant>) {
                if (done)
                    done(*answer);
            },
            true, AppDialog::Placement::bottomSheet);
}
