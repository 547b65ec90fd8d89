/*
 * Shows the terminal's hardware configuration as an editable form and saves, tests and reports on
 * it. The form is built only after the stored configuration is ready; hydrate then fills it and
 * sets m_loaded, which lets the refresh methods and currentConfig work. Edits live in the widgets
 * and in a few members such as m_usbTarget, m_serialChosen and m_paperWidth. Saving, test printing
 * and opening the drawer all pass through currentConfig, which checks the fields and returns
 * nothing if one is wrong. Slow calls finish through QCoro::connect, and their callbacks store the
 * result before redrawing.
 */
#include "features/hardware/HardwareSettingsScreen.h"

#include "platform/i18n/LanguageCase.h"
#include "features/hardware/HardwareTexts.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/nfc/NfcService.h"
#include "printing/PrintBridgeClient.h"
#include "core/hardware/printer/PrintTargetRules.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/adv.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Half a minute between bridge checks. The same tick also looks for USB printers again while none
// are known.
constexpr int kHwHealthIntervalMs = 30000;

// A section of the screen: a bold title, an optional badge at the end of the
// title row, then its rows.
class HwSectionCard : public RoundedPanel
{
public:
    HwSectionCard(const QString &title, const QString &objectName, QWidget *parent = nullptr)
        : RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, parent)
    {
        setObjectName(objectName);
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(18, 14, 18, 16);
        m_rows->setSpacing(10);
        m_head = new QHBoxLayout;
        auto *heading = new DataLabel(title, this);
        setTextStyle(heading, 17, QFont::Bold);
        // The stretch of 1 lets the heading take the spare width, which pushes a badge added later
        // to the end of the row.
        m_head->addWidget(heading, 1);
        m_rows->addLayout(m_head);
    }
    void setBadge(QWidget *badge) { m_head->addWidget(badge); }
    void addRow(QWidget *row) { m_rows->addWidget(row); }
    void addLayout(QLayout *layout) { m_rows->addLayout(layout); }

private:
    QVBoxLayout *m_rows = nullptr;
    QHBoxLayout *m_head = nullptr;
};

DataLabel *hwCaption(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, 13, QFont::DemiBold);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

DataLabel *hwNote(const QString &text, QWidget *parent, const QString &objectName = {})
{
    auto *label = new DataLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextStyle(label, 12);
    setTextColor(label, AppTheme::textMuted());
    return label;
}

// The message under a field; hidden while the field is acceptable.
DataLabel *hwFieldError(const QString &objectName, QWidget *parent)
{
    auto *label = new DataLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextStyle(label, 12, QFont::DemiBold);
    setTextColor(label, AppTheme::color(Semantic::danger));
    label->hide();
    return label;
}

QLineEdit *hwField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(AppTheme::kMinTouchSize);
    return field;
}

QComboBox *hwDropdown(const QString &objectName, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setMinimumHeight(AppTheme::kMinTouchSize);
    return box;
}

// A switch with its title and subtitle.
QWidget *hwSwitchRow(const QString &objectName, const QString &title, const QString &subtitle,
                     ToggleSwitch **toggleOut, QWidget *parent)
{
    // toggleOut is written without a null check, so callers have to pass a real address, such as
    // that of a member.
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new DataLabel(title, row);
    setTextStyle(heading, 14, QFont::DemiBold);
    texts->addWidget(heading);
    texts->addWidget(hwNote(subtitle, row));
    line->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(row);
    toggle->setObjectName(objectName);
    line->addWidget(toggle);
    *toggleOut = toggle;
    return row;
}

// A field with its caption above and its message below.
QWidget *hwLabelled(const QString &caption, QWidget *field, DataLabel *error, QWidget *parent,
                    DataLabel *note = nullptr)
{
    // Order from top to bottom is caption, field, note, error. The widgets are moved into the box
    // whatever parent they were made with, so hiding or deleting the box takes them along. A null
    // note or error is left out.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(hwCaption(caption, box));
    field->setParent(box);
    column->addWidget(field);
    if (note) {
        note->setParent(box);
        column->addWidget(note);
    }
    if (error) {
        error->setParent(box);
        column->addWidget(error);
    }
    return box;
}

} // namespace

// The frame's setup reads m_deps, so m_deps has to be declared before m_frame in the class:
// members are initialised in declaration order, not in the order of this list.
HardwareSettingsScreen::HardwareSettingsScreen(HardwareSettingsDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_frame(*this,
              {.namePrefix = QStringLiteral("hw"),
               .title = t(tr::setHardwareTitle),
               .embedded = m_deps.embedded,
               .go = m_deps.go})
{
    setObjectName(QStringLiteral("hardwareSettingsScreen"));
    setAutoFillBackground(true);
    // Only configured here. hydrate starts the timer once the badge and the USB list that a check
    // redraws exist.
    m_healthTimer.setInterval(kHwHealthIntervalMs);
    connect(&m_healthTimer, &QTimer::timeout, this, [this] { runHealthCheck(); });

    // The stored configuration once it has been read; nothing shows before.
    QCoro::connect(m_deps.services.config.ready(), this, [this] { hydrate(); });
}

// Builds the widgets first, then copies the stored values in, and sets m_loaded last. Until then,
// the change signals that setCurrentIndex sends reach refresh methods that return at once, so no
// row is drawn from a half-filled form.
void HardwareSettingsScreen::hydrate()
{
    const HardwareConfig &config = m_deps.services.config.state();
    buildForm();
    // Finds the entry by the enum number stored as its data, so the order of the entries need not
    // match the enum.
    m_mode->setCurrentIndex(m_mode->findData(int(config.printerMode)));
    // Both fields are set by hand, because the link between them reacts to typing only and not to
    // setText.
    m_address->setText(config.printerTarget);
    m_bridgeTarget->setText(config.printerTarget);
    m_port->setText(QString::number(config.printerPort));
    // Anything other than 58 becomes 80. A stored 72, for example, shows the 80 chip and is
    // written back as 80 at the next save.
    m_paperWidth = config.paperWidth == 58 ? 58 : 80;
    setChipChosen(m_paper58, m_paperWidth == 58);
    setChipChosen(m_paper80, m_paperWidth == 80);
    m_drawerMode->setCurrentIndex(m_drawerMode->findData(int(config.cashDrawerMode)));
    // Kept apart from m_serialChosen, so a port that is absent at the moment is not taken for a
    // choice by the user and is not overwritten on saving.
    m_storedSerial = config.cashDrawerSerialPort;
    m_nfcSwitch->setChecked(config.nfcEnabled);
    m_terminalName->setText(config.terminalName);
    m_beep->setChecked(config.printerBeep);
    m_control->setText(config.controlPrinterTarget);
    m_trailing->setText(QString::number(config.printerTrailingLines));
    // printerTarget holds a network address, a bridge target or a USB target depending on the
    // mode. It is taken over as the USB target only in USB mode; otherwise an address would be
    // looked up among the USB printers.
    if (config.printerMode == PrinterMode::usb && !config.printerTarget.trimmed().isEmpty())
        m_usbTarget = config.printerTarget;
    // From here on the refresh methods take effect, so the calls below draw the rows for the
    // values just filled in.
    m_loaded = true;
    refreshModeRows();
    refreshDrawerRows();
    refreshBadge();
    refreshNfc();
    refreshSerialPorts();

    // The timer first fires after a full interval, so one check runs now to give the badge a real
    // state early.
    runHealthCheck();
    m_healthTimer.start();
    // The NFC row has already been drawn once above; it is drawn again when the reader's answer
    // arrives.
    QCoro::connect(m_deps.nfc.isAvailable(), this, [this](bool available) {
        m_nfcAvailable = available;
        refreshNfc();
    });
}

// Creates the widgets that hydrate fills and the refresh methods change, so it has to run before
// any of them touch a field. Calling it again would replace the member pointers with a new set of
// widgets.
void HardwareSettingsScreen::buildForm()
{
    // The spinner's place becomes the form's.
    QVBoxLayout *root = m_frame.clearForContent();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("hwScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    column->addWidget(buildBanner());
    column->addWidget(buildTerminalCard());
    column->addWidget(buildPrinterCard());
    column->addWidget(buildDrawerCard());
    column->addWidget(buildNfcCard());
    QPushButton *saveAll =
            makeButton(ButtonRole::primary, QStringLiteral("hwSaveAll"), t(tr::setSaveAll), body);
    connect(saveAll, &QPushButton::clicked, this, [this] { save(false); });
    column->addWidget(saveAll);
    // Takes up spare height, so the cards stay at the top when the window is taller than the form.
    column->addStretch(1);
    // The body gets its layout before it is handed over, as QScrollArea requires for the body to
    // show. The scroll area owns the body from here on.
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
}

// The banner stays hidden until setStatus has something to say. Its close button only hides it, so
// the next status can show the same widget again.
QWidget *HardwareSettingsScreen::buildBanner()
{
    m_banner = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, this);
    m_banner->setObjectName(QStringLiteral("hwBanner"));
    auto *line = new QHBoxLayout(m_banner);
    line->setContentsMargins(14, 10, 8, 10);
    m_bannerText = new DataLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("hwBannerText"));
    m_bannerText->setWordWrap(true);
    setTextStyle(m_bannerText, 14, QFont::DemiBold);
    line->addWidget(m_bannerText, 1);
    auto *close = makeBareIconButton(QStringLiteral("hwBannerClose"),
                                     AppIcons::named(QStringLiteral("close")),
                                     AppTheme::textSecondary(), 20, m_banner);
    connect(close, &QToolButton::clicked, m_banner, &QWidget::hide);
    line->addWidget(close);
    m_banner->hide();
    return m_banner;
}

QWidget *HardwareSettingsScreen::buildTerminalCard()
{
    auto *card =
            new HwSectionCard(HardwareTexts::kTerminalCard, QStringLiteral("hwTerminalCard"), this);
    m_terminalName =
            hwField(QStringLiteral("hwTerminalName"), HardwareTexts::kTerminalNameHint, card);
    m_terminalNameError = hwFieldError(QStringLiteral("hwTerminalNameError"), card);
    card->addRow(hwLabelled(HardwareTexts::kTerminalName, m_terminalName, m_terminalNameError, card,
                            hwNote(HardwareTexts::kTerminalNameNote, card)));
    return card;
}

// The rows for all three connection types are built here and stay alive; refreshModeRows shows the
// one that fits the chosen mode. Text typed for one mode therefore survives a switch to another
// and back.
QWidget *HardwareSettingsScreen::buildPrinterCard()
{
    auto *card = new HwSectionCard(t(tr::setThermalPrinter), QStringLiteral("hwPrinterCard"), this);
    m_bridgeBadge = new DataLabel(card);
    m_bridgeBadge->setObjectName(QStringLiteral("hwBridgeBadge"));
    setTextStyle(m_bridgeBadge, 13, QFont::DemiBold);
    card->setBadge(m_bridgeBadge);

    m_mode = hwDropdown(QStringLiteral("hwMode"), card);
    // The enum value goes in as item data, which chosenMode reads back. Labels can be translated
    // and entries reordered without changing what is saved.
    m_mode->addItem(t(tr::setPrinterModeBridge), int(PrinterMode::bridge));
    m_mode->addItem(t(tr::setPrinterModeUsb), int(PrinterMode::usb));
    m_mode->addItem(t(tr::setPrinterModeNetwork), int(PrinterMode::network));
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { refreshModeRows(); });
    card->addRow(hwLabelled(t(tr::setConnectionType), m_mode, nullptr, card));

    // USB: the list and its refresh button.
    m_usbRow = new QWidget(card);
    auto *usbColumn = new QVBoxLayout(m_usbRow);
    usbColumn->setContentsMargins(0, 0, 0, 0);
    usbColumn->addWidget(hwCaption(t(tr::setUsbPrinterLabel), m_usbRow));
    auto *usbLine = new QHBoxLayout;
    m_usbList = hwDropdown(QStringLiteral("hwUsbList"), m_usbRow);
    // activated is sent only when the user picks an entry. With currentIndexChanged, the clearing
    // and refilling in refreshModeRows would overwrite m_usbTarget.
    connect(m_usbList, &QComboBox::activated, this,
            [this](int index) { m_usbTarget = m_usbList->itemData(index).toString(); });
    usbLine->addWidget(m_usbList, 1);
    auto *refresh = makeBareIconButton(QStringLiteral("hwUsbRefresh"),
                                       AppIcons::named(QStringLiteral("refresh")),
                                       AppTheme::textPrimary2(), 22, m_usbRow);
    refresh->setToolTip(t(tr::setRefresh));
    connect(refresh, &QToolButton::clicked, this, [this] { refreshUsbList(); });
    usbLine->addWidget(refresh);
    usbColumn->addLayout(usbLine);
    m_usbEmpty = hwNote(t(tr::setUsbPrinterNotFound), m_usbRow, QStringLiteral("hwUsbEmpty"));
    usbColumn->addWidget(m_usbEmpty);
    card->addRow(m_usbRow);

    // Network: address and port.
    m_networkRows = new QWidget(card);
    auto *networkLine = new QHBoxLayout(m_networkRows);
    networkLine->setContentsMargins(0, 0, 0, 0);
    m_address = hwField(QStringLiteral("hwAddress"), HardwareTexts::kAddressHint, m_networkRows);
    m_addressError = hwFieldError(QStringLiteral("hwAddressError"), m_networkRows);
    networkLine->addWidget(
            hwLabelled(t(tr::setIpAddress), m_address, m_addressError, m_networkRows), 3);
    m_port = hwField(QStringLiteral("hwPort"), HardwareTexts::kPortHint, m_networkRows);
    // This is only a hint for on-screen keyboards. Other text can still be typed or pasted, so
    // currentConfig has to check the port.
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_portError = hwFieldError(QStringLiteral("hwPortError"), m_networkRows);
    networkLine->addWidget(hwLabelled(t(tr::setPort), m_port, m_portError, m_networkRows), 1);
    card->addRow(m_networkRows);

    // Bridge: the target, the same text the network address edits.
    m_bridgeRows = new QWidget(card);
    auto *bridgeColumn = new QVBoxLayout(m_bridgeRows);
    bridgeColumn->setContentsMargins(0, 0, 0, 0);
    m_bridgeTarget = hwField(QStringLiteral("hwBridgeTarget"), HardwareTexts::kBridgeTargetHint,
                             m_bridgeRows);
    m_bridgeTargetError = hwFieldError(QStringLiteral("hwBridgeTargetError"), m_bridgeRows);
    bridgeColumn->addWidget(hwLabelled(t(tr::setBridgeTargetLabel), m_bridgeTarget,
                                       m_bridgeTargetError, m_bridgeRows));
    card->addRow(m_bridgeRows);
    // One text behind both fields: switching the mode keeps it.
    connect(m_address, &QLineEdit::textEdited, m_bridgeTarget, &QLineEdit::setText);
    // textEdited is sent for typing but not for setText, so the two connections cannot set each
    // other off in a loop.
    connect(m_bridgeTarget, &QLineEdit::textEdited, m_address, &QLineEdit::setText);

    auto *paperLine = new QHBoxLayout;
    paperLine->addWidget(hwCaption(t(tr::setPaperWidthLabel), card));
    m_paper58 = makeChip(QStringLiteral("hwPaper58"), HardwareTexts::kPaper58, card);
    m_paper80 = makeChip(QStringLiteral("hwPaper80"), HardwareTexts::kPaper80, card);
    // m_paperWidth is the value that gets saved; the chips only display it. Both chips are set on
    // each click, so clicking the chosen one leaves it chosen. The width is copied into the slot
    // because the loop's pair is gone by the time of a click.
    for (const auto &[chip, width] : {std::pair{m_paper58, 58}, std::pair{m_paper80, 80}}) {
        connect(chip, &QPushButton::clicked, this, [this, width] {
            m_paperWidth = width;
            setChipChosen(m_paper58, width == 58);
            setChipChosen(m_paper80, width == 80);
        });
        paperLine->addWidget(chip);
    }
    paperLine->addStretch(1);
    card->addLayout(paperLine);

    card->addRow(hairline(card));
    auto *advanced = new DataLabel(t(tr::advSection), card);
    setTextStyle(advanced, 14, QFont::Bold);
    card->addRow(advanced);
    card->addRow(hwSwitchRow(QStringLiteral("hwBeep"), t(tr::advBeepTitle), t(tr::advBeepSub),
                             &m_beep, card));
    m_control = hwField(QStringLiteral("hwControl"), HardwareTexts::kControlHint, card);
    m_controlError = hwFieldError(QStringLiteral("hwControlError"), card);
    card->addRow(hwLabelled(t(tr::advControlLabel), m_control, m_controlError, card,
                            hwNote(t(tr::advControlHelper), card)));
    m_trailing = hwField(QStringLiteral("hwTrailing"), HardwareTexts::kTrailingHint, card);
    m_trailing->setInputMethodHints(Qt::ImhDigitsOnly);
    m_trailingError = hwFieldError(QStringLiteral("hwTrailingError"), card);
    card->addRow(hwLabelled(t(tr::advTrailingLabel), m_trailing, m_trailingError, card));

    QPushButton *test = makeButton(ButtonRole::secondary, QStringLiteral("hwTestPrint"),
                                   t(tr::setTestPrint), card);
    // A test print uses the values in the form and not those last saved, so a field error stops it
    // just as it stops a save.
    connect(test, &QPushButton::clicked, this, [this] { testPrinter(); });
    card->addRow(test);
    return card;
}

// The serial row is built whatever the mode is and shown by refreshDrawerRows only for the serial
// one.
QWidget *HardwareSettingsScreen::buildDrawerCard()
{
    auto *card = new HwSectionCard(t(tr::setCashDrawer), QStringLiteral("hwDrawerCard"), this);
    m_drawerMode = hwDropdown(QStringLiteral("hwDrawerMode"), card);
    m_drawerMode->addItem(HardwareTexts::kDrawerViaPrinter, int(CashDrawerMode::viaPrinter));
    m_drawerMode->addItem(HardwareTexts::kDrawerSerial, int(CashDrawerMode::serial));
    m_drawerMode->addItem(HardwareTexts::kDrawerDisabled, int(CashDrawerMode::disabled));
    connect(m_drawerMode, &QComboBox::currentIndexChanged, this, [this] {
        refreshDrawerRows();
        // Ports are read again on each switch to serial, so a device plugged in since the last
        // read can appear. The row is drawn first with the ports already known and again when the
        // new list arrives.
        if (chosenDrawerMode() == CashDrawerMode::serial)
            refreshSerialPorts();
    });
    card->addRow(hwLabelled(t(tr::setConnectionType), m_drawerMode, nullptr, card));

    m_serialRow = new QWidget(card);
    auto *serialColumn = new QVBoxLayout(m_serialRow);
    serialColumn->setContentsMargins(0, 0, 0, 0);
    serialColumn->addWidget(hwCaption(t(tr::setSerialComPort), m_serialRow));
    m_serialList = hwDropdown(QStringLiteral("hwSerialPort"), m_serialRow);
    // Set only by a pick from the user, for the same reason as the USB list. Until then
    // m_serialChosen stays empty and the stored port is kept on saving.
    connect(m_serialList, &QComboBox::activated, this,
            [this](int index) { m_serialChosen = m_serialList->itemText(index); });
    serialColumn->addWidget(m_serialList);
    m_noSerial = hwNote(t(tr::setNoComPort), m_serialRow, QStringLiteral("hwNoSerial"));
    serialColumn->addWidget(m_noSerial);
    card->addRow(m_serialRow);

    m_openDrawer = makeButton(ButtonRole::secondary, QStringLiteral("hwOpenDrawer"),
                              t(tr::setOpenCashDrawer), card);
    connect(m_openDrawer, &QPushButton::clicked, this, [this] { openDrawer(); });
    card->addRow(m_openDrawer);
    return card;
}

// Creates the status text, switch and scan button without a state of their own; refreshNfc sets
// them according to m_nfcAvailable.
QWidget *HardwareSettingsScreen::buildNfcCard()
{
    auto *card = new HwSectionCard(t(tr::setNfcReader), QStringLiteral("hwNfcCard"), this);
    m_nfcStatus = new DataLabel(card);
    m_nfcStatus->setObjectName(QStringLiteral("hwNfcStatus"));
    setTextStyle(m_nfcStatus, 14, QFont::DemiBold);
    card->addRow(m_nfcStatus);
    card->addRow(hwSwitchRow(QStringLiteral("hwNfcSwitch"), t(tr::setNfcEnableTitle),
                             t(tr::setNfcEnableSub), &m_nfcSwitch, card));
    m_testScan = makeButton(ButtonRole::secondary, QStringLiteral("hwTestScan"), t(tr::setTestScan),
                            card);
    connect(m_testScan, &QPushButton::clicked, this, [this] { testNfc(); });
    card->addRow(m_testScan);
    m_lastUidLabel = new DataLabel(card);
    m_lastUidLabel->setObjectName(QStringLiteral("hwLastUid"));
    // Lets the operator select the card number with the mouse and copy it.
    m_lastUidLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lastUidLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Shown by testNfc after the first card has been read.
    m_lastUidLabel->hide();
    card->addRow(m_lastUidLabel);
    return card;
}

// Turns the number stored with the entry back into the enum. The cast checks nothing, so an entry
// added to the dropdown has to carry a real PrinterMode value.
PrinterMode HardwareSettingsScreen::chosenMode() const
{
    return PrinterMode(m_mode->currentData().toInt());
}

CashDrawerMode HardwareSettingsScreen::chosenDrawerMode() const
{
    return CashDrawerMode(m_drawerMode->currentData().toInt());
}

// Shows the rows of the chosen mode and rebuilds the USB list from m_usbPrinters. It clears the
// list before filling it, so repeated calls add no duplicates. It runs after a mode change and
// whenever a new printer list arrives.
void HardwareSettingsScreen::refreshModeRows()
{
    if (!m_loaded)
        return;
    const PrinterMode mode = chosenMode();
    m_usbRow->setVisible(mode == PrinterMode::usb);
    m_networkRows->setVisible(mode == PrinterMode::network);
    m_bridgeRows->setVisible(mode == PrinterMode::bridge);
    m_usbList->clear();
    // Index -1 means no selection in a combo box. If the target matches the second of three
    // printers, chosen becomes 1; if it matches none, it stays -1 and m_usbTarget is left as it
    // was.
    int chosen = -1;
    for (const DiscoveredPrinter &printer : std::as_const(m_usbPrinters)) {
        m_usbList->addItem(printer.label, printer.target);
        if (m_usbTarget && printer.target == *m_usbTarget)
            chosen = m_usbList->count() - 1;
    }
    // A stored target that is not in the list shows no entry, and stays.
    m_usbList->setCurrentIndex(chosen);
    m_usbEmpty->setVisible(m_usbPrinters.isEmpty());
}

// Redraws the drawer card from the chosen mode, the last port list and the remembered port. It
// reads no ports itself, so it can be called as often as needed.
void HardwareSettingsScreen::refreshDrawerRows()
{
    if (!m_loaded)
        return;
    const CashDrawerMode mode = chosenDrawerMode();
    m_serialRow->setVisible(mode == CashDrawerMode::serial);
    // With the drawer disabled the button cannot be pressed, though the mode can still be saved.
    m_openDrawer->setEnabled(mode != CashDrawerMode::disabled);
    m_serialList->clear();
    m_serialList->addItems(m_serialPorts);
    // A pick made on this screen wins over the stored port. With ports COM1 and COM3, a remembered
    // COM3 gives index 1, while COM5 gives -1 and shows nothing as chosen.
    const std::optional<QString> shown = m_serialChosen ? m_serialChosen : m_storedSerial;
    // The stored port shows as chosen only while it is present.
    m_serialList->setCurrentIndex(shown ? int(m_serialPorts.indexOf(*shown)) : -1);
    // The list and the note about missing ports take turns, so an empty dropdown is not shown.
    m_serialList->setVisible(!m_serialPorts.isEmpty());
    m_noSerial->setVisible(m_serialPorts.isEmpty());
}

// Asks for the printers without blocking the screen. Because this is the context object, the
// callback is dropped if the screen is destroyed before the answer comes. The list is stored even
// if another mode is shown by then.
void HardwareSettingsScreen::refreshUsbList()
{
    QCoro::connect(m_deps.usbPrinters(), this, [this](const QList<DiscoveredPrinter> &printers) {
        m_usbPrinters = printers;
        refreshModeRows();
    });
}

// Works like refreshUsbList: the new ports are stored first, and refreshDrawerRows then redraws
// from them and restores the selection.
void HardwareSettingsScreen::refreshSerialPorts()
{
    QCoro::connect(m_deps.serialPorts(), this, [this](const QStringList &ports) {
        m_serialPorts = ports;
        refreshDrawerRows();
    });
}

void HardwareSettingsScreen::refreshNfc()
{
    m_nfcStatus->setText((m_nfcAvailable ? QStringLiteral("✓ ") : QStringLiteral("✗ "))
                         + t(m_nfcAvailable ? tr::setNfcAvailable : tr::setNfcNotSupported));
    setTextColor(m_nfcStatus,
                 m_nfcAvailable ? AppTheme::success() : AppTheme::color(Semantic::danger));
    // Without a reader both controls are locked. The switch keeps its checked state, so the stored
    // setting is not lost when the form is saved.
    m_nfcSwitch->setEnabled(m_nfcAvailable);
    m_testScan->setEnabled(m_nfcAvailable);
}

void HardwareSettingsScreen::refreshBadge()
{
    m_bridgeBadge->setText(QStringLiteral("● ")
                           + t(m_bridgeHealthy ? tr::setBridgeActive : tr::setBridgeDisconnected));
    setTextColor(m_bridgeBadge,
                 m_bridgeHealthy ? AppTheme::accent() : AppTheme::color(Semantic::danger));
}

// Updates m_bridgeHealthy, which colours the badge and is also passed on with test prints and
// drawer openings. Those use the last known result, which may be as old as one timer interval, and
// do not ask again.
void HardwareSettingsScreen::runHealthCheck()
{
    QCoro::connect(m_deps.services.bridge.health(), this, [this](bool healthy) {
        m_bridgeHealthy = healthy;
        refreshBadge();
        // Searches again only while no printer is known. A list already on display is not rebuilt
        // by the timer; the refresh button does that on request.
        if (m_usbPrinters.isEmpty())
            refreshUsbList();
    });
}

// No error clears the text and hides the label, so a message from an earlier attempt goes away
// once the field is right.
void HardwareSettingsScreen::showFieldError(DataLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

// Checks the form and turns it into a configuration, or returns nothing if it is not loaded or a
// field is wrong. As a side effect it updates the error labels, so callers need no messages of
// their own and can simply stop on an empty result.
std::optional<HardwareConfig> HardwareSettingsScreen::currentConfig()
{
    if (!m_loaded)
        return std::nullopt;
    const PrinterMode mode = chosenMode();
    // The bridge target field mirrors this text, so one read serves both the network and the
    // bridge mode.
    const QString target = m_address->text().trimmed();
    const QString portText = m_port->text().trimmed();
    const QString trailingText = m_trailing->text().trimmed();
    const QString name = m_terminalName->text().trimmed();
    const QString control = m_control->text().trimmed();

    // Only the fields of the chosen mode are checked: the others are not saved
    // as what they say.
    std::optional<QString> addressError;
    // An error left empty here also hides its label below. That is how a message from the network
    // mode disappears after switching to USB.
    std::optional<QString> portError;
    std::optional<QString> bridgeError;
    if (mode == PrinterMode::network) {
        // An empty address is accepted, so a terminal can be saved before its printer is known.
        // The port has no such exception and is checked whenever the mode is network.
        if (!target.isEmpty())
            addressError = PrintTargetRules::checkAddress(target);
        portError = PrintTargetRules::checkPort(portText);
    } else if (mode == PrinterMode::bridge && !target.isEmpty()) {
        bridgeError = PrintTargetRules::checkTarget(target);
    }
    const std::optional<QString> controlError = PrintTargetRules::checkTargets(control);
    const std::optional<QString> trailingError = PrintTargetRules::checkTrailingLines(trailingText);
    const std::optional<QString> nameError = PrintTargetRules::checkName(name);
    // The labels are updated before the decision to return, so all wrong fields show their
    // messages after one attempt, not one at a time.
    showFieldError(m_addressError, addressError);
    showFieldError(m_portError, portError);
    showFieldError(m_bridgeTargetError, bridgeError);
    showFieldError(m_controlError, controlError);
    showFieldError(m_trailingError, trailingError);
    showFieldError(m_terminalNameError, nameError);
    if (addressError || portError || bridgeError || controlError || trailingError || nameError)
        return std::nullopt;

    // Starts from a copy of the stored configuration, so settings that this screen does not edit
    // keep their values.
    HardwareConfig config = m_deps.services.config.state();
    config.printerMode = mode;
    // In USB mode the target comes from the picked printer, not the text field. A printer that is
    // stored but currently not listed is still in m_usbTarget and so survives a save; with none
    // picked the target is empty.
    config.printerTarget = mode == PrinterMode::usb ? m_usbTarget.value_or(QString()) : target;
    config.printerPort = mode == PrinterMode::network ? portText.toInt() : config.printerPort;
    // Outside network mode the port is not checked for the user, so an unusable one must not block
    // saving. A hidden 515 is kept, while 70000, 0 or an empty text becomes 9100.
    if (mode != PrinterMode::network) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        config.printerPort = ok && port >= 1 && port <= 65535 ? port : 9100;
    }
    config.paperWidth = m_paperWidth;
    config.cashDrawerMode = chosenDrawerMode();
    // Without a pick the copy keeps its stored port, even if that device is unplugged right now.
    if (m_serialChosen)
        config.cashDrawerSerialPort = m_serialChosen;
    config.nfcEnabled = m_nfcSwitch->isChecked();
    config.terminalName = name;
    config.printerBeep = m_beep->isChecked();
    config.controlPrinterTarget = control;
    config.printerTrailingLines = trailingText.toInt();
    return config;
}

// Does nothing more if currentConfig finds an error, since the fields already show it. silent
// suppresses only the success toast; a failed save is reported in the banner either way.
void HardwareSettingsScreen::save(bool silent)
{
    const std::optional<HardwareConfig> config = currentConfig();
    if (!config)
        return;
    // The success message waits for the update to finish, so it appears only once the result is
    // known to be good.
    QCoro::connect(m_deps.services.config.update(*config), this, [this, silent](Result<> saved) {
        if (!saved) {
            setStatus({t(tr::setSaveFailedPrefix) + saved.failure().message, true});
            return;
        }
        if (!silent)
            TopToast::showSnack(this, {.content = t(tr::setSavedToast)});
    });
}

// Hands the checked form values to saveAndTestPrint. The sending message stands in the banner
// until the returned status replaces it.
void HardwareSettingsScreen::testPrinter()
{
    const std::optional<HardwareConfig> config = currentConfig();
    if (!config)
        return;
    setStatus({t(tr::setHwTestSending)});
    QCoro::connect(saveAndTestPrint(m_deps.services, *config, m_bridgeHealthy), this,
                   [this](const HardwareStatus &status) { setStatus(status); });
}

// Follows the same path as testPrinter, with the drawer's own call.
void HardwareSettingsScreen::openDrawer()
{
    const std::optional<HardwareConfig> config = currentConfig();
    if (!config)
        return;
    // No opening message is shown for a disabled drawer. The call below is still made, and its
    // status is what the banner then shows.
    if (config->cashDrawerMode != CashDrawerMode::disabled)
        setStatus({t(tr::setHwDrawerOpening)});
    QCoro::connect(saveAndOpenDrawer(m_deps.services, *config, m_bridgeHealthy), this,
                   [this](const HardwareStatus &status) { setStatus(status); });
}

// Waits for a single card and shows its number both in the banner and in a label on the card. The
// label stays after the banner is closed, until the next successful read replaces it.
void HardwareSettingsScreen::testNfc()
{
    if (!m_nfcAvailable) {
        setStatus({t(tr::setHwNfcNotSupported), true});
        return;
    }
    setStatus({t(tr::setHwNfcApproach)});
    QCoro::connect(m_deps.nfc.readOnce(), this, [this](const std::optional<NfcCard> &card) {
        // An empty result means no card was read and is reported as a timeout. The number from an
        // earlier read is left in place.
        if (!card) {
            setStatus({t(tr::setHwNfcReadTimeout), true});
            return;
        }
        // The number is put into upper case once here, so the label and the banner show the same
        // form.
        m_lastUid = upperAscii(card->uid);
        m_lastUidLabel->setText(t(tr::setLastCardUidPrefix) + QLatin1Char(' ') + m_lastUid);
        m_lastUidLabel->show();
        setStatus({t(tr::setHwNfcCardUidPrefix) + QLatin1Char(' ') + m_lastUid});
    });
}

// Puts a message in the banner and shows it, replacing the previous one. Colour and leading symbol
// both follow status.error, so a failure can be told apart without relying on colour.
void HardwareSettingsScreen::setStatus(const HardwareStatus &status)
{
    // The banner does not exist until hydrate has built the form, so a status that comes earlier
    // is dropped.
    if (!m_banner)
        return;
    const QColor signal = status.error ? AppTheme::color(Semantic::danger) : AppTheme::success();
    m_banner->setColors(AppTheme::mix(AppTheme::surface(), signal, 0.12), signal);
    m_bannerText->setText((status.error ? QStringLiteral("⚠ ") : QStringLiteral("✓ "))
                          + status.text);
    setTextColor(m_bannerText, AppTheme::signalText(signal));
    m_banner->show();
}

} // namespace velmora::pos
