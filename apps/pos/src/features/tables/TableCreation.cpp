/*
 * Leads from the choice "table or floor" to a created table in a chain of callbacks. The menu
 * closes with a word, openForm() turns it into a TableForm, the form closes with a map of the
 * typed values, and create() passes them to the sync service's table creator and reports the
 * outcome as a toast. A new floor takes the same path, since it comes into being with its first
 * table. The anchor widget is held through a QPointer all the way, because it may be deleted while
 * a dialog is open or a request is running.
 */
#include "TableCreation.h"

#include "core/auth/AuthService.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/pos.h"
#include "platform/i18n/keys/table.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

QLabel *fieldLabel(const char *key, QWidget *parent)
{
    auto *label = new QLabel(t(key), parent);
    setTextStyle(label, 13, QFont::DemiBold);
    return label;
}

QLineEdit *field(const QString &name, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    return edit;
}

// One choice of the creation menu: an icon in a tinted square, a title and a line.
QPushButton *option(const QString &name, const QString &icon, const QColor &color,
                    const char *title, const char *sub, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("outlined", true);
    // A push button works out its size from its own text and icon, not from a layout placed inside
    // it. This one has neither, so the height must be set by hand.
    button->setMinimumHeight(72);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 8, 12, 8);
    auto *square = new QLabel(button);
    square->setFixedSize(44, 44);
    square->setAlignment(Qt::AlignCenter);
    // A copy, since the icon below still needs the colour at full strength.
    QColor tint = color;
    tint.setAlphaF(0.12);
    square->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 10px;")
                                  .arg(tint.red())
                                  .arg(tint.green())
                                  .arg(tint.blue())
                                  .arg(tint.alphaF()));
    square->setPixmap(AppIcons::named(icon).pixmap(26, color, button->devicePixelRatioF()));
    row->addWidget(square);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(t(title), button);
    setTextStyle(heading, 15, QFont::Bold);
    texts->addWidget(heading);
    auto *line = new QLabel(t(sub), button);
    line->setProperty("secondary", true);
    setTextStyle(line, 12);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // The labels cover most of the button. Mouse events have to pass through them so that a click
    // on the icon or the text presses the button.
    for (QLabel *label : {square, heading, line})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// Callers check that the anchor still exists before they call this. `services` is used only to
// start the request and is not captured, so a reference is enough, while the callback keeps its
// own copy of `table` for the message.
void create(QPointer<QWidget> anchor, NewTable table, const TablePickerServices &services)
{
    QCoro::connect(
            services.sync().tableCreator().create(table, services.auth.state().tenantId),
            anchor.data(), [anchor, table](const TableCreation &result) {
                // The anchor carries the toast, so without it there is nowhere to report to; the
                // creation itself is not affected by this.
                if (!anchor)
                    return;
                switch (result.outcome) {
                case TableCreation::Outcome::sent:
                    // For number 5 on floor Salon the text reads: the table label, "5" in quotes,
                    // (Salon), then the "created" phrase.
                    TopToast::showSnack(anchor,
                                        SnackBar{t(tr::posTableLabel) + QStringLiteral(" \"")
                                                         + table.number + QStringLiteral("\" (")
                                                         + table.floor + QStringLiteral(") ")
                                                         + t(tr::tableTableCreatedToast),
                                                 AppTheme::success()});
                    break;
                case TableCreation::Outcome::keptLocally:
                    TopToast::showSnack(
                            anchor,
                            SnackBar{t(tr::tableSavedLocally), AppTheme::color(Semantic::warning)});
                    break;
                // Shows the reason that came with the refusal and no general text.
                case TableCreation::Outcome::refused:
                    TopToast::showSnack(
                            anchor, SnackBar{result.refusal, AppTheme::color(Semantic::danger)});
                    break;
                // Ends without a message.
                case TableCreation::Outcome::notSignedIn: break;
                }
            });
}

// Shows the form for one kind and passes its answer to create(). The services are moved into the
// callback, as this function returns long before the dialog is answered.
void openForm(QPointer<QWidget> anchor, TableForm::Kind kind, QStringList floors,
              TablePickerServices services)
{
    openAppDialog(
            [kind, floors](AppDialog &dialog) -> QWidget * {
                return new TableForm(dialog, kind, floors);
            },
            anchor,
            [anchor, services = std::move(services)](const std::optional<QVariant> &answer) {
                // Cancel closes the form with no answer, and then nothing is created.
                if (!answer || !anchor)
                    return;
                // The keys must match those TableForm::submit() writes. A misspelt one would not
                // fail here but give an empty text or 0 seats.
                const QVariantMap typed = answer->toMap();
                create(anchor,
                       NewTable{typed.value(QStringLiteral("number")).toString(),
                                typed.value(QStringLiteral("floor")).toString(),
                                typed.value(QStringLiteral("seats")).toLongLong()},
                       services);
            });
}

} // namespace

// Stands as item data for the entry "create a new floor". Code compares this data and not the
// visible text, which is translated.
const QString TableForm::kNewFloor = QStringLiteral("__new_floor__");

// One form serves both kinds. For a table it offers a list of floors with a name field that
// appears on demand; for a floor it shows the name field at once and asks for the number of the
// first table.
TableForm::TableForm(AppDialog &dialog, Kind kind, QStringList floors, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_kind(kind)
{
    setObjectName(kind == Kind::table ? QStringLiteral("newTableForm")
                                      : QStringLiteral("newFloorForm"));
    setMaximumWidth(360);
    setMinimumWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);

    const bool table = kind == Kind::table;
    auto *icon = new QLabel(this);
    icon->setPixmap(
            AppIcons::named(table ? QStringLiteral("table_restaurant") : QStringLiteral("layers"))
                    .pixmap(48, table ? AppTheme::control() : AppTheme::success(),
                            devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(t(table ? tr::tableNewTable : tr::tableNewFloor), this);
    setTextStyle(title, 18, QFont::Bold);
    column->addWidget(title, 0, Qt::AlignHCenter);

    // Only this branch creates the floor list and the label kept for hiding, so code outside it
    // has to test m_kind before using them.
    if (table) {
        column->addWidget(fieldLabel(tr::tableArea, this));
        m_floorList = new QComboBox(this);
        m_floorList->setObjectName(QStringLiteral("tableFloorList"));
        m_floorList->setMinimumHeight(AppTheme::kMinTouchSize);
        // The name is both the text and the data, so check() can read the data alone, whichever
        // entry is chosen.
        for (const QString &floor : floors)
            m_floorList->addItem(floor, floor);
        // Comes last: with floors A and B it has index 2. Without floors it is the only entry, and
        // a combo box selects its first entry by itself, so the index is then set back to -1;
        // otherwise the form would open asking for a new floor.
        m_floorList->addItem(AppIcons::named(QStringLiteral("add")).icon(AppTheme::control()),
                             t(tr::tableCreateNewFloorOption), kNewFloor);
        // Without any table the floor is "Salon", which the list does not show.
        m_floorList->setCurrentIndex(floors.isEmpty() ? -1 : 0);
        column->addWidget(m_floorList);
        m_floorNameLabel = fieldLabel(tr::tableFloorName, this);
        column->addWidget(m_floorNameLabel);
        m_floorName = field(QStringLiteral("tableFloorName"), t(tr::tableFloorNameHint), this);
        column->addWidget(m_floorName);
        const auto showName = [this] {
            // With nothing selected the data is empty, which differs from the marker, so the name
            // field stays hidden.
            const bool wanted = m_floorList->currentData().toString() == kNewFloor;
            m_floorNameLabel->setVisible(wanted);
            m_floorName->setVisible(wanted);
            if (wanted)
                m_floorName->setFocus();
        };
        // Connected after the list is filled, so filling it does not call showName or move the
        // focus. That is why the two widgets are hidden by hand below.
        connect(m_floorList, &QComboBox::currentIndexChanged, this, showName);
        m_floorNameLabel->setVisible(false);
        m_floorName->setVisible(false);
        column->addWidget(fieldLabel(tr::tableNumber, this));
        m_number = field(QStringLiteral("tableNumber"), t(tr::tableNumberHint), this);
    } else {
        auto *note = new QLabel(t(tr::tableFloorNeedsTable), this);
        note->setProperty("secondary", true);
        note->setWordWrap(true);
        column->addWidget(note);
        column->addWidget(fieldLabel(tr::tableFloorName, this));
        m_floorName = field(QStringLiteral("tableFloorName"), t(tr::tableFloorNameHint), this);
        column->addWidget(m_floorName);
        column->addWidget(fieldLabel(tr::tableFirstNumber, this));
        m_number = field(QStringLiteral("tableNumber"), t(tr::tableFirstNumberHint), this);
        // A new floor has no tables yet, so its first number can be suggested.
        m_number->setText(QStringLiteral("1"));
    }
    column->addWidget(m_number);
    column->addWidget(fieldLabel(tr::tableCapacity, this));
    m_seats = field(QStringLiteral("tableSeats"), QStringLiteral("4"), this);
    // Filled in as real text, since a placeholder is not part of text(). It is the same 4 that
    // check() falls back to.
    m_seats->setText(QStringLiteral("4"));
    // Only asks an on-screen keyboard for digits. Other text can still be typed, and check() deals
    // with it.
    m_seats->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_seats);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(t(tr::commonCancel), this);
    cancel->setObjectName(QStringLiteral("tableFormCancel"));
    cancel->setProperty("flat", true);
    // An empty answer tells the callback in openForm() to stop.
    connect(cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto *submit =
            new QPushButton(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()),
                            t(table ? tr::commonCreate : tr::tableCreateFloor), this);
    submit->setObjectName(QStringLiteral("tableFormSubmit"));
    submit->setMinimumHeight(AppTheme::kMinTouchSize);
    connect(submit, &QPushButton::clicked, this, &TableForm::submit);
    buttons->addWidget(submit);
    column->addSpacing(8);
    column->addLayout(buttons);
    (table ? m_number : m_floorName)->setFocus();
}

// Turns the fields into a NewTable, or shows what is lacking and gives none. Floor and number are
// required, while seats that cannot be read are replaced without a message.
std::optional<NewTable> TableForm::check()
{
    NewTable table;
    table.number = m_number->text().trimmed();
    bool ok = false;
    // Surrounding spaces are cut and the rest must be a whole number: " 6 " gives 6, while an
    // empty field or "six" gives 4.
    const qint64 seats = m_seats->text().trimmed().toLongLong(&ok);
    table.seats = ok ? seats : 4;
    if (m_kind == Kind::table) {
        // An index below 0 means the list was left without a choice, as when no floors exist, and
        // then the floor is "Salon".
        const QString chosen = m_floorList->currentIndex() < 0
                ? QStringLiteral("Salon")
                : m_floorList->currentData().toString();
        // The marker itself must not become a floor's name, so it is replaced by what was typed.
        table.floor = chosen == kNewFloor ? m_floorName->text().trimmed() : chosen;
    } else {
        table.floor = m_floorName->text().trimmed();
    }
    // The floor is checked first and each failure returns at once, so one message shows at a time
    // even when both are missing. A name of spaces only is empty after trimming.
    if (table.floor.isEmpty()) {
        TopToast::showSnack(this, SnackBar{t(tr::tableFloorNameRequired)});
        return std::nullopt;
    }
    if (table.number.isEmpty()) {
        TopToast::showSnack(this,
                            SnackBar{t(m_kind == Kind::table ? tr::tableNumberRequired
                                                             : tr::tableFirstNumberRequired)});
        return std::nullopt;
    }
    return table;
}

void TableForm::submit()
{
    // Without a valid table the dialog stays open with everything typed still in place.
    const std::optional<NewTable> table = check();
    if (!table)
        return;
    // The dialog answers with a QVariant, so the values travel as a map and are put together as a
    // NewTable again in openForm().
    m_dialog.closeWith(QVariantMap{{QStringLiteral("number"), table->number},
                                   {QStringLiteral("floor"), table->floor},
                                   {QStringLiteral("seats"), table->seats}});
}

// Opens the first of two dialogs. The floors are only carried along here, for the list in the
// table form.
void openTableCreateMenu(QWidget *anchor, const QStringList &floors, TablePickerServices services)
{
    // Taken before the dialog opens, as the callback runs later and cannot tell from a plain
    // pointer whether the widget still exists.
    QPointer<QWidget> guard(anchor);
    openAppDialog(
            [](AppDialog &dialog) -> QWidget * {
                auto *menu = new QWidget;
                menu->setObjectName(QStringLiteral("tableCreateMenu"));
                menu->setMinimumWidth(380);
                auto *column = new QVBoxLayout(menu);
                column->setContentsMargins(20, 20, 20, 20);
                column->setSpacing(10);
                auto *title = new QLabel(t(tr::tableCreateWhatTitle), menu);
                setTextStyle(title, 18, QFont::Bold);
                column->addWidget(title);
                auto *table = option(QStringLiteral("createTableOption"),
                                     QStringLiteral("table_restaurant"), AppTheme::control(),
                                     tr::tableNewTable, tr::tableNewTableSub, menu);
                // The dialog is the context because the callback holds a reference to it: the
                // connection ends when the dialog does.
                QObject::connect(table, &QPushButton::clicked, &dialog,
                                 [&dialog] { dialog.closeWith(QStringLiteral("table")); });
                column->addWidget(table);
                auto *floor =
                        option(QStringLiteral("createFloorOption"), QStringLiteral("layers"),
                               AppTheme::success(), tr::tableNewFloor, tr::tableNewFloorSub, menu);
                QObject::connect(floor, &QPushButton::clicked, &dialog,
                                 [&dialog] { dialog.closeWith(QStringLiteral("floor")); });
                column->addWidget(floor);
                return menu;
            },
            anchor,
            [guard, floors, services = std::move(services)](const std::optional<QVariant> &answer) {
                // Dismissed without a choice, or the page below is gone: the form is not opened.
                if (!answer || !guard)
                    return;
                // The menu answers with "table" or "floor" only, so testing for the first is
                // enough.
                openForm(guard,
                         answer->toString() == QLatin1String("table") ? TableForm::Kind::table
                                                                      : TableForm::Kind::floor,
                         floors, services);
            });
}

} // namespace velmora::pos
