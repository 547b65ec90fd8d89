/*
 * Lets the user pick a courier from the fetched list or create one, and answers with the courier's
 * id and full name. The dialog is a stack of four faces: load() starts on the busy one and ends on
 * the error, on the list or, when there are no couriers, on the form. A row answers through pick()
 * and the form through saveNew(), both inherited from the picker base. The fetched couriers stay
 * in m_couriers, which also decides whether the form can be cancelled back to the list.
 */
#include "features/customers/CourierPickerDialog.h"

#include "core/customers/CustomerLimits.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "features/customers/PickerDialog.h"
#include "features/customers/SheetParts.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr qreal kCourierDialogShare = 0.85;

class CourierDialog final : public PickerDialog<PickedCourier>
{
public:
    CourierDialog(AppDialog &dialog, Answer answer, ApiClient &api)
        : PickerDialog(dialog, std::move(answer))
        , m_api(api)
    {
        setObjectName(QStringLiteral("courierPicker"));
        SheetFrame frame = buildSheetFrame(*this, dialog, QStringLiteral("delivery_dining"),
                                           t(tr::flowCourierPickTitle), kCourierDialogShare);
        m_new = addSheetNewButton(frame, *this, QStringLiteral("courierNew"),
                                  t(tr::flowCourierNew));
        connect(m_new, &QPushButton::clicked, this, [this] { showAdding(true); });
        frame.column->addWidget(hairline(this));

        m_body = new QStackedWidget(this);
        // The order of these four calls has to match the Face enum, because showFace() uses its
        // values as stack indexes: loading 0, error 1, form 2, list 3.
        m_body->addWidget(sheetLoadingFace(m_body));
        m_body->addWidget(buildError());
        m_body->addWidget(buildForm());
        m_list = new SheetList(QStringLiteral("courierList"), m_body);
        m_body->addWidget(m_list);
        frame.column->addWidget(m_body, 1);
        // Comes last because it switches faces at once and so needs the filled stack and the "new"
        // button.
        load();
    }

private:
    enum Face { loadingFace, errorFace, formFace, listFace };

    QWidget *buildError()
    {
        auto *face = new QWidget(m_body);
        auto *column = new QVBoxLayout(face);
        column->addStretch(1);
        column->addWidget(customerIconLabel(AppIcons::named(QStringLiteral("error_outline")),
                                            AppTheme::color(Semantic::danger), 36, face),
                          0, Qt::AlignHCenter);
        m_error = new DataLabel(face);
        m_error->setObjectName(QStringLiteral("courierError"));
        m_error->setWordWrap(true);
        m_error->setAlignment(Qt::AlignCenter);
        setTextColor(m_error, AppTheme::color(Semantic::danger));
        column->addWidget(m_error);
        auto *retry = makeButton(ButtonRole::secondary, QStringLiteral("courierRetry"),
                                 t(tr::flowCourierRetry), face);
        retry->setMinimumHeight(AppTheme::kMinTouchSize);
        // load() leaves this face straight away, so the button can't start a second read while one
        // is running.
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return face;
    }

    QWidget *buildForm()
    {
        auto *face = new QWidget(m_body);
        auto *column = new QVBoxLayout(face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(customerFieldLabel(t(tr::flowCourierNameLabel), face));
        m_name = customerLineField(QStringLiteral("courierName"), {}, CustomerLimits::kName, face);
        m_name->addAction(AppIcons::named(QStringLiteral("person")).icon(),
                          QLineEdit::LeadingPosition);
        column->addWidget(m_name);
        column->addWidget(customerFieldLabel(t(tr::flowCourierPhoneLabel), face));
        m_phone = customerLineField(QStringLiteral("courierPhone"), CustomerText::phoneSample(),
                                    CustomerLimits::kPhone, face);
        acceptPhoneCharactersOnly(m_phone);
        column->addWidget(m_phone);
        column->addWidget(customerFieldLabel(t(tr::flowCourierVehicleTypeLabel), face));
        m_vehicle = new QComboBox(face);
        m_vehicle->setObjectName(QStringLiteral("courierVehicle"));
        m_vehicle->setMinimumHeight(AppTheme::kMinTouchSize);
        // The label is what the user reads and the raw type goes along as item data. save() reads
        // the data, so the translated text doesn't reach the server.
        for (const QString &type : courierVehicleTypes())
            m_vehicle->addItem(courierVehicleLabel(type), type);
        column->addWidget(m_vehicle);
        column->addWidget(customerFieldLabel(t(tr::flowCourierPlateLabel), face));
        m_plate = customerLineField(QStringLiteral("courierPlate"), CustomerText::plateHint(), 20,
                                    face);
        column->addWidget(m_plate);
        m_formMessage = customerErrorBanner(QStringLiteral("courierMessage"), face);
        column->addWidget(m_formMessage);
        column->addStretch(1);
        m_formButtons = addSheetFormButtons(column, face, QStringLiteral("courierForm"));
        connect(m_formButtons.cancel, &QPushButton::clicked, this, [this] {
            // Without couriers there is no list to go back to.
            if (!m_couriers.isEmpty())
                showAdding(false);
        });
        connect(m_formButtons.save, &QPushButton::clicked, this, [this] { save(); });
        return face;
    }

    void showFace(Face face)
    {
        m_body->setCurrentIndex(face);
        // The button belongs to the list alone: on the form it would lead nowhere new, and while
        // loading or after an error it isn't known yet whether there are couriers.
        m_new->setVisible(face == listFace);
    }

    void showAdding(bool adding)
    {
        showFace(adding ? formFace : listFace);
        // Puts the cursor into the first field, so typing can begin without a tap.
        if (adding)
            m_name->setFocus();
    }

    // Fetches the couriers and picks the next face from the outcome. Runs once when the dialog is
    // built and again for each retry.
    void load()
    {
        showFace(loadingFace);
        QCoro::connect(fetchCouriers(m_api), this, [this](const Result<QList<Courier>> &read) {
            // With `this` as context, an answer that comes after the dialog's destruction is
            // dropped. This check also drops one that finds the dialog closed but not yet
            // destroyed.
            if (closed())
                return;
            if (!read.ok()) {
                m_error->setText(read.failure().message);
                showFace(errorFace);
                return;
            }
            // Has to be stored before the two calls below, which both work from it. With no
            // couriers isEmpty() is true and the form opens; with three the list shows.
            m_couriers = read.value();
            fillList();
            showAdding(m_couriers.isEmpty());
        });
    }

    void fillList()
    {
        QList<QWidget *> rows;
        for (const Courier &courier : m_couriers) {
            // A missing phone shows as a dash, and the vehicle follows only when there is one. No
            // phone and the type "car" give "— · " and the label for a car; a phone without a
            // vehicle stands alone.
            QString details = courier.phone.value_or(QStringLiteral("—"));
            if (courier.vehicleType && !courier.vehicleType->isEmpty())
                details += QStringLiteral(" · ") + courierVehicleLabel(*courier.vehicleType);
            // The row's callback holds its own copy of the courier, since it runs long after the
            // loop variable is gone.
            rows << sheetListRow(QStringLiteral("courierRow"), QStringLiteral("two_wheeler"),
                                 courier.fullName, details, this, [this, courier] {
                                     pick(PickedCourier{courier.id, courier.fullName});
                                 });
        }
        m_list->setRows(rows);
    }

    void save()
    {
        // Trimmed before the check, so a name of nothing but spaces counts as empty.
        const QString name = m_name->text().trimmed();
        const QString phone = m_phone->text().trimmed();
        // Gets the texts for both refusals, the missing name and the short phone; when it says no,
        // nothing is sent.
        if (!formAccepts(name, phone, t(tr::flowCourierNameRequired),
                         t(tr::flowCourierPhoneTooShort)))
            return;
        // Name and phone go out trimmed, the plate just as typed, which may be empty.
        const NewCourier courier{name, phone, m_vehicle->currentData().toString(), m_plate->text()};
        // The client is captured by itself and not through `this`, so making the request doesn't
        // touch the dialog. The answer is built from the courier the server returns, as the id is
        // only known from there.
        saveNew<Courier>([&api = m_api, courier] { return createCourier(api, courier); },
                         [](const Courier &made) {
                             return PickedCourier{made.id, made.fullName};
                         });
    }

    // Held by reference: the client has to outlive the dialog.
    ApiClient &m_api;
    QList<Courier> m_couriers;

    QPushButton *m_new = nullptr;
    QStackedWidget *m_body = nullptr;
    DataLabel *m_error = nullptr;
    SheetList *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QComboBox *m_vehicle = nullptr;
    QLineEdit *m_plate = nullptr;
};

} // namespace

// Compares exactly, case included. A type outside the four comes back unchanged, so the list still
// shows something for it, though untranslated.
QString courierVehicleLabel(const QString &vehicleType)
{
    if (vehicleType == QStringLiteral("motorcycle"))
        return t(tr::flowCourierVehicleMotorcycle);
    if (vehicleType == QStringLiteral("car"))
        return t(tr::flowCourierVehicleCar);
    if (vehicleType == QStringLiteral("bike"))
        return t(tr::flowCourierVehicleBike);
    if (vehicleType == QStringLiteral("foot"))
        return t(tr::flowCourierVehicleFoot);
    return vehicleType;
}

void showCourierPicker(QWidget *context, ApiClient &api,
                       std::function<void(std::optional<PickedCourier>)> done)
{
    // The builder runs with the dialog and the answer callback that open() supplies. `done` gets
    // the picked courier, or none when the dialog ends without one.
    PickerDialog<PickedCourier>::open(
            context,
            [&api](AppDialog &dialog, PickerDialog<PickedCourier>::Answer answer) -> QWidget * {
                return new CourierDialog(dialog, std::move(answer), api);
            },
            std::move(done));
}

} // namespace velmora::pos
