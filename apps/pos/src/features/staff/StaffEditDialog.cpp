/*
 * Builds the form for one staff account and turns its buttons into repository and card calls. The
 * constructor lays out a header, a scrolling page of fields and a footer, and refreshRole() then
 * paints what depends on the selected role. Saving and deleting share the m_saving flag, so one
 * cannot start while the other waits for its answer; card linking and unlinking run without that
 * flag. Answers arrive through QCoro::connect with the dialog as context. A successful save or
 * deletion closes the dialog with true, while a failure and the card results appear in the two
 * banners and leave it open.
 */
#include "StaffEditDialog.h"

#include "StaffStyle.h"

#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/staff/StaffCardLinks.h"
#include "core/staff/StaffRanks.h"
#include "core/staff/StaffRepository.h"
#include "core/staff/StaffRole.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/mod.h"
#include "platform/i18n/keys/set.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/ToggleSwitch.h"
#include "ui/nfc/CardScanDialog.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The payment permission's texts are fixed Azerbaijani, the same in every language.
const QString kPaymentTitle = QStringLiteral("Ödəniş qəbul edə bilər");
const QString kPaymentOn = QStringLiteral("Nağd/kart ödənişlərini özü təsdiq edə bilir");
const QString kPaymentOff = QStringLiteral("Ödəniş üçün Manager çağırılmalıdır (çek çıxara bilər)");

// Holds for exactly four digits: "0042" passes, "42" and an empty text do not. The empty PIN an
// edit may carry is let through by save(), not here.
bool isFourDigits(const QString &pin)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    return fourDigits.match(pin).hasMatch();
}

// Decides whether refreshRole() shows the payment row. The codes are compared exactly, letter case
// included.
bool takesPayments(const QString &role)
{
    return role == QLatin1String("WAITER") || role == QLatin1String("CASHIER");
}

// A banner under the fields: an icon and a line on a tint of its colour.
RoundedPanel *banner(const QString &objectName, const QString &icon, const QColor &colour,
                     DataLabel **textOut, QWidget *parent)
{
    auto *panel =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.12), colour, 10, parent);
    panel->setObjectName(objectName);
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto *glyph = new QLabel(panel);
    glyph->setPixmap(AppIcons::named(icon).pixmap(20, colour, panel->devicePixelRatioF()));
    line->addWidget(glyph, 0, Qt::AlignTop);
    auto *text = new DataLabel(panel);
    // The text's name derives from the banner's: "staffEditError" gives "staffEditErrorText".
    text->setObjectName(objectName + QStringLiteral("Text"));
    text->setWordWrap(true);
    setTextColor(text, colour);
    setTextStyle(text, 13, QFont::DemiBold);
    line->addWidget(text, 1);
    // Hidden explicitly, so that showing the page does not show an empty banner; showError() and
    // showInfo() reveal it once there is text.
    panel->hide();
    *textOut = text;
    return panel;
}

} // namespace

// Without a member the dialog is in its new-account state, which isNew() reads from m_member: the
// role starts as CASHIER and payments are on. The initializers depend on the declaration order in
// the class. m_member must come before m_role and m_canAcceptPayment, because both read it after
// the parameter has been moved away.
StaffEditDialog::StaffEditDialog(AppDialog &dialog, StaffEditSources sources,
                                 std::optional<StaffMember> member, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(std::move(sources))
    , m_member(std::move(member))
    , m_role(m_member ? m_member->role : QStringLiteral("CASHIER"))
    , m_canAcceptPayment(m_member ? m_member->canAcceptPayment : true)
{
    setObjectName(QStringLiteral("staffEditDialog"));
    setMaximumSize(StaffStyle::kDialogMaxWidth, StaffStyle::kDialogMaxHeight);
    // The minimum width equals the maximum width, so the width is fixed and the height alone can
    // vary, up to its maximum.
    setMinimumWidth(StaffStyle::kDialogMaxWidth);
    // Margins and spacing are zero because the header, the page and the footer each set their own.
    DialogScaffold scaffold(*this, dialog,
                            {.margins = {0, 0, 0, 0},
                             .spacing = 0,
                             .titleSize = StaffStyle::kTitlePx,
                             .titleWeight = QFont::Bold});

    // Header: the person on a square in the role's colour, the title, close.
    auto *headerRow = new QWidget(this);
    auto *header = new QHBoxLayout(headerRow);
    header->setContentsMargins(20, 16, 12, 8);
    header->setSpacing(12);
    // Created without colours; refreshRole() sets them, and the icon's pixmap, from the selected
    // role.
    m_headerSquare = new RoundedPanel(QColor(), QColor(), 10, headerRow);
    m_headerSquare->setFixedSize(StaffStyle::kHeaderSquare, StaffStyle::kHeaderSquare);
    auto *squareLayout = new QVBoxLayout(m_headerSquare);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    m_headerIcon = new QLabel(m_headerSquare);
    squareLayout->addWidget(m_headerIcon, 0, Qt::AlignCenter);
    header->addWidget(m_headerSquare);
    auto *title = new DataLabel(
            isNew() ? t(tr::modStaffEditTitleNew) : t(tr::modStaffEditTitleEdit), headerRow);
    title->setObjectName(QStringLiteral("staffEditTitle"));
    setTextStyle(title, StaffStyle::kTitlePx, QFont::Bold);
    header->addWidget(title, 1);
    QToolButton *close = makeBareIconButton(QStringLiteral("staffEditClose"),
                                            AppIcons::named(QStringLiteral("close")),
                                            AppTheme::textSecondary(), 22, headerRow);
    // Closes also while a save runs; its answer then changes nothing.
    connect(close, &QToolButton::clicked, this, [this] { m_dialog.closeWith(QVariant(false)); });
    header->addWidget(close);
    scaffold.body()->addWidget(headerRow);

    // The fields scroll on their own, so the header and the footer with the save button stay in
    // view when the content is taller than the dialog.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("staffEditScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fields stand on the dialog's own card.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 12);
    column->setSpacing(12);
    // The section builders and field() return widgets without a parent. Adding them to the page's
    // layout makes the page their owner.
    column->addWidget(buildRoleSection());

    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("staffName"));
    m_name->setPlaceholderText(t(tr::modStaffEditNameHint));
    m_name->setText(m_member ? m_member->fullName : QString());
    column->addWidget(field(t(tr::modStaffEditNameLabel), m_name));

    m_email = new QLineEdit(page);
    m_email->setObjectName(QStringLiteral("staffEmail"));
    m_email->setPlaceholderText(t(tr::modStaffEditEmailHint));
    // Input hints advise an on-screen keyboard and filter nothing, so save() still checks the
    // address.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setText(m_member ? m_member->email : QString());
    column->addWidget(field(t(tr::modStaffEditEmailLabel), m_email));

    QWidget *passwordEye = nullptr;
    // Starts empty for an existing member too, as no stored password is filled in. The eye button
    // comes back through the pointer and is placed beside the field by field().
    m_password = secretEdit(QStringLiteral("staffPassword"), &passwordEye);
    m_password->setPlaceholderText(t(tr::modStaffEditPasswordHint));
    column->addWidget(field(isNew() ? t(tr::modStaffEditPasswordLabelNew)
                                    : t(tr::modStaffEditPasswordLabelEdit),
                            m_password, passwordEye));

    QWidget *pinEye = nullptr;
    m_pin = secretEdit(QStringLiteral("staffPin"), &pinEye);
    m_pin->setPlaceholderText(t(tr::modStaffEditPinHint));
    m_pin->setMaxLength(4);
    // The pattern accepts zero to four digits, so an empty or half-typed PIN is valid input at
    // this point. Whether it is complete is checked in save() and writeCard().
    m_pin->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_pin));
    // Added to the hints secretEdit() has set; assigning the digits hint alone would drop the
    // sensitive-data and no-prediction hints.
    m_pin->setInputMethodHints(m_pin->inputMethodHints() | Qt::ImhDigitsOnly);
    column->addWidget(field(isNew() ? t(tr::modStaffEditPinLabel) : t(tr::modStaffEditPinLabelEdit),
                            m_pin, pinEye));

    column->addWidget(buildCardSection());
    m_errorBanner = banner(QStringLiteral("staffEditError"), QStringLiteral("error_outline"),
                           AppTheme::color(Semantic::danger), &m_errorText, page);
    column->addWidget(m_errorBanner);
    m_infoBanner = banner(QStringLiteral("staffEditInfo"), QStringLiteral("check_circle"),
                          AppTheme::success(), &m_infoText, page);
    column->addWidget(m_infoBanner);
    column->addStretch();
    scroll->setWidget(page);
    scaffold.body()->addWidget(scroll, 1);

    // Footer: delete (an existing member), cancel, save.
    auto *footer = new QWidget(this);
    auto *actions = new QHBoxLayout(footer);
    actions->setContentsMargins(20, 8, 20, 16);
    actions->setSpacing(8);
    // For a new account m_delete stays null, which is why setSaving() tests it before use.
    if (!isNew()) {
        m_delete = makeButton(ButtonRole::secondary, QStringLiteral("staffEditDelete"),
                              t(tr::commonDelete), footer);
        m_delete->setIcon(AppIcons::named(QStringLiteral("delete_outline"))
                                  .icon(AppTheme::color(Semantic::danger)));
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1;"
                                               " border-radius: 10px; padding: 8px 14px;"
                                               " background: transparent; }")
                                        .arg(AppTheme::color(Semantic::danger).name()));
        connect(m_delete, &QPushButton::clicked, this, &StaffEditDialog::confirmDelete);
        actions->addWidget(m_delete);
    }
    // The stretch keeps delete at one end of the row, away from cancel and save at the other.
    actions->addStretch();
    m_cancel = makeButton(ButtonRole::secondary, QStringLiteral("staffEditCancel"),
                          t(tr::commonCancelShort), footer);
    // Gives the same false answer as the close button, but setSaving() disables this one while a
    // request runs.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(QVariant(false)); });
    actions->addWidget(m_cancel);
    m_save = makeButton(ButtonRole::primary, QStringLiteral("staffEditSave"), t(tr::commonSave),
                        footer);
    m_save->setMinimumHeight(AppTheme::kMinTouchSize);
    connect(m_save, &QPushButton::clicked, this, &StaffEditDialog::save);
    actions->addWidget(m_save);
    scaffold.body()->addWidget(footer);

    // Must come last: it uses the header square, the role chips, the card section and the save
    // button, and these pointers are null until the code above has run.
    refreshRole();
}

// Makes the role chips, the description and the payment row. Chip styles, the description's text
// and the row's visibility are left to refreshRole(), so they are set in one place for the first
// display and for later changes.
QWidget *StaffEditDialog::buildRoleSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *label = new DataLabel(t(tr::modStaffEditRoleLabel), section);
    setTextStyle(label, 13, QFont::DemiBold);
    setTextColor(label, AppTheme::textSecondary());
    column->addWidget(label);
    // The chips wrap when the dialog is narrower than the five of them.
    auto *chipsHolder = new QWidget(section);
    auto *chips = new FlowLayout(chipsHolder, 6);
    chips->setContentsMargins(0, 0, 0, 0);
    // writerRole may be unset, and calling an empty std::function throws. An empty role then goes
    // to the rank rule.
    const QString writer = m_sources.writerRole ? m_sources.writerRole() : QString();
    // The rank rule gets the writer's role, the account's present role and the wanted role. A new
    // account has no present role, hence nullopt.
    const std::optional<QString> present =
            m_member ? std::optional<QString>(m_member->role) : std::nullopt;
    for (const StaffRole &role : StaffRole::catalogue()) {
        auto *chip = new QPushButton(role.label, chipsHolder);
        // The object name also stores the chip's role code: refreshRole() cuts off the prefix to
        // get it back, so the prefix must be the same in both places.
        chip->setObjectName(QStringLiteral("staffRole_") + role.code);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(AppTheme::kMinTouchSize);
        // Only the roles the rank rule lets this writer give are offered.
        chip->setEnabled(mayWriteStaffAccount(writer, present, role.code));
        // The code is captured by value, because the click comes long after the loop variable is
        // gone.
        connect(chip, &QPushButton::clicked, this, [this, code = role.code] { setRole(code); });
        m_roleChips.append(chip);
        chips->addWidget(chip);
    }
    column->addWidget(chipsHolder);
    m_roleDescription = new DataLabel(section);
    m_roleDescription->setObjectName(QStringLiteral("staffRoleDescription"));
    m_roleDescription->setWordWrap(true);
    QFont italic = m_roleDescription->font();
    italic.setItalic(true);
    setTextStyle(m_roleDescription, italic, StaffStyle::kSmallPx);
    setTextColor(m_roleDescription, AppTheme::textSecondary());
    column->addWidget(m_roleDescription);

    m_paymentRow = new QWidget(section);
    m_paymentRow->setObjectName(QStringLiteral("staffPaymentRow"));
    auto *line = new QHBoxLayout(m_paymentRow);
    line->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new DataLabel(kPaymentTitle, m_paymentRow);
    setTextStyle(heading, 14, QFont::DemiBold);
    texts->addWidget(heading);
    m_paymentSubtitle = new DataLabel(m_paymentRow);
    m_paymentSubtitle->setObjectName(QStringLiteral("staffPaymentSubtitle"));
    m_paymentSubtitle->setWordWrap(true);
    setTextStyle(m_paymentSubtitle, StaffStyle::kSmallPx);
    setTextColor(m_paymentSubtitle, AppTheme::textSecondary());
    texts->addWidget(m_paymentSubtitle);
    line->addLayout(texts, 1);
    m_paymentSwitch = new ToggleSwitch(m_paymentRow);
    m_paymentSwitch->setObjectName(QStringLiteral("staffPaymentSwitch"));
    // Set before the signal is connected, so the starting value does not run the handler; the
    // first subtitle comes from refreshRole().
    m_paymentSwitch->setChecked(m_canAcceptPayment);
    // Keeps the stored value and the subtitle in step with the switch. save() reads
    // m_canAcceptPayment and not the switch itself.
    connect(m_paymentSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_canAcceptPayment = on;
        m_paymentSubtitle->setText(on ? kPaymentOn : kPaymentOff);
    });
    line->addWidget(m_paymentSwitch);
    column->addWidget(m_paymentRow);
    return section;
}

// Makes the panel with the link and unlink buttons, both disabled for a new account. The panel's
// colours, the glyph's pixmap and the link button's style follow the role and come from
// refreshRole().
QWidget *StaffEditDialog::buildCardSection()
{
    m_cardSection = new RoundedPanel(QColor(), QColor(), 12);
    m_cardSection->setObjectName(QStringLiteral("staffCardSection"));
    auto *column = new QVBoxLayout(m_cardSection);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *titleLine = new QHBoxLayout;
    auto *glyph = new QLabel(m_cardSection);
    // refreshRole() finds the glyph by this name; if the two names differ, the icon stays blank
    // without any error.
    glyph->setObjectName(QStringLiteral("staffCardGlyph"));
    titleLine->addWidget(glyph);
    auto *title = new DataLabel(t(tr::modStaffEditNfcSectionTitle), m_cardSection);
    setTextStyle(title, 14, QFont::Bold);
    titleLine->addWidget(title, 1);
    column->addLayout(titleLine);
    auto *body = new DataLabel(t(tr::modStaffEditNfcSectionBody), m_cardSection);
    body->setWordWrap(true);
    setTextStyle(body, StaffStyle::kSmallPx);
    setTextColor(body, AppTheme::textSecondary());
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_linkCard = new QPushButton(t(tr::modStaffEditNfcWrite), m_cardSection);
    m_linkCard->setObjectName(QStringLiteral("staffCardLink"));
    m_linkCard->setMinimumHeight(AppTheme::kMinTouchSize);
    connect(m_linkCard, &QPushButton::clicked, this, &StaffEditDialog::writeCard);
    buttons->addWidget(m_linkCard, 1);
    m_unlinkCard = makeButton(ButtonRole::secondary, QStringLiteral("staffCardUnlink"),
                              t(tr::modStaffEditNfcUnlink), m_cardSection);
    connect(m_unlinkCard, &QPushButton::clicked, this, &StaffEditDialog::unlinkCard);
    buttons->addWidget(m_unlinkCard, 1);
    column->addLayout(buttons);
    // A card is linked to an account that exists on the server.
    m_linkCard->setEnabled(!isNew());
    m_unlinkCard->setEnabled(!isNew());
    if (isNew()) {
        auto *hint = new DataLabel(t(tr::modStaffEditNfcNewHint), m_cardSection);
        hint->setObjectName(QStringLiteral("staffCardNewHint"));
        hint->setWordWrap(true);
        QFont italic = hint->font();
        italic.setItalic(true);
        setTextStyle(hint, italic, StaffStyle::kSmallPx);
        setTextColor(hint, AppTheme::textSecondary());
        column->addWidget(hint);
    }
    return m_cardSection;
}

// Stacks a caption over the edit and an optional trailing widget, and returns the holder that then
// owns them. The edit must already have its object name, because the caption's name is made from
// it: "staffPin" gives "staffPinLabel".
QWidget *StaffEditDialog::field(const QString &label, QLineEdit *edit, QWidget *trailing)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new DataLabel(label, holder);
    caption->setObjectName(edit->objectName() + QStringLiteral("Label"));
    setTextStyle(caption, 13, QFont::DemiBold);
    setTextColor(caption, AppTheme::textSecondary());
    column->addWidget(caption);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    line->addWidget(edit, 1);
    if (trailing)
        line->addWidget(trailing);
    // The edit and the trailing widget went into a row that had no parent widget yet; adding the
    // row to the column reparents them to the holder.
    column->addLayout(line);
    return holder;
}

// Makes a masked field and the eye button that reveals it. The field has no parent here and the
// button is given none, so the caller must put both into a layout, as the constructor does through
// field().
QLineEdit *StaffEditDialog::secretEdit(const QString &objectName, QWidget **eyeOut)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                              | Qt::ImhNoAutoUppercase);
    QToolButton *eye = makeBareIconButton(objectName + QStringLiteral("_eye"),
                                          AppIcons::named(QStringLiteral("visibility")),
                                          AppTheme::textSecondary(), 20);
    eye->setToolTip(t(tr::modStaffEditShowSecret));
    connect(eye, &QToolButton::clicked, edit, [edit, eye] {
        // Reads the state before the click. A masked field gives true, so it turns to plain text
        // and the icon to "visibility_off"; the next click reverses both.
        const bool hidden = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(AppIcons::named(hidden ? QStringLiteral("visibility_off")
                                            : QStringLiteral("visibility"))
                             .icon(AppTheme::textSecondary()));
    });
    *eyeOut = eye;
    return edit;
}

// The role is stored first because refreshRole() reads m_role. No rank check is made here: chips
// that may not be given are disabled, and save() asks the rule again before it sends anything.
void StaffEditDialog::setRole(const QString &code)
{
    m_role = code;
    refreshRole();
}

// Brings all the widgets that depend on the role into line with m_role. It changes no form value,
// so it can be called repeatedly; the constructor calls it once and setRole() after each chip
// click.
void StaffEditDialog::refreshRole()
{
    const QColor colour = StaffRole::colourOf(m_role);
    m_headerSquare->setColors(AppTheme::mix(AppTheme::surface(), colour, 0.14), QColor());
    m_headerIcon->setPixmap(
            AppIcons::named(QStringLiteral("person")).pixmap(24, colour, devicePixelRatioF()));
    for (QPushButton *chip : m_roleChips) {
        // Takes the code from the object name: "staffRole_WAITER" without its ten-character prefix
        // is "WAITER". The chip whose code equals m_role is drawn as selected.
        const QString code = chip->objectName().mid(QStringLiteral("staffRole_").size());
        styleRoleChip(chip, StaffRole::colourOf(code), code == m_role);
    }
    // A role outside the catalogue (an owner) selects no chip and reads as a manager.
    m_roleDescription->setText(StaffRole::byCode(m_role).description);
    // The permission keeps its value while hidden; it is sent with every save.
    m_paymentRow->setVisible(takesPayments(m_role));
    // Needed besides the switch's handler, which runs on a change and so leaves the subtitle empty
    // when the dialog opens.
    m_paymentSubtitle->setText(m_canAcceptPayment ? kPaymentOn : kPaymentOff);
    m_cardSection->setColors(AppTheme::mix(AppTheme::surface(), colour, 0.08),
                             AppTheme::mix(AppTheme::surface(), colour, 0.3));
    if (auto *glyph = m_cardSection->findChild<QLabel *>(QStringLiteral("staffCardGlyph")))
        glyph->setPixmap(
                AppIcons::named(QStringLiteral("nfc")).pixmap(22, colour, devicePixelRatioF()));
    styleFilledButton(m_linkCard, colour);
    styleFilledButton(m_save, colour);
}

// Locks or unlocks the footer around a request. m_saving is the flag that save(), confirmDelete()
// and remove() test. The close button, the fields and the card buttons stay usable. remove() calls
// this too, so the save button shows the saving text during a deletion as well.
void StaffEditDialog::setSaving(bool saving)
{
    m_saving = saving;
    if (m_delete)
        m_delete->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? t(tr::setSaving) : t(tr::commonSave));
}

// An empty text hides the banner, so showError({}) clears it. The two banners are independent:
// showing one does not hide the other, and a caller that wants that must clear the other itself.
void StaffEditDialog::showError(const QString &text)
{
    m_errorText->setText(text);
    m_errorBanner->setVisible(!text.isEmpty());
}

void StaffEditDialog::showInfo(const QString &text)
{
    m_infoText->setText(text);
    m_infoBanner->setVisible(!text.isEmpty());
}

// Collects the fields, runs the checks, then creates or updates the account. The dialog stays open
// and editable until the answer comes, and closes if that answer is a success.
void StaffEditDialog::save()
{
    if (m_saving)
        return;
    StaffAccountForm form;
    form.fullName = m_name->text().trimmed();
    form.email = m_email->text().trimmed();
    // Taken as typed, while name, email and PIN are trimmed: spaces may be part of a password.
    form.password = m_password->text();
    form.role = m_role;
    form.pin = m_pin->text().trimmed();
    form.canAcceptPayment = m_canAcceptPayment;
    // The first check that fails is shown, and nothing is sent.
    const QString writer = m_sources.writerRole ? m_sources.writerRole() : QString();
    // The present role comes from m_member and the wanted one from the chips, so the rule judges
    // the change from one to the other.
    const std::optional<QString> present =
            m_member ? std::optional<QString>(m_member->role) : std::nullopt;
    // Stays empty when all checks pass. The password length is tested for a new account alone. For
    // the PIN, "1234" passes in both cases, "123" in neither, and an empty one in an edit but not
    // for a new account.
    QString refusal;
    if (form.fullName.isEmpty())
        refusal = t(tr::modStaffEditErrNameEmpty);
    else if (form.email.isEmpty() || !form.email.contains(QLatin1Char('@')))
        refusal = t(tr::modStaffEditErrEmail);
    else if (isNew() && form.password.size() < 4)
        refusal = t(tr::modStaffEditErrPassword);
    // An edit may leave the PIN empty: the account keeps its PIN.
    else if (!(isFourDigits(form.pin) || (!isNew() && form.pin.isEmpty())))
        refusal = t(tr::modStaffEditErrPin);
    else if (!mayWriteStaffAccount(writer, present, form.role))
        refusal = t(tr::modStaffErrNotAllowed);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return;
    }
    // Set before the request starts, so that a second save or a deletion is turned away while the
    // answer is pending. The old banners are cleared at the same time, as they belong to an
    // earlier attempt.
    setSaving(true);
    showError({});
    showInfo({});
    // Shared end of create and update. Success leaves the saving state on, because the dialog
    // closes; failure lifts it so the user can correct the fields and try again. The captured
    // dialog pointer is valid when this runs, as QCoro::connect drops the callback once its
    // context object is destroyed.
    auto whenDone = [this](bool ok, const QString &failure) {
        if (ok) {
            m_dialog.closeWith(QVariant(true));
            return;
        }
        setSaving(false);
        showError(failure);
    };
    if (isNew()) {
        // The form is moved into the call and must not be read afterwards. Of the returned member
        // nothing is kept: the dialog's answer is just true, and the failure message is read when
        // there is a failure.
        QCoro::connect(m_sources.repository.create(std::move(form)), this,
                       [whenDone](const Result<StaffMember> &made) {
                           whenDone(made.ok(), made ? QString() : made.failure().message);
                       });
    } else {
        // The repository gets the member as the dialog was opened with it, next to the new form;
        // m_member itself is not changed.
        QCoro::connect(m_sources.repository.update(*m_member, std::move(form)), this,
                       [whenDone](const Result<StaffMember> &changed) {
                           whenDone(changed.ok(), changed ? QString() : changed.failure().message);
                       });
    }
}

// Asks before deleting and leaves the deletion to remove(). Does nothing for a new account or
// while a request runs.
void StaffEditDialog::confirmDelete()
{
    if (!m_member || m_saving)
        return;
    // Built up front and captured by value, so the dialog's builder needs nothing from this
    // object.
    const QString body =
            m_member->fullName + QLatin1Char(' ') + t(tr::modStaffEditDeleteBodySuffix);
    openAppDialogOf<bool>(
            [body](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("staffDeleteConfirm"));
                content->setMaximumWidth(440);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::modStaffEditDeleteTitle));
                auto *text = new DataLabel(body, content);
                text->setWordWrap(true);
                scaffold.body()->addWidget(text);
                scaffold.actions()->addStretch();
                // The last argument of each closing action is the answer it gives: false for
                // cancel, true for delete.
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("staffDeleteCancel"),
                                          t(tr::commonCancelShort), false);
                scaffold.addClosingAction(ButtonRole::destructive, QStringLiteral("staffDeleteYes"),
                                          t(tr::commonDelete), true);
                return content;
            },
            this,
            [this](std::optional<bool> yes) {
                // A confirmation that ends without an answer counts as no.
                if (yes.value_or(false))
                    remove();
            });
}

// Tests the conditions again, because it runs later than the test in confirmDelete(), after the
// confirmation has closed.
void StaffEditDialog::remove()
{
    if (!m_member || m_saving)
        return;
    const QString writer = m_sources.writerRole ? m_sources.writerRole() : QString();
    // The present role is the account's stored one, not m_role, so a chip selected but not saved
    // has no effect on the permission to delete. The wanted role is nullopt, as no role remains
    // after a deletion.
    if (!mayWriteStaffAccount(writer, m_member->role, std::nullopt)) {
        showError(t(tr::modStaffErrNotAllowed));
        return;
    }
    setSaving(true);
    showError({});
    QCoro::connect(m_sources.repository.remove(*m_member), this, [this](const Result<> &removed) {
        if (removed) {
            m_dialog.closeWith(QVariant(true));
            return;
        }
        // The account was not deleted, so the buttons come back and the reason is shown.
        setSaving(false);
        showError(removed.failure().message);
    });
}

// Scans a card and links it to the member with the PIN now in the field. It works in three steps:
// check the PIN, read the card, store the link. A failure at any step ends in the error banner,
// and neither outcome closes the dialog.
void StaffEditDialog::writeCard()
{
    if (!m_member) {
        showError(t(tr::modStaffEditErrCreateFirst));
        return;
    }
    const QString pin = m_pin->text().trimmed();
    // An empty PIN, which save() accepts for an edit, is refused here because the link needs one.
    // Testing the length is enough, since the field's validator admits digits alone.
    if (pin.size() != 4) {
        showError(t(tr::modStaffEditErrPin4));
        return;
    }
    // The id and the PIN are copied before the scan, so typing in the field meanwhile does not
    // change what is linked.
    const QString staffId = m_member->id;
    CardScanDialog::open(
            this, m_sources.cardReader, t(tr::modStaffEditCardScanTitle),
            [this, staffId, pin](std::optional<QString> uid) {
                // No uid means that the scan ended without a card, and nothing is linked.
                if (!uid) {
                    showError(t(tr::modStaffEditErrCardNotRead));
                    return;
                }
                // The uid is copied into the inner callback, as the parameter is gone by the time
                // the store answers.
                QCoro::connect(linkStaffCard(m_sources.cards, *uid, staffId, pin), this,
                               [this, card = *uid](const Result<> &linked) {
                                   if (!linked) {
                                       showError(t(tr::modStaffEditErrLinkPrefix) + QLatin1Char(' ')
                                                 + linked.failure().message);
                                       return;
                                   }
                                   // Shows the uid after the text: for a uid "04AB" the line ends
                                   // in " (04AB)". The error banner is then cleared, as it may
                                   // still show an earlier attempt.
                                   showInfo(t(tr::modStaffEditCardLinkedPrefix)
                                            + QStringLiteral(" (") + card + QLatin1Char(')'));
                                   showError({});
                               });
            });
}

// Acts at once, without a confirmation and without waiting for save. The answer has two levels:
// the outer Result tells whether the operation worked, the inner optional whether there was a link
// to remove.
void StaffEditDialog::unlinkCard()
{
    if (!m_member)
        return;
    QCoro::connect(unlinkFirstStaffCard(m_sources.cards, m_member->id), this,
                   [this](const Result<std::optional<QString>> &removed) {
                       if (!removed) {
                           showError(t(tr::modStaffEditErrLinkPrefix) + QLatin1Char(' ')
                                     + removed.failure().message);
                           return;
                       }
                       // Reached when the operation worked, so value() may be read; an empty
                       // optional means the member had no linked card.
                       if (!removed.value()) {
                           showError(t(tr::modStaffEditErrNoNfcLink));
                           return;
                       }
                       showInfo(t(tr::modStaffEditNfcUnlinked));
                       showError({});
                   });
}

// The builder passes copies of its captures to the dialog. The copied sources still hold
// references, so the repository, the card store and the reader must outlive the dialog.
AppDialog *StaffEditDialog::show(QWidget *context, StaffEditSources sources,
                                 std::optional<StaffMember> member,
                                 std::function<void(std::optional<bool>)> done)
{
    return openAppDialogOf<bool>(
            [sources = std::move(sources), member = std::move(member)](AppDialog &dialog)
                    -> QWidget * { return new StaffEditDialog(dialog, sources, member); },
            context,
            [done = std::move(done)](std::optional<bool> answer) {
                // The callback is optional and defaults to an empty function, which must not be
                // called.
                if (done)
                    done(answer);
            },
            false);
}

} // namespace velmora::pos
