/*
 * Lists a restaurant's couriers in a bottom sheet and hands back the one picked, or one just
 * created through the inline form. showCourierPicker() creates a shared, empty answer;
 * CourierSheet fills it in pick(), and the finish callback passes it to the caller. load() fetches
 * the couriers and chooses the list, form or error page. Both server calls return through
 * callbacks that first check m_closed, so a late reply cannot alter an answer already given.
 */
#include "features/customers/CourierPickerModal.h"

#include "core/customers/CustomerLimits.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/theme/AppTheme.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "features/customers/SheetParts.h"
#include "i18n/TextKeys.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/DataLabel.h"
#include "ui/theme/WidgetLook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr qreal kCourierSheetShare = 0.85;

class CourierSheet final : public QWidget
{
public:
    // load() comes last because showFace() and the reply use m_new, m_body, m_error and m_rows,
    // which are null until the header and pages are built.
    CourierSheet(AppDialog &dialog, ApiClient &api,
                 std::shared_ptr<std::optional<PickedCourier>> answer)
        : m_dialog(dialog)
        , m_api(api)
        , m_answer(std::move(answer))
    {
        setObjectName(QStringLiteral("courierPicker"));
        SheetFrame frame = buildSheetFrame(*this, dialog, QStringLiteral("delivery_dining"),
                                           t(tr::flowCourierPickTitle), kCourierSheetShare);
        m_new = makeButton(ButtonRole::text, QStringLiteral("courierNew"), t(tr::flowCourierNew),
                           this);
        m_new->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::control()));
        m_new->setMinimumHeight(AppTheme::kMinTouchSize);
        connect(m_new, &QPushButton::clicked, this, [this] { showAdding(true); });
        frame.header->addWidget(m_new);
        frame.column->addWidget(hairline(this));

        // Pages go in the order of the Face values, since showFace() uses the enum value as the
        // page index. Adding or moving a page means changing Face in step.
        m_body = new QStackedWidget(this);
        auto *loading = new QWidget(m_body);
        auto *loadingColumn = new QVBoxLayout(loading);
        loadingColumn->addWidget(new CustomerBusyRing(36, loading), 0, Qt::AlignCenter);
        m_body->addWidget(loading);
        m_body->addWidget(buildError());
        m_body->addWidget(buildForm());
        m_body->addWidget(buildList());
        frame.column->addWidget(m_body, 1);

        // Covers dismissal too, where pick() does not run: replies that arrive between the close
        // and the destruction of the sheet find m_closed set.
        connect(&dialog, &AppDialog::finishedWith, this, [this] { m_closed = true; });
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
        // The item shows the translated label but carries the raw type as data; save() sends the
        // data, so the server value does not depend on the terminal's language.
        for (const QString &type : courierVehicleTypes())
            m_vehicle->addItem(courierVehicleLabel(type), type);
        column->addWidget(m_vehicle);
        column->addWidget(customerFieldLabel(t(tr::flowCourierPlateLabel), face));
        m_plate = customerLineField(QStringLiteral("courierPlate"), CustomerText::plateHint(), 20,
                                    face);
        column->addWidget(m_plate);
        m_message = customerErrorBanner(QStringLiteral("courierMessage"), face);
        column->addWidget(m_message);
        column->addStretch(1);
        m_buttons = addSheetFormButtons(column, face, QStringLiteral("courierForm"));
        connect(m_buttons.cancel, &QPushButton::clicked, this, [this] {
            // Without couriers there is no list to go back to.
            if (!m_couriers.isEmpty())
                showAdding(false);
        });
        connect(m_buttons.save, &QPushButton::clicked, this, [this] { save(); });
        return face;
    }

    QWidget *buildList()
    {
        auto *scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("courierList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        m_rows = new QVBoxLayout(list);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        // This stretch stays the last item: rows go in before it, and it keeps a short list at the
        // top instead of spreading the rows out.
        m_rows->addStretch(1);
        scroll->setWidget(list);
        return scroll;
    }

    // Ties the add button to the page: it is visible on the list alone, so it cannot be pressed
    // while loading, after an error or with the form already open.
    void showFace(Face face)
    {
        m_body->setCurrentIndex(face);
        m_new->setVisible(face == listFace);
    }

    void showAdding(bool adding)
    {
        m_adding = adding;
        showFace(adding ? formFace : listFace);
        if (adding)
            m_name->setFocus();
    }

    // Passing `this` to QCoro::connect drops the reply if the sheet is destroyed; the m_closed
    // check handles a sheet that is closed but still exists.
    void load()
    {
        showFace(loadingFace);
        QCoro::connect(fetchCouriers(m_api), this, [this](const Result<QList<Courier>> &read) {
            if (m_closed)
                return;
            if (!read.ok()) {
                m_error->setText(read.failure().message);
                showFace(errorFace);
                return;
            }
            m_couriers = read.value();
            fillList();
            showAdding(m_couriers.isEmpty());
        });
    }

    void fillList()
    {
        // takeAt() only detaches the layout item, so the widget and the item are deleted
        // separately. Stopping at one item leaves the stretch in place.
        while (m_rows->count() > 1) {
            QLayoutItem *item = m_rows->takeAt(0);
            delete item->widget();
            delete item;
        }
        int index = 0;
        for (const Courier &courier : m_couriers) {
            // The dash stands in for a missing phone, and a missing or empty vehicle type adds
            // nothing. No phone and type "car" give "— · " followed by the translated word for
            // car.
            QString details = courier.phone.value_or(QStringLiteral("—"));
            if (courier.vehicleType && !courier.vehicleType->isEmpty())
                details += QStringLiteral(" · ") + courierVehicleLabel(*courier.vehicleType);
            // Separators go before each row except the first, so three couriers get two lines.
            // Index count() - 1 is the place just before the stretch: 0 for the first row, then 1
            // for the next line and 2 for its row.
            if (index > 0)
                m_rows->insertWidget(m_rows->count() - 1, hairline(this));
            m_rows->insertWidget(m_rows->count() - 1,
                                 sheetListRow(QStringLiteral("courierRow"),
                                              QStringLiteral("two_wheeler"), courier.fullName,
                                              details, this, [this, courier] {
                                                  pick(PickedCourier{courier.id, courier.fullName});
                                              }));
            ++index;
        }
    }

    // Both a tapped row and a newly created courier end here. The answer must be written before
    // closeWith(), because the finish callback reads it; the QVariant passed along is ignored
    // there. With m_closed set, a second tap does nothing.
    void pick(const PickedCourier &courier)
    {
        if (m_closed)
            return;
        *m_answer = courier;
        m_closed = true;
        m_dialog.closeWith(QVariant(true));
    }

    // Checks the input, sends it and, on success, picks the new courier. The form stays in its
    // saving state until a failure, which restores the buttons and keeps the typed text for
    // another try.
    void save()
    {
        const QString name = m_name->text().trimmed();
        const QString phone = m_phone->text().trimmed();
        if (name.isEmpty()) {
            showCustomerError(m_message, t(tr::flowCourierNameRequired));
            return;
        }
        // Counts characters after trimming, so inner blanks, "+" and "-" count as well as digits;
        // exactly kMinPhone characters pass.
        if (phone.size() < CustomerLimits::kMinPhone) {
            showCustomerError(m_message, t(tr::flowCourierPhoneTooShort));
            return;
        }
        m_buttons.setSaving(true);
        showCustomerError(m_message, {});
        const NewCourier courier{name, phone, m_vehicle->currentData().toString(), m_plate->text()};
        QCoro::connect(createCourier(m_api, courier), this, [this](const Result<Courier> &made) {
            if (m_closed)
                return;
            if (made.ok()) {
                pick(PickedCourier{made.value().id, made.value().fullName});
                return;
            }
            m_buttons.setSaving(false);
            showCustomerError(m_message, made.failure().message);
        });
    }

    AppDialog &m_dialog;
    ApiClient &m_api;
    // Shared with the finish callback, so the pick does not depend on the sheet still existing
    // when it is read.
    std::shared_ptr<std::optional<PickedCourier>> m_answer;
    QList<Courier> m_couriers;
    bool m_adding = false;
    // Set once and never cleared; from then on pick() and the server replies do nothing.
    bool m_closed = false;

    QPushButton *m_new = nullptr;
    QStackedWidget *m_body = nullptr;
    DataLabel *m_error = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QComboBox *m_vehicle = nullptr;
    QLineEdit *m_plate = nullptr;
    QLabel *m_message = nullptr;
    SheetFormButtons m_buttons;
};

} // namespace

// Matches exactly and by case: "car" is translated, "Car" comes back as it is. A type added to
// courierVehicleTypes() needs a case here, or the form and the rows show it raw.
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

// The factory captures `api` by reference, so the client must outlive the dialog, while `answer`
// is a shared pointer held by both the sheet and the finish callback.
void showCourierPicker(QWidget *context, ApiClient &api,
                       std::function<void(std::optional<PickedCourier>)> done)
{
    auto answer = std::make_shared<std::optional<PickedCourier>>();
    openAppDialog(
            [&api, answer](AppDialog &dialog) -> QWidget * {
                return new CourierSheet(dialog, api, answer);
            },
            context,
            [answer, done = std::move(done)](std::optional<QVariant>) {
                // Still empty unless pick() ran, which is how the caller tells a dismissal from a
                // choice.
                if (done)
                    done(*answer);
            },
            true, AppDialog::Placement::bottomSheet);
}
