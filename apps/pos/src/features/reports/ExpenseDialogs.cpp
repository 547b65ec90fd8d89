/*
 * Lets a manager enter an expense, with an optional receipt photo, and create a category for it on
 * the way. ExpenseEditorDialog's save turns the form into a draft for the expenses service;
 * CategoryCreatorDialog opens from the editor and hands the new category back through a callback.
 * Both keep an idempotency key beside the request body it was made for, so a repeated try can be
 * recognised while a changed one counts as new. In both, m_busy blocks a second request while one
 * is running, and a failure leaves the dialog open with its message.
 */
#include "ExpenseDialogs.h"

#include "ReportsStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/reports/ExpensesService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/expenses.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroCore>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kExpenseEditorWidth = 400;
constexpr int kCategoryCreatorWidth = 360;
constexpr int kExpenseSwatch = 32;
constexpr int kExpenseFormMaxHeight = 700;
// The scrolling part asks for at most this height, which leaves 160 of the 700 for the title, the
// message line and the buttons. A form 480 high gets its 480; one of 620 gets 540 and scrolls.
constexpr int kExpenseFormBodyMax = 540;

// A field's label over the field.
QWidget *expenseField(const QString &label, QWidget *field, QWidget *parent)
{
    // The field may be created without a parent: it is moved into the box here, and the box then
    // owns it. Callers add the returned box to their layout, not the field.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new DataLabel(label, box);
    setTextStyle(caption, ReportsStyle::kSmallPx, QFont::DemiBold);
    setTextColor(caption, AppTheme::textSecondary());
    column->addWidget(caption);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// The line under a form where a failed save or upload says why.
DataLabel *expenseMessageLine(const QString &name, QWidget *parent)
{
    auto *line = new DataLabel(parent);
    line->setObjectName(name);
    line->setWordWrap(true);
    setTextStyle(line, ReportsStyle::kSmallPx, QFont::DemiBold);
    setTextColor(line, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    line->hide();
    return line;
}

// One colour a category may take: a circle, the chosen one ringed and ticked.
class ExpenseSwatch : public QAbstractButton
{
public:
    ExpenseSwatch(const QString &colour, QWidget *parent)
        : QAbstractButton(parent)
        , m_colour(QColor::fromString(colour))
    {
        setCheckable(true);
        // The circle is 32 across; the button around it takes a finger.
        setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(colour);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_colour);
        if (isChecked())
            painter.setPen(QPen(AppTheme::textPrimary2(), 3));
        else
            painter.setPen(Qt::NoPen);
        const QRectF circle(QPointF(width() - kExpenseSwatch, height() - kExpenseSwatch) / 2.0,
                            QSizeF(kExpenseSwatch, kExpenseSwatch));
        // The ring's pen is 3 wide and is drawn half inside and half outside the ellipse. Taking
        // 1.5 off each side of the 32 circle gives an ellipse of 29, and the ring brings it back
        // to 32 without spilling over.
        painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
        if (!isChecked())
            return;
        QPainterPath tick;
        // The points are measured from the corner of a 32 circle, so another kExpenseSwatch would
        // need other points. The stroke goes down from the left to (14, 21), then up to the right.
        tick.moveTo(circle.topLeft() + QPointF(9.5, 16.5));
        tick.lineTo(circle.topLeft() + QPointF(14, 21));
        tick.lineTo(circle.topLeft() + QPointF(22.5, 11.5));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
                QPen(AppTheme::onControl(), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }

private:
    QColor m_colour;
};

// Pairs the code stored in the draft with the key of its label. The order here is the order in the
// list, so CASH is what a new expense starts with, and showMethod compares against that same code.
// The labels are translated where the list is filled, so the static list itself holds no
// translated text.
const QList<std::pair<const char *, const char *>> &expenseMethods()
{
    static const QList<std::pair<const char *, const char *>> methods{
            {"CASH", tr::expensesMethodCash},
            {"CARD", tr::expensesMethodCard},
            {"BANK_TRANSFER", tr::expensesMethodBankTransfer},
            {"OTHER", tr::expensesMethodOther},
    };
    return methods;
}

} // namespace

// ---------------------------------------------------------------------------
// The expense editor

AppDialog *ExpenseEditorDialog::show(QWidget *context, const ExpensesSources &sources,
                                     QList<QJsonObject> categories,
                                     std::function<void(QJsonObject)> created,
                                     std::function<void(bool)> closed)
{
    // The form closes with true after a successful save; cancelling gives no value, which reaches
    // closed as false. Categories made on the way are reported through created at once, so the
    // caller hears of them even when the expense is then cancelled.
    return openAppDialogOf<bool>(
            [sources, categories = std::move(categories),
             created = std::move(created)](AppDialog &dialog) -> QWidget * {
                return new ExpenseEditorDialog(dialog, sources, categories, created);
            },
            context,
            [closed = std::move(closed)](std::optional<bool> saved) {
                if (closed)
                    closed(saved.value_or(false));
            });
}

// m_date reads m_sources while the members are being set up, so m_sources has to stay declared
// before it in the class. The clock comes from the sources when they have one, otherwise from the
// system.
ExpenseEditorDialog::ExpenseEditorDialog(AppDialog &dialog, const ExpensesSources &sources,
                                         QList<QJsonObject> categories,
                                         std::function<void(QJsonObject)> created, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_created(std::move(created))
    , m_cats(std::move(categories))
    , m_date(m_sources.now ? m_sources.now() : QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("expenseEditor"));
    setFixedWidth(kExpenseEditorWidth);
    setMaximumHeight(kExpenseFormMaxHeight);
    DialogScaffold scaffold(*this, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
    scaffold.setTitle(t(tr::expensesNewExpense), QStringLiteral("expenseEditorTitle"));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);

    // The category, and a new one beside it.
    auto *categoryRow = new QWidget(page);
    auto *categoryLine = new QHBoxLayout(categoryRow);
    categoryLine->setContentsMargins(0, 0, 0, 0);
    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("expenseCategory"));
    categoryLine->addWidget(expenseField(t(tr::expensesCategoryLabel), m_category, categoryRow), 1);
    m_newCategory = makeButton(ButtonRole::secondary, QStringLiteral("expenseNewCategory"),
                               QString(), categoryRow);
    m_newCategory->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::controlText()));
    m_newCategory->setToolTip(t(tr::expensesNewCategoryTooltip));
    connect(m_newCategory, &QPushButton::clicked, this, &ExpenseEditorDialog::createCategory);
    categoryLine->addWidget(m_newCategory, 0, Qt::AlignBottom);
    column->addWidget(categoryRow);
    // With no categories the box stays empty, and save stops there until one has been created.
    showCategories(m_cats.isEmpty() ? QString()
                                    : m_cats.first().value(QLatin1String("id")).toString());

    // The amount.
    auto *amountRow = new QWidget;
    auto *amountLine = new QHBoxLayout(amountRow);
    amountLine->setContentsMargins(0, 0, 0, 0);
    amountLine->setSpacing(6);
    auto *currency = new DataLabel(QStringLiteral("₼"), amountRow);
    setTextStyle(currency, ReportsStyle::kBodyPx, QFont::DemiBold);
    amountLine->addWidget(currency);
    m_amount = new QLineEdit(amountRow);
    m_amount->setObjectName(QStringLiteral("expenseAmount"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountLine->addWidget(m_amount, 1);
    column->addWidget(expenseField(t(tr::expensesAmountLabel), amountRow, page));
    m_amountError = expenseMessageLine(QStringLiteral("expenseAmountError"), page);
    m_amountError->setText(t(tr::expensesAmountInvalid));
    column->addWidget(m_amountError);
    connect(m_amount, &QLineEdit::textEdited, m_amountError, &QWidget::hide);

    // The date.
    m_dateButton = makeButton(ButtonRole::secondary, QStringLiteral("expenseDate"), QString());
    m_dateButton->setIcon(
            AppIcons::named(QStringLiteral("calendar_today")).icon(AppTheme::controlText()));
    connect(m_dateButton, &QPushButton::clicked, this, &ExpenseEditorDialog::pickDate);
    column->addWidget(expenseField(t(tr::expensesDateLabel), m_dateButton, page));

    // The payment method, and whether the cash left the till.
    m_method = new QComboBox;
    m_method->setObjectName(QStringLiteral("expenseMethod"));
    // Filled before the signal is connected: the first addItem changes the current index, and
    // showMethod would then reach for m_fromTill before it exists. That is why the constructor
    // calls showMethod itself at the end.
    for (const auto &[code, key] : expenseMethods())
        m_method->addItem(t(key), QString::fromLatin1(code));
    connect(m_method, &QComboBox::currentIndexChanged, this, &ExpenseEditorDialog::showMethod);
    column->addWidget(expenseField(t(tr::expensesMethodLabel), m_method, page));
    m_fromTill = new QCheckBox(t(tr::expensesFromTillCheck), page);
    m_fromTill->setObjectName(QStringLiteral("expenseFromTill"));
    m_fromTill->setChecked(true);
    m_fromTill->setMinimumHeight(AppTheme::kMinTouchSize);
    column->addWidget(m_fromTill);

    // The note.
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("expenseNote"));
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(2 * m_note->fontMetrics().lineSpacing() + 28);
    column->addWidget(expenseField(t(tr::expensesNoteLabel), m_note, page));

    // The receipt photo.
    m_photo = makeButton(ButtonRole::secondary, QStringLiteral("expensePhotoPick"),
                         t(tr::expensesPhotoAdd), page);
    m_photo->setIcon(AppIcons::named(QStringLiteral("photo_camera")).icon(AppTheme::controlText()));
    connect(m_photo, &QPushButton::clicked, this, &ExpenseEditorDialog::pickImage);
    column->addWidget(m_photo);
    column->addStretch();
    scroll->setWidget(page);
    // QScrollArea::setWidget turns the page's background filling on, so it is switched off after
    // that call and not before.
    page->setAutoFillBackground(false);
    // As much of the form as a terminal's window holds; the rest scrolls.
    scroll->setMinimumHeight(std::min(page->sizeHint().height(), kExpenseFormBodyMax));
    scaffold.body()->addWidget(scroll, 1);

    m_message = expenseMessageLine(QStringLiteral("expenseMessage"), this);
    scaffold.body()->addWidget(m_message);

    scaffold.actions()->addStretch();
    m_cancel = scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("expenseCancel"),
                                         t(tr::expensesCancel), std::nullopt);
    m_save = scaffold.addAction(ButtonRole::primary, QStringLiteral("expenseSave"),
                                t(tr::expensesSave));
    connect(m_save, &QPushButton::clicked, this, &ExpenseEditorDialog::save);

    setExpenseDate(m_date);
    showMethod();
}

QString ExpenseEditorDialog::chosenCategoryId() const
{
    return m_category->currentData().toString();
}

// Rebuilds the list from m_cats, with the name shown and the id kept as the entry's data, then
// selects by id. An id that is not in the list gives index -1, so nothing is selected, instead of
// the first entry being taken unnoticed.
void ExpenseEditorDialog::showCategories(const QString &chosenId)
{
    m_category->clear();
    for (const QJsonObject &category : m_cats)
        m_category->addItem(category.value(QLatin1String("name")).toString(),
                            category.value(QLatin1String("id")).toString());
    m_category->setCurrentIndex(m_category->findData(chosenId));
}

void ExpenseEditorDialog::showMethod()
{
    // The box keeps its tick while another method is chosen; only cash sends it.
    m_fromTill->setVisible(m_method->currentData().toString() == QLatin1String("CASH"));
}

// Keeps m_date and the button's text together, so later changes of the date go through here. The
// text shows the day alone, though a new expense also carries the time of opening and a picked day
// its first moment.
void ExpenseEditorDialog::setExpenseDate(const QDateTime &when)
{
    m_date = when;
    m_dateButton->setText(when.toString(QStringLiteral("dd.MM.yyyy")));
}

void ExpenseEditorDialog::pickDate()
{
    // Read at each opening of the calendar, so the last day offered is today even when the form
    // has been left open past midnight.
    const QDateTime now = m_sources.now ? m_sources.now() : QDateTime::currentDateTime();
    const QDate initial = m_date.date();
    openAppDialogOf<QDate>(
            [now, initial](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("expenseDatePicker"));
                DialogScaffold scaffold(*content, dialog, {.titleSize = 16});
                auto *calendar = new QCalendarWidget(content);
                calendar->setObjectName(QStringLiteral("expenseCalendar"));
                calendar->setLocale(QLocale(QStringLiteral("az")));
                calendar->setMinimumDate(QDate(2024, 1, 1));
                calendar->setMaximumDate(now.date());
                calendar->setSelectedDate(initial);
                calendar->setMinimumSize(380, 280);
                scaffold.body()->addWidget(calendar);
                // Either signal picks the day and closes, so there is no confirm button: clicked
                // comes from the mouse, activated from Enter or a double click.
                QObject::connect(calendar, &QCalendarWidget::clicked, content,
                                 [&dialog](QDate day) { dialog.closeWith(QVariant(day)); });
                QObject::connect(calendar, &QCalendarWidget::activated, content,
                                 [&dialog](QDate day) { dialog.closeWith(QVariant(day)); });
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("expenseDateCancel"),
                                          t(tr::expensesCancel), std::nullopt);
                return content;
            },
            this,
            [this](std::optional<QDate> day) {
                // Cancelling brings no day and leaves the date as it was. A picked day becomes its
                // first moment in local time, so choosing today again replaces the time of
                // opening.
                if (day && day->isValid())
                    setExpenseDate(day->startOfDay());
            });
}

// Locks the buttons that start a request or leave the dialog; the entry fields stay usable. save,
// pickImage and createCategory also test m_busy themselves.
void ExpenseEditorDialog::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_save, m_cancel, m_newCategory, m_photo})
        control->setEnabled(!busy);
    m_save->setText(busy ? QStringLiteral("…") : t(tr::expensesSave));
}

void ExpenseEditorDialog::showMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

// An amount that cannot be read shows its error, and either that or a missing category ends the
// save; after that the role is asked. Nothing is sent and no key is made until all three have
// passed.
void ExpenseEditorDialog::save()
{
    if (m_busy)
        return;
    const std::optional<qint64> qepik = expenseAmountQepik(m_amount->text().trimmed());
    m_amountError->setVisible(!qepik);
    const QString categoryId = chosenCategoryId();
    if (!qepik || categoryId.isEmpty())
        return;
    // Asked at the moment of saving, since the role can change while the form is open. Sources
    // that bring no such check count as not being a manager.
    if (!m_sources.isManager || !m_sources.isManager()) {
        showMessage(t(tr::expensesNotAllowed));
        return;
    }
    ExpenseDraft draft;
    draft.categoryId = categoryId;
    draft.amountQepik = *qepik;
    draft.expenseDate = m_date;
    draft.note = m_note->toPlainText();
    draft.paymentMethod = m_method->currentData().toString();
    draft.affectsCash = m_fromTill->isChecked();
    draft.invoiceImageUrl = m_imageUrl;
    // One key while the same expense is sent again; another expense is another request.
    const QByteArray body = expenseBody(draft);
    // m_keyBody is the body the key was made for. Pressing save again after a lost connection,
    // with nothing changed, finds the same body and sends the same key; a changed body gets a new
    // key first.
    if (m_key.isEmpty() || body != m_keyBody) {
        m_key = m_sources.newIdempotencyKey();
        m_keyBody = body;
    }
    setBusy(true);
    showMessage(QString());
    QCoro::connect(m_sources.service.createExpense(draft, m_key), this,
                   [this](const Result<> &saved) {
                       if (saved) {
                           m_dialog.closeWith(QVariant(true));
                           return;
                       }
                       // Failures other than a refusal keep the key: the expense may have been
                       // recorded and only the answer lost, and a new key would make the next try
                       // look like a second expense.
                       setBusy(false);
                       // A refusal recorded nothing: the next try is a new request.
                       if (saved.failure().kind == FailureKind::refused)
                           m_key.clear();
                       showMessage(saved.failure().message);
                   });
}

// The photo is uploaded as soon as it is picked, before the expense is saved; save then puts
// m_imageUrl into the draft. Without a picker in the sources the button does nothing.
void ExpenseEditorDialog::pickImage()
{
    if (m_busy || !m_sources.pickImage)
        return;
    m_sources.pickImage(
            this, [self = QPointer<ExpenseEditorDialog>(this)](std::optional<QString> path) {
                // The picker answers later: the form may be gone by then, the user may have chosen
                // nothing, or another request may have begun while it was open.
                if (!self || !path || self->m_busy)
                    return;
                self->setBusy(true);
                self->showMessage(QString());
                QCoro::connect(self->m_sources.service.uploadPhoto(*path), self.data(),
                               [self](const Result<std::optional<QString>> &uploaded) {
                                   self->setBusy(false);
                                   // A failed upload leaves an earlier photo's address in place. A
                                   // successful one replaces it, even when it brings no address,
                                   // and then the button offers to add a photo again.
                                   if (!uploaded) {
                                       self->showMessage(uploaded.failure().message);
                                       return;
                                   }
                                   self->m_imageUrl = uploaded.value();
                                   self->m_photo->setText(self->m_imageUrl
                                                                  ? t(tr::expensesPhotoAdded)
                                                                  : t(tr::expensesPhotoAdd));
                               });
            });
}

// The new category is added to this form's own list and selected there, then passed on through
// m_created so that whoever opened the form learns of it too.
void ExpenseEditorDialog::createCategory()
{
    if (m_busy)
        return;
    CategoryCreatorDialog::show(this, m_sources, [this](std::optional<QJsonObject> category) {
        if (!category)
            return;
        m_cats.append(*category);
        showCategories(category->value(QLatin1String("id")).toString());
        if (m_created)
            m_created(*category);
    });
}

// ---------------------------------------------------------------------------
// The category creator

AppDialog *CategoryCreatorDialog::show(QWidget *context, const ExpensesSources &sources,
                                       std::function<void(std::optional<QJsonObject>)> closed)
{
    return openAppDialog(
            [sources](AppDialog &dialog) -> QWidget * {
                return new CategoryCreatorDialog(dialog, sources);
            },
            context,
            [closed = std::move(closed)](std::optional<QVariant> value) {
                if (!closed)
                    return;
                if (value && value->canConvert<QJsonObject>())
                    closed(value->toJsonObject());
                else
                    closed(std::nullopt);
            });
}

// The fourth colour is the starting choice, so expenseCategoryColours must have at least four
// entries.
CategoryCreatorDialog::CategoryCreatorDialog(AppDialog &dialog, const ExpensesSources &sources,
                                             QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_colour(expenseCategoryColours().at(3))
{
    setObjectName(QStringLiteral("categoryCreator"));
    setFixedWidth(kCategoryCreatorWidth);
    DialogScaffold scaffold(*this, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
    scaffold.setTitle(t(tr::expensesCategoryTitle), QStringLiteral("categoryCreatorTitle"));

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("categoryName"));
    m_name->setPlaceholderText(t(tr::expensesCategoryHint));
    // Return works like the create button. The name field stays enabled during a request, so
    // Return can still arrive then and is ignored.
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            save();
    });
    scaffold.body()->addWidget(expenseField(t(tr::expensesCategoryName), m_name, this));

    auto *caption = new DataLabel(t(tr::expensesCategoryColour), this);
    setTextStyle(caption, ReportsStyle::kSmallPx, QFont::DemiBold);
    setTextColor(caption, AppTheme::textSecondary());
    scaffold.body()->addWidget(caption);
    auto *swatchRow = new QWidget(this);
    auto *swatches = new FlowLayout(swatchRow, 4);
    swatches->setContentsMargins(0, 0, 0, 0);
    for (const QString &colour : expenseCategoryColours()) {
        auto *swatch = new ExpenseSwatch(colour, swatchRow);
        swatch->setObjectName(QStringLiteral("categorySwatch"));
        // chooseColour finds the swatch by this property, so it must hold the same string that the
        // click passes on.
        swatch->setProperty("colour", colour);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] { chooseColour(colour); });
        swatches->addWidget(swatch);
        m_swatches.append(swatch);
    }
    scaffold.body()->addWidget(swatchRow);
    m_message = expenseMessageLine(QStringLiteral("categoryMessage"), this);
    scaffold.body()->addWidget(m_message);

    scaffold.actions()->addStretch();
    m_cancel = scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("categoryCancel"),
                                         t(tr::expensesCategoryCancel), std::nullopt);
    m_create = scaffold.addAction(ButtonRole::primary, QStringLiteral("categoryCreate"),
                                  t(tr::expensesCategoryCreate));
    connect(m_create, &QPushButton::clicked, this, &CategoryCreatorDialog::save);
    // Comes after the loop because it ticks the swatch of the starting colour, which needs the
    // swatches to be in m_swatches already.
    chooseColour(m_colour);
    // The dialog gives its content the focus when it opens; the name takes it then.
    setFocusProxy(m_name);
}

// Makes the swatches act as a group with one choice. A click on the ticked swatch first unticks
// it, since it is checkable, and this pass ticks it again. setChecked does not emit clicked, so
// the loop does not set off further calls.
void CategoryCreatorDialog::chooseColour(const QString &colour)
{
    m_colour = colour;
    for (QWidget *swatch : m_swatches)
        static_cast<QAbstractButton *>(swatch)->setChecked(swatch->property("colour").toString()
                                                           == colour);
}

void CategoryCreatorDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_create->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_create->setText(busy ? QStringLiteral("…") : t(tr::expensesCategoryCreate));
}

void CategoryCreatorDialog::save()
{
    if (m_busy)
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        TopToast::showSnack(this,
                            SnackBar{.content = t(tr::expensesCategoryNameEmpty),
                                     .backgroundColor = AppTheme::color(Semantic::danger)});
        return;
    }
    // Used for comparison and not sent: name and colour are joined with a line break, so a change
    // to either gives a different body and with it a new key.
    const QByteArray body = name.toUtf8() + '\n' + m_colour.toLatin1();
    if (m_key.isEmpty() || body != m_keyBody) {
        m_key = m_sources.newIdempotencyKey();
        m_keyBody = body;
    }
    setBusy(true);
    m_message->hide();
    QCoro::connect(m_sources.service.createCategory(name, m_colour, m_key), this,
                   [this](const Result<QJsonObject> &created) {
                       if (created) {
                           m_dialog.closeWith(QVariant(created.value()));
                           return;
                       }
                       setBusy(false);
                       // As in the expense editor, the next try after a refusal gets a new key;
                       // after another kind of failure the same name and colour go out again under
                       // the old one.
                       if (created.failure().kind == FailureKind::refused)
                           m_key.clear();
                       m_message->setText(created.failure().message);
                       m_message->show();
                   });
}

} // namespace velmora::pos
