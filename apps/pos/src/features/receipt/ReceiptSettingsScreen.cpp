/*
 * Lets an admitted role edit the receipt and kitchen-ticket settings beside a live preview, and
 * shows a refusal page to others. The rows write straight into m_form and then call changed(),
 * which marks the form as unsaved, updates the save controls and redraws the preview; nothing
 * reaches the settings service until save(). rebuild() replaces the whole page when admission
 * changes, and the widget pointers it resets are null wherever the current page has no such
 * widget, which is why the refresh methods test them. As its own page the screen has a title bar
 * with the save button; embedded, it has a floating button instead.
 */
#include "features/receipt/ReceiptSettingsScreen.h"

#include "features/receipt/ReceiptFormParts.h"
#include "features/receipt/ReceiptStyle.h"
#include "features/receipt/ReceiptTexts.h"

#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/receipt/ReceiptForm.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace ReceiptFormParts;

namespace {

// An unset text shows as an empty field. The edit callbacks store whatever they receive, so a
// field emptied by hand ends up holding an empty string and not the unset state.
QString optText(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Unset and empty both count as no logo, so callers may dereference the logo text after this
// returns true.
bool hasLogo(const RestaurantSettings &form)
{
    return form.receiptLogoBase64 && !form.receiptLogoBase64->isEmpty();
}

// Shared by the three kitchen size rows. The first string of each choice is what goes into the
// form, the others are only shown. The font presets in totalSection() reuse two of the titles but
// end in "bold" where this list ends in "large", so the lists are not interchangeable.
QList<ChipChoice> sizeChoices()
{
    return {{QStringLiteral("compact"), ReceiptTexts::kPresetCompact,
             ReceiptTexts::kSizeCompactSub},
            {QStringLiteral("standard"), ReceiptTexts::kPresetStandard,
             ReceiptTexts::kSizeStandardSub},
            {QStringLiteral("large"), ReceiptTexts::kSizeLarge, ReceiptTexts::kSizeLargeSub}};
}

} // namespace

// The form is filled from the settings' state once, here. Later pages are built from m_form, so
// edits that are not yet saved survive a rebuild.
ReceiptSettingsScreen::ReceiptSettingsScreen(ReceiptSettingsDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_form(m_deps.settings.state())
{
    setObjectName(QStringLiteral("receiptSettingsScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    rebuild();
    // Auth changes that leave the admission as it is are ignored, because a rebuild would throw
    // away the scroll position, the focus and the drawn preview. A user without a role is checked
    // as an empty role name.
    connect(&m_deps.auth, &AuthService::changed, this, [this](const AuthState &state) {
        if (ReceiptForm::admits(state.role.value_or(QString())) != m_admitted)
            rebuild();
    });
}

// Swaps the page for the one that fits the current role. It runs once from the constructor and
// again each time the admission flips; m_form and m_dirty are left alone.
void ReceiptSettingsScreen::rebuild()
{
    if (m_page) {
        // Hidden at once but deleted only when control is back in the event loop, so code of the
        // old page that may still be on the call stack does not lose its widgets midway.
        m_page->hide();
        m_page->deleteLater();
    }
    // These all point into the old page. Cleared now, they make resizeEvent(), changed() and the
    // refresh methods skip their work on the refusal page instead of touching deleted widgets.
    m_body = nullptr;
    m_preview = nullptr;
    m_saveButton = nullptr;
    m_unsavedBadge = nullptr;
    m_logoThumb = nullptr;
    m_logoCaption = nullptr;
    m_logoPick = nullptr;
    m_logoDelete = nullptr;
    m_unifiedCaption = nullptr;
    // Stored before building, as this is the value the auth handler compares the next role with.
    m_admitted = ReceiptForm::admits(m_deps.auth.state().role.value_or(QString()));
    m_page = m_admitted ? buildPage() : buildDenied();
    m_root->addWidget(m_page);
    // Neither call happens while the page is being built, so the new save button and the empty
    // preview get their first state here. On a rebuild with unsaved edits the button comes up
    // enabled.
    if (m_admitted) {
        refreshSaveControls();
        m_preview->draw(m_form);
    }
}

QWidget *ReceiptSettingsScreen::buildDenied()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("receiptAccessDenied"));
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    auto *lock = new QLabel(page);
    lock->setPixmap(
            AppIcons::named(QStringLiteral("lock")).pixmap(48, AppTheme::destructiveFill()));
    column->addWidget(lock, 0, Qt::AlignHCenter);
    auto *title = new DataLabel(ReceiptTexts::kDeniedTitle, page);
    setTextStyle(title, ReceiptStyle::kTitleSize, QFont::Bold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *text = new DataLabel(ReceiptTexts::kDeniedText, page);
    setTextColor(text, AppTheme::textSecondary());
    column->addWidget(text, 0, Qt::AlignHCenter);
    QPushButton *back = makeButton(ButtonRole::primary, QStringLiteral("receiptDeniedBack"),
                                   ReceiptTexts::kDeniedBack, page);
    back->setIcon(AppIcons::named(QStringLiteral("arrow_back")).icon(AppTheme::onControl()));
    // The callback copies the navigation function, so it does not depend on the screen's members.
    // With no function set, the button does nothing.
    connect(back, &QPushButton::clicked, this, [go = m_deps.go] {
        if (go)
            go(QStringLiteral("/pos"));
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Puts the scrolling form and the preview into one box layout whose direction depends on the
// width, so resizeEvent() can turn it without rebuilding anything. Exactly one save button is
// made: in the title bar, or floating when embedded.
QWidget *ReceiptSettingsScreen::buildPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("receiptPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_deps.embedded)
        column->addWidget(buildTitleBar());

    auto *body = new QWidget(page);
    // In the constructor the screen does not have its final size yet, so this is only a first
    // choice; resizeEvent() corrects it.
    m_body = new QBoxLayout(width() >= ReceiptStyle::kSideBySideWidth ? QBoxLayout::LeftToRight
                                                                      : QBoxLayout::TopToBottom,
                            body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("receiptFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    m_body->addWidget(scroll, ReceiptStyle::kFormStretch);
    m_body->addWidget(hairline(body, Qt::Vertical));
    m_preview = new ReceiptPreviewPane(m_deps.preview, body);
    m_body->addWidget(m_preview, ReceiptStyle::kPreviewStretch);
    column->addWidget(body, 1);

    // This button is a child of the page but sits in no layout, so nothing positions it except
    // placeFloatingSave(). It is made after the body, and raised again on each placement, to stay
    // on top of the form and preview.
    if (m_deps.embedded) {
        m_saveButton = makeButton(ButtonRole::primary, QStringLiteral("receiptSave"),
                                  ReceiptTexts::kSave, page);
        m_saveButton->setFixedWidth(ReceiptStyle::kFloatingSaveWidth);
        connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    }
    return page;
}

// Builds the bar for the standalone page only. m_unsavedBadge is created nowhere else, so it stays
// null when the screen is embedded.
QWidget *ReceiptSettingsScreen::buildTitleBar()
{
    const PageTopBar top = makePageTopBar(QStringLiteral("receipt"), ReceiptTexts::kTitle,
                                          [go = m_deps.go] {
                                              if (go)
                                                  go(QStringLiteral("/settings"));
                                          },
                                          nullptr, {.titlePx = ReceiptStyle::kTitleSize});
    QWidget *bar = top.bar;
    QHBoxLayout *line = top.line;
    // Looked for by this name.
    bar->setObjectName(QStringLiteral("receiptTitleBar"));
    auto *icon = new QLabel(bar);
    icon->setPixmap(AppIcons::named(QStringLiteral("receipt")).pixmap(24, AppTheme::primary()));
    // Index 1 puts the icon behind the first item the bar already has; the badge and the save
    // button are appended at the end.
    line->insertWidget(1, icon);
    m_unsavedBadge = new DataLabel(ReceiptTexts::kUnsaved, bar);
    m_unsavedBadge->setObjectName(QStringLiteral("receiptUnsaved"));
    setTextStyle(m_unsavedBadge, ReceiptStyle::kCaptionSize, QFont::Bold);
    setTextColor(m_unsavedBadge, AppTheme::signalText(AppTheme::color(Semantic::warning)));
    line->addWidget(m_unsavedBadge);
    m_saveButton = makeButton(ButtonRole::primary, QStringLiteral("receiptSave"),
                              ReceiptTexts::kSave, bar);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    line->addWidget(m_saveButton);
    return bar;
}

// The widget is made without a parent because the scroll area in buildPage() takes ownership of
// it.
QWidget *ReceiptSettingsScreen::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("receiptForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 88);
    column->setSpacing(14);
    // The elements of a braced list are evaluated from left to right, so the sections are created
    // in the order in which they appear on the page.
    for (QWidget *section :
         {headerSection(form), socialSection(form), accountSection(form), amountSection(form),
          qrMenuSection(form), feedbackSection(form), unpaidSection(form), totalSection(form),
          kitchenSection(form), footerSection(form)})
        column->addWidget(section);
    column->addStretch(1);
    return form;
}

// Each text has a switch of its own, and the two are stored apart: turning the address off leaves
// its text in the form, ready for when it is turned on again. The callbacks capture the screen and
// not a row, so they always write into the current m_form.
QWidget *ReceiptSettingsScreen::headerSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptHeaderSection"), ReceiptTexts::kHeaderSection,
                            ReceiptTexts::kHeaderSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    rows->addWidget(logoRow(card));
    addSwitch(rows, QStringLiteral("receiptShowLogo"), ReceiptTexts::kShowLogo,
              m_form.receiptShowLogo, [this](bool on) {
                  m_form.receiptShowLogo = on;
                  changed();
              });
    addText(rows, QStringLiteral("receiptAddress"), ReceiptTexts::kAddress, QString(),
            optText(m_form.address), [this](const QString &text) {
                m_form.address = text;
                changed();
            });
    addSwitch(rows, QStringLiteral("receiptShowAddress"), ReceiptTexts::kShowAddress,
              m_form.receiptShowAddress, [this](bool on) {
                  m_form.receiptShowAddress = on;
                  changed();
              });
    addText(rows, QStringLiteral("receiptPhone"), ReceiptTexts::kPhone, QString(),
            optText(m_form.phone), [this](const QString &text) {
                m_form.phone = text;
                changed();
            });
    addSwitch(rows, QStringLiteral("receiptShowPhone"), ReceiptTexts::kShowPhone,
              m_form.receiptShowPhone, [this](bool on) {
                  m_form.receiptShowPhone = on;
                  changed();
              });
    addText(rows, QStringLiteral("receiptVatNumber"), ReceiptTexts::kVatNumber, QString(),
            optText(m_form.vatNumber), [this](const QString &text) {
                m_form.vatNumber = text;
                changed();
            });
    addSwitch(rows, QStringLiteral("receiptShowVatNumber"), ReceiptTexts::kShowVatNumber,
              m_form.receiptShowVatNumber, [this](bool on) {
                  m_form.receiptShowVatNumber = on;
                  changed();
              });
    return card;
}

// Builds the logo line without deciding what it says. The pick button starts with no text and the
// caption is empty until refreshLogo() fills them according to the form.
QWidget *ReceiptSettingsScreen::logoRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("receiptLogoRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    m_logoThumb = new QLabel(row);
    m_logoThumb->setObjectName(QStringLiteral("receiptLogoThumb"));
    m_logoThumb->setFixedSize(ReceiptStyle::kLogoThumb, ReceiptStyle::kLogoThumb);
    m_logoThumb->setAlignment(Qt::AlignCenter);
    line->addWidget(m_logoThumb);
    auto *texts = new QVBoxLayout;
    auto *title = new DataLabel(ReceiptTexts::kLogoTitle, row);
    setTextStyle(title, 15, QFont::DemiBold);
    texts->addWidget(title);
    m_logoCaption = new DataLabel(row);
    m_logoCaption->setObjectName(QStringLiteral("receiptLogoCaption"));
    setTextStyle(m_logoCaption, ReceiptStyle::kCaptionSize);
    setTextColor(m_logoCaption, AppTheme::textSecondary());
    texts->addWidget(m_logoCaption);
    line->addLayout(texts, 1);
    m_logoPick = makeButton(ButtonRole::secondary, QStringLiteral("receiptLogoPick"), {}, row);
    connect(m_logoPick, &QPushButton::clicked, this, [this] { pickLogo(); });
    line->addWidget(m_logoPick);
    m_logoDelete = makeButton(ButtonRole::text, QStringLiteral("receiptLogoDelete"),
                              ReceiptTexts::kLogoDelete, row);
    connect(m_logoDelete, &QPushButton::clicked, this, [this] { clearLogo(); });
    line->addWidget(m_logoDelete);
    // Has to come last: refreshLogo() tests only m_logoThumb but also uses the caption and both
    // buttons, so all four must exist by now.
    refreshLogo();
    return row;
}

// The switch governs a block of four handle fields. Hiding the block changes only what is on
// screen; the handles stay in m_form and are saved with it.
QWidget *ReceiptSettingsScreen::socialSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptSocialSection"), ReceiptTexts::kSocialSection,
                            ReceiptTexts::kSocialSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    // Created before the switch because the switch's callback captures it, but added to the rows
    // after it, so the fields appear underneath.
    auto *handles = new QWidget(card);
    auto *handleRows = new QVBoxLayout(handles);
    handleRows->setContentsMargins(0, 0, 0, 0);
    addSwitch(rows, QStringLiteral("receiptShowSocials"), ReceiptTexts::kShowSocials,
              m_form.receiptShowSocials, [this, handles](bool on) {
                  m_form.receiptShowSocials = on;
                  handles->setVisible(on);
                  changed();
              });
    // Each entry ties a field's object name, label and hint to the form member it edits. A further
    // network takes one more line here, provided its member is also an optional string.
    const struct
    {
        const char *name;
        QString label;
        QString hint;
        std::optional<QString> RestaurantSettings::*field;
    } fields[] = {
            {"receiptInstagram", QStringLiteral("Instagram"), QStringLiteral("@harbour_restaurant"),
             &RestaurantSettings::receiptInstagram},
            {"receiptFacebook", QStringLiteral("Facebook"),
             QStringLiteral("facebook.com/harbour.restaurant"),
             &RestaurantSettings::receiptFacebook},
            {"receiptWhatsapp", QStringLiteral("WhatsApp"), QStringLiteral("+994 50 123 45 67"),
             &RestaurantSettings::receiptWhatsapp},
            {"receiptTiktok", QStringLiteral("TikTok"), QStringLiteral("@harbour"),
             &RestaurantSettings::receiptTiktok},
    };
    // The member pointer is copied into the callback, since the table is a local that is gone when
    // the user types. For the first entry, m_form.*member is m_form.receiptInstagram.
    for (const auto &field : fields)
        addText(handleRows, QString::fromLatin1(field.name), field.label, field.hint,
                optText(m_form.*field.field), [this, member = field.field](const QString &text) {
                    m_form.*member = text;
                    changed();
                });
    // The switch's callback reacts to later changes, so the starting visibility is set by hand to
    // agree with the form.
    handles->setVisible(m_form.receiptShowSocials);
    rows->addWidget(handles);
    return card;
}

// Works like the social section with a single dependent field. The label is a plain string in the
// form and not an optional one, so it is passed on without optText().
QWidget *ReceiptSettingsScreen::accountSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptAccountSection"), ReceiptTexts::kAccountSection,
                            ReceiptTexts::kAccountSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    auto *fields = new QWidget(card);
    auto *fieldRows = new QVBoxLayout(fields);
    fieldRows->setContentsMargins(0, 0, 0, 0);
    addSwitch(rows, QStringLiteral("receiptShowAccount"), ReceiptTexts::kShowAccount,
              m_form.receiptShowAccountSection, [this, fields](bool on) {
                  m_form.receiptShowAccountSection = on;
                  fields->setVisible(on);
                  changed();
              });
    addText(fieldRows, QStringLiteral("receiptAccountLabel"), ReceiptTexts::kLabel,
            ReceiptTexts::kAccountHint, m_form.receiptAccountLabel, [this](const QString &text) {
                m_form.receiptAccountLabel = text;
                changed();
            });
    fields->setVisible(m_form.receiptShowAccountSection);
    rows->addWidget(fields);
    return card;
}

// Three independent switches with no dependent fields. The total has no switch here, only the
// boxed note.
QWidget *ReceiptSettingsScreen::amountSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptAmountSection"), ReceiptTexts::kAmountSection,
                            ReceiptTexts::kAmountSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    addSwitch(rows, QStringLiteral("receiptShowDiscount"), ReceiptTexts::kShowDiscount,
              m_form.receiptShowDiscount, [this](bool on) {
                  m_form.receiptShowDiscount = on;
                  changed();
              });
    addSwitch(rows, QStringLiteral("receiptShowServiceCharge"), ReceiptTexts::kShowService,
              m_form.receiptShowServiceCharge, [this](bool on) {
                  m_form.receiptShowServiceCharge = on;
                  changed();
              });
    addSwitch(rows, QStringLiteral("receiptShowVat"), ReceiptTexts::kShowVat, m_form.receiptShowVat,
              [this](bool on) {
                  m_form.receiptShowVat = on;
                  changed();
              });
    addNote(rows, ReceiptTexts::kTotalAlways, true);
    return card;
}

// The address is optional in the form and the label is not, which is why only the first goes
// through optText(). Both follow the switch's visibility and keep their values while hidden.
QWidget *ReceiptSettingsScreen::qrMenuSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptQrMenuSection"), ReceiptTexts::kQrSection,
                            ReceiptTexts::kQrSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    auto *fields = new QWidget(card);
    auto *fieldRows = new QVBoxLayout(fields);
    fieldRows->setContentsMargins(0, 0, 0, 0);
    addSwitch(rows, QStringLiteral("receiptShowQrMenu"), ReceiptTexts::kShowQrMenu,
              m_form.receiptShowQrMenu, [this, fields](bool on) {
                  m_form.receiptShowQrMenu = on;
                  fields->setVisible(on);
                  changed();
              });
    addText(fieldRows, QStringLiteral("receiptQrMenuUrl"), ReceiptTexts::kUrl,
            QStringLiteral("https://menu.harbour.az"), optText(m_form.receiptQrMenuUrl),
            [this](const QString &text) {
                m_form.receiptQrMenuUrl = text;
                changed();
            });
    addText(fieldRows, QStringLiteral("receiptQrMenuLabel"), ReceiptTexts::kLabel,
            ReceiptTexts::kQrLabelHint, m_form.receiptQrMenuLabel, [this](const QString &text) {
                m_form.receiptQrMenuLabel = text;
                changed();
            });
    fields->setVisible(m_form.receiptShowQrMenu);
    rows->addWidget(fields);
    return card;
}

// Same layout as the QR menu section, with a note between the two fields. The note is added to the
// inner rows, so it disappears together with them.
QWidget *ReceiptSettingsScreen::feedbackSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptFeedbackSection"),
                            ReceiptTexts::kFeedbackSection, ReceiptTexts::kFeedbackSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    auto *fields = new QWidget(card);
    auto *fieldRows = new QVBoxLayout(fields);
    fieldRows->setContentsMargins(0, 0, 0, 0);
    addSwitch(rows, QStringLiteral("receiptShowFeedbackQr"), ReceiptTexts::kShowFeedback,
              m_form.receiptShowFeedbackQr, [this, fields](bool on) {
                  m_form.receiptShowFeedbackQr = on;
                  fields->setVisible(on);
                  changed();
              });
    addText(fieldRows, QStringLiteral("receiptFeedbackQrUrl"), ReceiptTexts::kUrl,
            QStringLiteral("https://harbour.az/feedback/{orderId}"),
            optText(m_form.receiptFeedbackQrUrl), [this](const QString &text) {
                m_form.receiptFeedbackQrUrl = text;
                changed();
            });
    addNote(fieldRows, ReceiptTexts::kFeedbackNote);
    // The hint comes from a freshly constructed RestaurantSettings, so it follows the built-in
    // default label without a second copy of that text here.
    addText(fieldRows, QStringLiteral("receiptFeedbackQrLabel"), ReceiptTexts::kLabel,
            RestaurantSettings{}.receiptFeedbackQrLabel, m_form.receiptFeedbackQrLabel,
            [this](const QString &text) {
                m_form.receiptFeedbackQrLabel = text;
                changed();
            });
    fields->setVisible(m_form.receiptShowFeedbackQr);
    rows->addWidget(fields);
    return card;
}

QWidget *ReceiptSettingsScreen::unpaidSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptUnpaidSection"), ReceiptTexts::kUnpaidSection,
                            ReceiptTexts::kUnpaidSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    addSwitch(rows, QStringLiteral("receiptShowUnpaid"), ReceiptTexts::kShowUnpaid,
              m_form.receiptShowUnpaidStatus, [this](bool on) {
                  m_form.receiptShowUnpaidStatus = on;
                  changed();
              });
    addNote(rows, ReceiptTexts::kUnpaidNote, true);
    return card;
}

// Besides writing the form, the unified switch rewrites the caption below it, so the explanation
// matches the chosen mode without rebuilding the section.
QWidget *ReceiptSettingsScreen::totalSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptTotalSection"), ReceiptTexts::kTotalSection,
                            ReceiptTexts::kTotalSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    addSwitch(rows, QStringLiteral("receiptUnified"), ReceiptTexts::kUnified,
              m_form.receiptUnifiedMode, [this](bool on) {
                  m_form.receiptUnifiedMode = on;
                  // The switch is created before its caption, so the callback goes through the
                  // member and checks it instead of capturing a pointer that does not exist yet.
                  if (m_unifiedCaption)
                      m_unifiedCaption->setText(on ? ReceiptTexts::kUnifiedOn
                                                   : ReceiptTexts::kUnifiedOff);
                  changed();
              });
    // The cast is unchecked and relies on addNote() returning its label itself for an unboxed
    // note. Passing true for the box here, or wrapping the label in addNote(), would break it.
    m_unifiedCaption = static_cast<DataLabel *>(addNote(
            rows,
            m_form.receiptUnifiedMode ? ReceiptTexts::kUnifiedOn : ReceiptTexts::kUnifiedOff));
    addSwitch(rows, QStringLiteral("receiptDoubleTotal"), ReceiptTexts::kDoubleTotal,
              m_form.receiptShowDoubleTotal, [this](bool on) {
                  m_form.receiptShowDoubleTotal = on;
                  changed();
              });
    addChips(rows, QStringLiteral("receiptPreset"), ReceiptTexts::kPresetCaption,
             {{QStringLiteral("compact"), ReceiptTexts::kPresetCompact,
               ReceiptTexts::kPresetCompactSub},
              {QStringLiteral("standard"), ReceiptTexts::kPresetStandard,
               ReceiptTexts::kPresetStandardSub},
              {QStringLiteral("bold"), ReceiptTexts::kPresetBold, ReceiptTexts::kPresetBoldSub}},
             m_form.receiptFontPreset, [this](const QString &value) {
                 m_form.receiptFontPreset = value;
                 changed();
             });
    return card;
}

// The three sizes are stored separately although they offer the same choices, so a ticket can have
// a large table and compact items, for example.
QWidget *ReceiptSettingsScreen::kitchenSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptKitchenSection"), ReceiptTexts::kKotSection,
                            ReceiptTexts::kKotSub, parent);
    QVBoxLayout *rows = rowsOf(card);
    addChips(rows, QStringLiteral("receiptKotStation"), ReceiptTexts::kKotStationSize,
             sizeChoices(), m_form.kotStationSize, [this](const QString &value) {
                 m_form.kotStationSize = value;
                 changed();
             });
    addChips(rows, QStringLiteral("receiptKotTable"), ReceiptTexts::kKotTableSize, sizeChoices(),
             m_form.kotTableSize, [this](const QString &value) {
                 m_form.kotTableSize = value;
                 changed();
             });
    addNote(rows, ReceiptTexts::kKotTableHint);
    addChips(rows, QStringLiteral("receiptKotItem"), ReceiptTexts::kKotItemSize, sizeChoices(),
             m_form.kotItemSize, [this](const QString &value) {
                 m_form.kotItemSize = value;
                 changed();
             });
    addSwitch(rows, QStringLiteral("receiptKotOrderRef"), ReceiptTexts::kKotOrderRef,
              m_form.kotShowOrderRef, [this](bool on) {
                  m_form.kotShowOrderRef = on;
                  changed();
              });
    addSwitch(rows, QStringLiteral("receiptKotOrderType"), ReceiptTexts::kKotOrderType,
              m_form.kotShowOrderType, [this](bool on) {
                  m_form.kotShowOrderType = on;
                  changed();
              });
    addSwitch(rows, QStringLiteral("receiptKotWaiter"), ReceiptTexts::kKotWaiter,
              m_form.kotShowWaiterName, [this](bool on) {
                  m_form.kotShowWaiterName = on;
                  changed();
              });
    // Chips carry strings while the form keeps a number, so the line count is converted both ways.
    // The values offered are 0, 2, 3, 4 and 5; a stored 1 would match none of them.
    QList<ChipChoice> noteLines{{QStringLiteral("0"), ReceiptTexts::kKotChefNone, {}}};
    for (int lines : {2, 3, 4, 5})
        noteLines.append(
                {QString::number(lines), QString::number(lines) + ReceiptTexts::kKotChefLines, {}});
    addChips(rows, QStringLiteral("receiptKotChefLines"), ReceiptTexts::kKotChefCaption, noteLines,
             QString::number(m_form.kotChefNoteLines), [this](const QString &value) {
                 // "3" becomes 3. Text that is not a number would become 0, the same value as the
                 // chip for no lines, so any new choice needs a numeric value.
                 m_form.kotChefNoteLines = value.toLongLong();
                 changed();
             });
    addNote(rows, ReceiptTexts::kKotChefNote);
    addSwitch(rows, QStringLiteral("receiptKotAutoCut"), ReceiptTexts::kKotAutoCut,
              m_form.kotAutoCut, [this](bool on) {
                  m_form.kotAutoCut = on;
                  changed();
              });
    addNote(rows, ReceiptTexts::kKotAutoCutNote);
    return card;
}

// The footer's hint is the default message taken from a fresh RestaurantSettings, as with the
// feedback label.
QWidget *ReceiptSettingsScreen::footerSection(QWidget *parent)
{
    QWidget *card = section(QStringLiteral("receiptFooterSection"), ReceiptTexts::kFooterSection,
                            {}, parent);
    QVBoxLayout *rows = rowsOf(card);
    addText(rows, QStringLiteral("receiptFooter"), ReceiptTexts::kFooter,
            RestaurantSettings{}.footerMessage, m_form.footerMessage, [this](const QString &text) {
                m_form.footerMessage = text;
                changed();
            });
    // addChoice() adds to a vertical layout, so each of the two lists gets a column of its own;
    // the equal stretch gives them half the width each.
    auto *pair = new QWidget(card);
    auto *line = new QHBoxLayout(pair);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto *paperColumn = new QVBoxLayout;
    auto *fontColumn = new QVBoxLayout;
    line->addLayout(paperColumn, 1);
    line->addLayout(fontColumn, 1);
    // The form stores the width as text with its unit, such as "58mm", so these values must keep
    // exactly that spelling. The preview works out its paper width from the form, so a choice here
    // also changes the drawn paper.
    addChoice(paperColumn, QStringLiteral("receiptPaperWidth"), ReceiptTexts::kPaperWidth,
              {{QStringLiteral("58mm"), ReceiptTexts::kPaper58, {}},
               {QStringLiteral("80mm"), ReceiptTexts::kPaper80, {}}},
              m_form.receiptPaperWidth, [this](const QString &value) {
                  m_form.receiptPaperWidth = value;
                  changed();
              });
    addChoice(fontColumn, QStringLiteral("receiptFontWidth"), ReceiptTexts::kFontWidth,
              {{QStringLiteral("normal"), ReceiptTexts::kFontNormal, {}},
               {QStringLiteral("wide"), ReceiptTexts::kFontWide, {}}},
              m_form.receiptFontWidth, [this](const QString &value) {
                  m_form.receiptFontWidth = value;
                  changed();
              });
    rows->addWidget(pair);
    addChoice(rows, QStringLiteral("receiptEmphasis"), ReceiptTexts::kEmphasis,
              {{QStringLiteral("strong"), ReceiptTexts::kEmphasisStrong, {}},
               {QStringLiteral("normal"), ReceiptTexts::kEmphasisNormal, {}}},
              m_form.receiptEmphasis, [this](const QString &value) {
                  m_form.receiptEmphasis = value;
                  changed();
              });
    addNote(rows, ReceiptTexts::kEmphasisNote);
    return card;
}

// Callbacks must write their value into m_form before calling this, because the preview is given
// the form as it stands. Edits in quick succession are cheap here: the pane keeps only the newest
// form while a build is running.
void ReceiptSettingsScreen::changed()
{
    // Nothing is compared with the stored settings, so turning a switch on and off again still
    // counts as an unsaved change.
    m_dirty = true;
    refreshSaveControls();
    if (m_preview)
        m_preview->draw(m_form);
}

// Brings the thumbnail, caption and buttons in line with the logo in m_form. It must run after
// each change of the logo; on the refusal page there is no logo row and it returns at once.
void ReceiptSettingsScreen::refreshLogo()
{
    if (!m_logoThumb)
        return;
    if (hasLogo(m_form)) {
        QPixmap logo;
        // Bytes that are no readable picture leave the pixmap null and the thumbnail blank, while
        // the buttons to change or delete the logo stay available.
        logo.loadFromData(QByteArray::fromBase64(m_form.receiptLogoBase64->toLatin1()));
        // The logo is fitted into the square without distortion: one twice as wide as high fills
        // the width and half the height.
        m_logoThumb->setPixmap(logo.scaled(ReceiptStyle::kLogoThumb, ReceiptStyle::kLogoThumb,
                                           Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Measured on the base64 text as it is stored: 2048 characters show as 2.0 in front of the
        // suffix.
        m_logoCaption->setText(
                QString::number(double(m_form.receiptLogoBase64->size()) / 1024.0, 'f', 1)
                + ReceiptTexts::kLogoSizeSuffix);
        m_logoPick->setText(ReceiptTexts::kLogoChange);
    } else {
        m_logoThumb->setPixmap(
                AppIcons::named(QStringLiteral("image")).pixmap(32, AppTheme::textSecondary()));
        m_logoCaption->setText(ReceiptTexts::kLogoNone);
        m_logoPick->setText(ReceiptTexts::kLogoUpload);
    }
    m_logoDelete->setVisible(hasLogo(m_form));
}

// Derives the look of the save controls from m_dirty and m_saving, so it has to be called after
// either changes. The button can be pressed only with unsaved edits and no save under way; during
// a save it is disabled and shows the saving text.
void ReceiptSettingsScreen::refreshSaveControls()
{
    if (!m_saveButton)
        return;
    m_saveButton->setText(m_saving ? ReceiptTexts::kSaving : ReceiptTexts::kSave);
    m_saveButton->setEnabled(m_dirty && !m_saving);
    if (m_unsavedBadge)
        m_unsavedBadge->setVisible(m_dirty);
    // The floating button covers part of the page, so it is shown only while there is something to
    // save. The title bar's button stays visible and is merely disabled.
    if (m_deps.embedded) {
        m_saveButton->setVisible(m_dirty);
        placeFloatingSave();
    }
}

// Pins the button to the bottom right corner. The position is worked out from the screen's size
// but applied inside the page, which agrees because the root layout has no margins and the page
// fills it. In a screen 1000 wide, a button 200 wide with a margin of 20 would start at 780.
void ReceiptSettingsScreen::placeFloatingSave()
{
    if (!m_saveButton || !m_deps.embedded)
        return;
    // Without a layout nothing else gives the button its size, and the move below needs the final
    // width and height.
    m_saveButton->adjustSize();
    m_saveButton->move(width() - m_saveButton->width() - ReceiptStyle::kFloatingMargin,
                       height() - m_saveButton->height() - ReceiptStyle::kFloatingMargin);
    m_saveButton->raise();
}

// Turning the layout's direction keeps the form's widgets, so typed text and focus survive a
// resize across the threshold. On the refusal page m_body is null and the button placement returns
// early.
void ReceiptSettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_body)
        m_body->setDirection(width() >= ReceiptStyle::kSideBySideWidth ? QBoxLayout::LeftToRight
                                                                       : QBoxLayout::TopToBottom);
    placeFloatingSave();
}

void ReceiptSettingsScreen::pickLogo()
{
    const QString path = m_deps.pickLogoFile ? m_deps.pickLogoFile() : QString();
    // A cancelled dialog and an absent picker both end up as an empty path, and the present logo
    // is kept.
    if (path.isEmpty())
        return;
    // The file is loaded asynchronously, and the page may have been replaced by the time the
    // result arrives. The logo then still goes into m_form, while refreshLogo() and changed() skip
    // the widgets that no longer exist.
    QCoro::connect(ReceiptForm::loadLogo(path), this, [this](const Result<QString> &logo) {
        // On failure the form keeps its former logo and is not marked as changed. A refusal's
        // message is shown alone; other failures get the general error prefix in front.
        if (!logo) {
            const Failure &failure = logo.failure();
            TopToast::showSnack(
                    this,
                    {.content = failure.kind == FailureKind::refused
                             ? failure.message
                             : t(tr::commonErrorPrefix) + QStringLiteral(": ") + failure.message});
            return;
        }
        m_form.receiptLogoBase64 = logo.value();
        refreshLogo();
        changed();
    });
}

void ReceiptSettingsScreen::clearLogo()
{
    // Goes back to the unset state rather than an empty string; hasLogo() treats the two alike.
    m_form.receiptLogoBase64.reset();
    refreshLogo();
    changed();
}

// Hands the form to the settings service and reports the outcome in a toast. The button's state is
// refreshed twice, once to show that saving has begun and once when the result is in.
void ReceiptSettingsScreen::save()
{
    // Keeps a second save from starting beside the first, whatever the state of the button.
    if (m_saving)
        return;
    m_saving = true;
    refreshSaveControls();
    QCoro::connect(ReceiptForm::save(m_deps.settings, m_form), this, [this](const Result<> &done) {
        // Cleared for success and failure alike and before the refresh at the end; otherwise the
        // button would stay disabled with its saving text.
        m_saving = false;
        if (done) {
            m_dirty = false;
            TopToast::showSnack(this, {.content = t(tr::setReceiptSavedToast)});
        } else {
            // m_dirty is left set after a failure, so the button becomes available again and the
            // same edits can be saved with another press.
            TopToast::showSnack(this,
                                {.content = t(tr::setSaveFailedPrefix) + done.failure().message});
        }
        refreshSaveControls();
    });
}

} // namespace velmora::pos
