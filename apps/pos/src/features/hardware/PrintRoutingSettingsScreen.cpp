/*
 * Lets the user decide which printer each kind of ticket goes to, working on copies that reach the
 * stored configuration when save() succeeds. hydrate() fills those copies once both configurations
 * are loaded, buildBody() lays out the fixed frame, and the rebuild methods replace one section's
 * box each time its data changes. Typed printer targets live in m_fieldTexts rather than in the
 * widgets, so a rebuilt section shows them again. Choosing the waiter printing terminal and
 * installing a printer act at once, outside the save. Slow work runs as coroutines whose results
 * come back through QCoro::connect.
 */
#include "features/hardware/PrintRoutingSettingsScreen.h"

#include "core/hardware/HardwareActions.h"
#include "features/hardware/RoutingTargetField.h"
#include "features/hardware/RoutingTexts.h"

#include "core/catalog/CatalogFeeds.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/waiter/PrintSetupSaver.h"
#include "printing/PrintBridgeClient.h"
#include "core/hardware/printer/PrintTargetRules.h"
#include "core/orderprinting/waiter/PrintConfigSync.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/lan/LanPeer.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "platform/i18n/keys/set.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <QCoroCore>

#include <algorithm>
#include <memory>

using namespace velmora::platform;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// These three keys share m_fieldTexts and m_fields with the station ids. Ids made by addStation()
// are plain digits, so they cannot collide with these words.
const QString kKitchenKey = QStringLiteral("KITCHEN");
const QString kHistReceiptKey = QStringLiteral("HIST_RECEIPT");
const QString kHistKotKey = QStringLiteral("HIST_KOT");

// Turns the result of a test print into the line shown at the bottom. There is no default case:
// the failed kind breaks out of the switch and gets the general error text with its own detail
// appended.
QString testOutcomeText(const TargetTestOutcome &outcome)
{
    switch (outcome.kind) {
    case TargetTestOutcome::Kind::noTarget: return RoutingTexts::kTestEmpty;
    case TargetTestOutcome::Kind::sent: return RoutingTexts::kTestSent;
    case TargetTestOutcome::Kind::notSent: return RoutingTexts::kTestFailed;
    case TargetTestOutcome::Kind::failed: break;
    }
    return RoutingTexts::kTestError + outcome.error;
}

// The address of a found printer's "network:ADDRESS:PORT" target.
std::optional<QString> addressOf(const QString &target)
{
    const QString prefix = QStringLiteral("network:");
    if (!target.startsWith(prefix))
        return std::nullopt;
    const QString rest = target.mid(prefix.size());
    const int colon = int(rest.lastIndexOf(QLatin1Char(':')));
    // Refuses both a target without a port, where the index is -1, and one with an empty address,
    // where it is 0.
    if (colon < 1)
        return std::nullopt;
    return rest.left(colon);
}

// Makes the small grey wrapped text used under headings and titles. The object name is optional
// and stays empty for notes that nothing needs to look up.
DataLabel *routeNote(const QString &text, QWidget *parent, const QString &objectName = {})
{
    auto *label = new DataLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextStyle(label, 12);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

// Replaces the box a section rebuilds: the old one goes later (a button of it
// may be what asked for the rebuild).
QWidget *freshBox(QVBoxLayout *rows, QWidget *old, const QString &objectName)
{
    // The old box stays in the layout until the event loop deletes it, so it is hidden first;
    // otherwise old and new content would both show for a moment. On the first build there is no
    // old box.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    auto *box = new QWidget;
    box->setObjectName(objectName);
    // The new box goes to the end of the section. A section with something that must stay below
    // the box has to move it afterwards, as rebuildStations() does.
    rows->addWidget(box);
    return box;
}

} // namespace

// The dependencies are moved into m_deps before the frame is set up, so the frame options read
// m_deps and not the emptied parameter. No form exists yet at this point: it is built by hydrate()
// when both configurations have loaded, and passing this as context drops the callback if the
// screen is destroyed first.
PrintRoutingSettingsScreen::PrintRoutingSettingsScreen(PrintRoutingDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_frame(*this,
              {.namePrefix = QStringLiteral("route"),
               .title = RoutingTexts::kTitle,
               .embedded = m_deps.embedded,
               .go = m_deps.go})
{
    setObjectName(QStringLiteral("printRoutingScreen"));
    setAutoFillBackground(true);
    QCoro::connect(routingAndHardwareLoaded(m_deps.routing, m_deps.hardware), this,
                   [this] { hydrate(); });
}

// Takes the working copies from the loaded state and builds the form from them. It is meant to run
// once, because a second run would connect the change signals again and rebuild each section twice
// per change.
void PrintRoutingSettingsScreen::hydrate()
{
    const PrintRoutingConfig &routing = m_deps.routing.state();
    const HardwareConfig &hardware = m_deps.hardware.state();
    m_stations = routing.stations;
    m_categoryMap = routing.categoryStation;
    m_waiter = RoutingChoices::waiterChoiceOf(routing);
    m_fieldTexts.insert(kHistReceiptKey, routing.historyReceiptPrinter);
    m_fieldTexts.insert(kHistKotKey, routing.historyKotPrinter);
    m_fieldTexts.insert(kKitchenKey, hardware.kitchenPrinterTarget);
    // A station without a printer gets an empty text here, since value() returns an empty string
    // for an id it does not hold. The texts must be in place before buildBody(), because
    // targetField() reads them while making the fields.
    for (const PrintStation &station : std::as_const(m_stations))
        m_fieldTexts.insert(station.id, hardware.stationPrinters.value(station.id));
    m_loaded = true;
    buildBody();
    // Connected after buildBody() so the widgets these handlers refill already exist. The handlers
    // redraw from current data and leave the working copies alone, so a change from outside does
    // not wipe what the user has entered.
    connect(&m_deps.hardware, &Observable::changed, this, [this] { rebuildNotice(); });
    connect(&m_deps.categories, &Observable::changed, this, [this] { rebuildCategories(); });
    connect(&m_deps.waiterDevice, &WaiterPrinterDeviceService::changes, this,
            [this] { rebuildWaiter(); });
    loadPrinters();
}

// Builds one titled card and hands its layout back through rows, so callers can go on adding below
// the heading and help text. The returned card still has to be placed in the page column by the
// caller.
QWidget *PrintRoutingSettingsScreen::section(const QString &title, const QString &help,
                                             QVBoxLayout **rows)
{
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, this);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(10);
    auto *heading = new DataLabel(title, card);
    setTextStyle(heading, 17, QFont::Bold);
    column->addWidget(heading);
    if (!help.isEmpty())
        column->addWidget(routeNote(help, card));
    *rows = column;
    return card;
}

// Creates a printer target field bound to its entry in m_fieldTexts. The text argument counts only
// when the key has no entry yet; otherwise the stored text wins, which is how a station field
// keeps its unsaved input when the station list is rebuilt.
RoutingTargetField *PrintRoutingSettingsScreen::targetField(const QString &key,
                                                            const QString &title,
                                                            const QString &text)
{
    if (!m_fieldTexts.contains(key))
        m_fieldTexts.insert(key, text);
    // The field gets a function instead of a list, so each time it asks it sees the printers known
    // at that moment, including those a later scan has added.
    auto *field = new RoutingTargetField(key, title, m_fieldTexts.value(key),
                                         [this] { return m_printers; });
    // Each edit is copied to m_fieldTexts at once and the old error is dropped, because it
    // described the previous text. The kitchen field also refreshes the notice, which compares its
    // text with the main printer.
    connect(field, &RoutingTargetField::changed, this, [this, field, key] {
        m_fieldTexts.insert(key, field->text());
        field->setError(std::nullopt);
        if (key == kKitchenKey)
            rebuildNotice();
    });
    connect(field, &RoutingTargetField::testRequested, this, [this, field] { testField(field); });
    // Replaces the entry of an earlier field with the same key. After a rebuild m_fields therefore
    // points to the field on screen and not to the one waiting to be deleted, which matters
    // because save() walks this map.
    m_fields.insert(key, field);
    return field;
}

// Lays out the parts that stay for the life of the form and fills the changing ones at the end.
// The section() calls set the row pointers, so each pointer can be used from the statement after
// its call.
void PrintRoutingSettingsScreen::buildBody()
{
    QVBoxLayout *root = m_frame.clearForContent();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("routeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 96);
    column->setSpacing(16);

    // Printers: the kitchen printer, the main printer notice, the scan.
    column->addWidget(
            section(RoutingTexts::kPrintersSection, RoutingTexts::kPrintersHelp, &m_printerRows));
    m_printerRows->addWidget(targetField(kKitchenKey, RoutingTexts::kKitchenTitle));
    m_notice = new DataLabel(body);
    m_notice->setObjectName(QStringLiteral("routeMainNotice"));
    m_notice->setWordWrap(true);
    m_printerRows->addWidget(m_notice);
    auto *scanLine = new QHBoxLayout;
    m_scanButton = makeButton(ButtonRole::secondary, QStringLiteral("routeScan"),
                              RoutingTexts::kScan, body);
    connect(m_scanButton, &QPushButton::clicked, this, [this] { scan(); });
    scanLine->addWidget(m_scanButton);
    m_foundCount = new DataLabel(body);
    m_foundCount->setObjectName(QStringLiteral("routeFoundCount"));
    scanLine->addWidget(m_foundCount, 1);
    m_printerRows->addLayout(scanLine);

    QVBoxLayout *waiterSection = nullptr;
    column->addWidget(
            section(RoutingTexts::kWaiterSection, RoutingTexts::kWaiterIntro, &waiterSection));
    m_waiterRows = waiterSection;

    QVBoxLayout *historyRows = nullptr;
    column->addWidget(
            section(RoutingTexts::kHistorySection, RoutingTexts::kHistoryHelp, &historyRows));
    historyRows->addWidget(targetField(kHistReceiptKey, RoutingTexts::kHistReceipt));
    historyRows->addWidget(targetField(kHistKotKey, RoutingTexts::kHistKot));

    column->addWidget(
            section(RoutingTexts::kStationsSection, RoutingTexts::kStationsHelp, &m_stationRows));
    QPushButton *add = makeButton(ButtonRole::secondary, QStringLiteral("routeAddStation"),
                                  QStringLiteral("+ ") + RoutingTexts::kAddStation, body);
    connect(add, &QPushButton::clicked, this, [this] { addStation(); });
    // This button has to stay the last item of the stations section, because rebuildStations()
    // places its box relative to the end of the layout.
    m_stationRows->addWidget(add, 0, Qt::AlignLeft);

    column->addWidget(section(RoutingTexts::kCategoriesSection, RoutingTexts::kCategoriesHelp,
                              &m_categoryRows));
    column->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    m_saveButton =
            makeButton(ButtonRole::primary, QStringLiteral("routeSave"), RoutingTexts::kSave, this);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto *saveLine = new QHBoxLayout;
    saveLine->setContentsMargins(24, 8, 24, 16);
    saveLine->setSpacing(16);
    // The message line takes all the spare width and sits outside the scroll area, so results stay
    // visible next to the Save button wherever the page is scrolled.
    saveLine->addWidget(messageLine(), 1);
    saveLine->addWidget(m_saveButton);
    root->addLayout(saveLine);

    // These calls come last because they use widgets created above: the notice label, the scan
    // button, the count label, the row layouts and the add button.
    rebuildNotice();
    rebuildNetworkPrinters();
    rebuildWaiter();
    rebuildStations();
    rebuildCategories();
}

// Names the current main printer and warns when the kitchen field points to the same one. The main
// printer comes from the stored hardware configuration while the kitchen target is the unsaved
// text, so this runs both on a configuration change and on each kitchen edit.
void PrintRoutingSettingsScreen::rebuildNotice()
{
    if (!m_notice)
        return;
    const std::optional<QString> main = m_deps.hardware.state().bridgeTarget();
    const bool same = RoutingChoices::kitchenIsMainPrinter(m_fieldTexts.value(kKitchenKey), main);
    // A main target that is absent or just spaces is shown with the text for none.
    QString text = RoutingTexts::kMainNotice
            + (main && !main->trimmed().isEmpty() ? *main : RoutingTexts::kMainNone)
            + RoutingTexts::kMainWhere;
    if (same)
        text += QLatin1Char('\n') + RoutingTexts::kSameWarning;
    m_notice->setText(text);
    setTextStyle(m_notice, 13, same ? QFont::Bold : QFont::Normal);
    setTextColor(m_notice, same ? AppTheme::color(Semantic::danger) : AppTheme::textMuted());
}

// Refreshes the scan button, the printer count and the list of network printers with their install
// buttons. It is called for every step of a scan or install, so those methods change their flags
// and sets first and then call this to show them.
void PrintRoutingSettingsScreen::rebuildNetworkPrinters()
{
    // Counts printers of every type, while the heading below counts network ones. With 5 known
    // printers, 2 of them on the network, this shows 5 and the heading shows 2.
    m_foundCount->setText(QString::number(m_printers.size()) + RoutingTexts::kFoundCount);
    // Disabling the button during a scan keeps a second scan from starting before the first has
    // returned.
    m_scanButton->setEnabled(!m_scanning);
    m_scanButton->setText(m_scanning ? RoutingTexts::kScanning : RoutingTexts::kScan);
    m_networkBox = freshBox(m_printerRows, m_networkBox, QStringLiteral("routeNetworkPrinters"));
    QList<DiscoveredPrinter> network;
    for (const DiscoveredPrinter &printer : std::as_const(m_printers)) {
        if (printer.type == QLatin1String("network"))
            network.append(printer);
    }
    auto *rows = new QVBoxLayout(m_networkBox);
    rows->setContentsMargins(0, 0, 0, 0);
    // Leaves an empty box without margins instead of none at all, so the next rebuild still has a
    // box to replace.
    if (network.isEmpty())
        return;
    auto *head = new DataLabel(RoutingTexts::kNetworkHead + QString::number(network.size())
                                       + QLatin1Char(')'),
                               m_networkBox);
    setTextStyle(head, 14, QFont::Bold);
    rows->addWidget(head);
    rows->addWidget(routeNote(RoutingTexts::kNetworkNote, m_networkBox));
    for (const DiscoveredPrinter &printer : network) {
        auto *line = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->addWidget(new DataLabel(printer.label, m_networkBox));
        texts->addWidget(routeNote(printer.target, m_networkBox));
        line->addLayout(texts, 1);
        // A row has three states, looked up by target in two sets: installed shows a tick,
        // installing shows a disabled button, and anything else can be installed. The sets belong
        // to the screen, so the state outlives the rows, which are recreated on each rebuild.
        if (m_installed.contains(printer.target)) {
            auto *done =
                    new DataLabel(QStringLiteral("✓ ") + RoutingTexts::kInstalled, m_networkBox);
            setTextColor(done, AppTheme::success());
            line->addWidget(done);
        } else {
            const bool busy = m_installing.contains(printer.target);
            QPushButton *install = makeButton(
                    ButtonRole::secondary, QStringLiteral("routeInstall"),
                    busy ? RoutingTexts::kInstalling : RoutingTexts::kInstall, m_networkBox);
            install->setEnabled(!busy);
            // The printer is captured by value because the handler outlives this loop and its
            // list. The explicit this-> is needed, since the local button named install hides the
            // method.
            connect(install, &QPushButton::clicked, this,
                    [this, printer] { this->install(printer); });
            line->addWidget(install);
        }
        rows->addLayout(line);
    }
}

// Rebuilds the waiter section: a card for the terminal that prints waiter orders, then the choices
// kept in m_waiter. The card reflects what waiterDevice reports, and its buttons change that at
// once; the switch, modes and boxes below wait for save().
void PrintRoutingSettingsScreen::rebuildWaiter()
{
    if (!m_waiterRows)
        return;
    m_waiterBox = freshBox(m_waiterRows, m_waiterBox, QStringLiteral("routeWaiter"));
    auto *rows = new QVBoxLayout(m_waiterBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);

    // The printing terminal, as the server has it.
    const std::optional<QString> chosen = m_deps.waiterDevice.deviceId();
    const QString me = m_deps.lan.deviceId();
    // The three cases depend on the chosen id. None, or an empty one, gives the automatic card; an
    // id equal to this terminal's gives the "this" card; any other gives the "other" card. The
    // check on me keeps two empty ids from counting as a match.
    const bool isMe = chosen && !me.isEmpty() && *chosen == me;
    const bool other = chosen && !chosen->isEmpty() && !isMe;
    const QColor signal = isMe ? AppTheme::success()
            : other            ? AppTheme::color(Semantic::warning)
                               : AppTheme::textMuted();
    auto *card = new RoundedPanel(AppTheme::mix(AppTheme::surface(), signal, 0.12), signal, 12,
                                  m_waiterBox);
    card->setObjectName(QStringLiteral("routeWaiterCard"));
    auto *cardRows = new QVBoxLayout(card);
    auto *title = new DataLabel(isMe            ? RoutingTexts::kThisPosTitle
                                        : other ? RoutingTexts::kOtherTitle
                                                : RoutingTexts::kAutoTitle,
                                card);
    title->setObjectName(QStringLiteral("routeWaiterTitle"));
    setTextStyle(title, 14, QFont::Bold);
    setTextColor(title, AppTheme::signalText(signal));
    cardRows->addWidget(title);
    cardRows->addWidget(routeNote(isMe            ? RoutingTexts::kThisPosText
                                          : other ? RoutingTexts::kOtherText
                                                  : RoutingTexts::kAutoText,
                                  card));
    auto *buttons = new QHBoxLayout;
    if (!isMe) {
        QPushButton *choose = makeButton(ButtonRole::primary, QStringLiteral("routeChooseThis"),
                                         RoutingTexts::kChooseThis, card);
        connect(choose, &QPushButton::clicked, this, [this] { chooseThisTerminal(); });
        buttons->addWidget(choose);
    }
    // Going back to automatic is offered whenever an id is set, whether it is this terminal's or
    // another's.
    if (chosen) {
        QPushButton *automatic = makeButton(ButtonRole::secondary, QStringLiteral("routeAutomatic"),
                                            RoutingTexts::kAutomatic, card);
        connect(automatic, &QPushButton::clicked, this, [this] { chooseAutomatic(); });
        buttons->addWidget(automatic);
    }
    buttons->addStretch(1);
    cardRows->addLayout(buttons);
    rows->addWidget(card);

    if (other) {
        // Starts from the text for a terminal that is not seen and replaces it with the address if
        // a LAN peer has the chosen id. Reading *chosen is valid here because other is true only
        // when an id is set.
        QString where = RoutingTexts::kMasterUnseen;
        for (const LanPeer &peer : m_deps.lan.peers()) {
            if (peer.deviceId == *chosen)
                where = RoutingTexts::kMasterPos + peer.ip;
        }
        auto *mismatch = new DataLabel(RoutingTexts::kMasterSet + where + RoutingTexts::kMasterTail,
                                       m_waiterBox);
        mismatch->setObjectName(QStringLiteral("routeMasterMismatch"));
        mismatch->setWordWrap(true);
        setTextColor(mismatch, AppTheme::signalText(AppTheme::color(Semantic::warning)));
        rows->addWidget(mismatch);
    }

    // The choices, stored with the save.
    auto *copyLine = new QHBoxLayout;
    auto *copyTexts = new QVBoxLayout;
    auto *copyTitle = new DataLabel(RoutingTexts::kCashierCopy, m_waiterBox);
    setTextStyle(copyTitle, 14, QFont::DemiBold);
    copyTexts->addWidget(copyTitle);
    copyTexts->addWidget(routeNote(RoutingTexts::kCashierCopyText, m_waiterBox));
    copyLine->addLayout(copyTexts, 1);
    auto *copy = new ToggleSwitch(m_waiterBox);
    copy->setObjectName(QStringLiteral("routeCashierCopy"));
    // Set before the signal is connected, so showing the current value does not run the handler.
    // The radio buttons and check boxes below follow the same order.
    copy->setChecked(m_waiter.cashierCopy);
    connect(copy, &ToggleSwitch::toggled, this, [this](bool on) { m_waiter.cashierCopy = on; });
    copyLine->addWidget(copy);
    rows->addLayout(copyLine);
    rows->addWidget(hairline(m_waiterBox));
    auto *ticketTitle = new DataLabel(RoutingTexts::kStationTicket, m_waiterBox);
    setTextStyle(ticketTitle, 14, QFont::DemiBold);
    rows->addWidget(ticketTitle);
    rows->addWidget(routeNote(RoutingTexts::kStationTicketText, m_waiterBox));
    using Mode = RoutingChoices::WaiterStationMode;
    const std::pair<Mode, QString> modes[] = {{Mode::off, RoutingTexts::kModeOff},
                                              {Mode::all, RoutingTexts::kModeAll},
                                              {Mode::custom, RoutingTexts::kModeCustom}};
    for (const auto &[mode, text] : modes) {
        auto *choice = new QRadioButton(text, m_waiterBox);
        choice->setObjectName(QStringLiteral("routeWaiterMode%1").arg(int(mode)));
        choice->setMinimumHeight(AppTheme::kMinTouchSize);
        choice->setChecked(m_waiter.mode == mode);
        // Choosing a mode makes two buttons emit toggled, the one switched off and the one
        // switched on. Ignoring the first means the mode is set and the section rebuilt once per
        // choice.
        connect(choice, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (!on)
                return;
            m_waiter.mode = mode;
            // The rebuild is needed because the station boxes appear in custom mode alone. It is
            // queued so the radio buttons finish handling the click before their box is hidden and
            // replaced.
            QMetaObject::invokeMethod(
                    this, [this] { rebuildWaiter(); }, Qt::QueuedConnection);
        });
        rows->addWidget(choice);
    }
    if (m_waiter.mode == Mode::custom) {
        if (m_stations.isEmpty()) {
            auto *none = new DataLabel(RoutingTexts::kNoStations, m_waiterBox);
            none->setObjectName(QStringLiteral("routeNoStations"));
            setTextColor(none, AppTheme::signalText(AppTheme::color(Semantic::warning)));
            rows->addWidget(none);
        } else {
            // An empty id stands for the default kitchen and is listed before the stations.
            // summaryOf() and save() read an empty id the same way, so it must not be used for a
            // real station.
            QList<std::pair<QString, QString>> entries{{QString(), RoutingTexts::kDefaultKitchen}};
            for (const PrintStation &station : std::as_const(m_stations))
                entries.append({station.id, stationName(station.id)});
            for (const auto &[id, text] : entries) {
                auto *box = new QCheckBox(text, m_waiterBox);
                box->setObjectName(QStringLiteral("routeWaiterStation_") + id);
                box->setMinimumHeight(AppTheme::kMinTouchSize);
                box->setChecked(m_waiter.custom.contains(id));
                connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                    // Removing the id before adding it keeps it in the list at most once. Changing
                    // the mode does not clear the list, so earlier ticks come back when custom
                    // mode is chosen again.
                    m_waiter.custom.removeAll(id);
                    if (on)
                        m_waiter.custom.append(id);
                });
                rows->addWidget(box);
            }
        }
    }
    rows->addWidget(routeNote(RoutingTexts::kWaiterExample, m_waiterBox));
}

// Gives the trimmed name for display. A blank name and an id that no station has both yield the
// placeholder, so callers get a text in either case.
QString PrintRoutingSettingsScreen::stationName(const QString &id) const
{
    for (const PrintStation &station : m_stations) {
        if (station.id == id)
            return station.name.trimmed().isEmpty() ? RoutingTexts::kStationBlank
                                                    : station.name.trimmed();
    }
    return RoutingTexts::kStationBlank;
}

// Describes a category's stored route in one line. No destination list means cashier only, and an
// empty id in the list means the main kitchen. A route to the main kitchen and a station named Bar
// reads as the main kitchen text followed by " + Bar".
QString PrintRoutingSettingsScreen::summaryOf(const QString &value) const
{
    const std::optional<QStringList> destinations = RoutingChoices::destinations(value, m_stations);
    if (!destinations)
        return RoutingTexts::kCashierOnly;
    QStringList names;
    for (const QString &id : *destinations)
        names.append(id.isEmpty() ? RoutingTexts::kMainKitchen : stationName(id));
    return names.join(QStringLiteral(" + "));
}

// Recreates one tile per station with its name, delete button, name error and printer field. It
// runs when a station is added or deleted but not while a name is typed, since that would replace
// the line edit under the cursor.
void PrintRoutingSettingsScreen::rebuildStations()
{
    m_stationsBox = freshBox(m_stationRows, m_stationsBox, QStringLiteral("routeStations"));
    // Above the add button.
    m_stationRows->removeWidget(m_stationsBox);
    // freshBox() has put the box after the add button, so it is taken out and inserted before the
    // last item. With a heading, a help note and the button, count() is 3 after the removal and
    // the box goes to index 2, pushing the button to 3.
    m_stationRows->insertWidget(m_stationRows->count() - 1, m_stationsBox);
    auto *rows = new QVBoxLayout(m_stationsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    // The old labels go away with the old box, so their pointers are dropped here and each tile
    // below registers its new one.
    m_nameErrors.clear();
    for (const PrintStation &station : std::as_const(m_stations)) {
        const QString id = station.id;
        auto *tile =
                new RoundedPanel(AppTheme::pageBg(), AppTheme::borderColor(), 10, m_stationsBox);
        tile->setObjectName(QStringLiteral("routeStation_") + id);
        auto *tileRows = new QVBoxLayout(tile);
        auto *nameLine = new QHBoxLayout;
        auto *name = new QLineEdit(station.name, tile);
        name->setObjectName(QStringLiteral("routeStationName"));
        name->setPlaceholderText(RoutingTexts::kStationNameHint);
        name->setMinimumHeight(AppTheme::kMinTouchSize);
        // The station is looked up by id on every edit, because a pointer or index into m_stations
        // could go stale when stations are added or deleted. The name is stored as typed, and
        // trimming waits until it is displayed or saved.
        connect(name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
            for (PrintStation &s : m_stations) {
                if (s.id == id)
                    s.name = text;
            }
            // Category buttons show station names, so they follow each keystroke.
            rebuildCategories();
        });
        nameLine->addWidget(new DataLabel(RoutingTexts::kStationName, tile));
        nameLine->addWidget(name, 1);
        auto *remove = makeBareIconButton(QStringLiteral("routeStationDelete"),
                                          AppIcons::named(QStringLiteral("delete")),
                                          AppTheme::color(Semantic::danger), 22, tile);
        connect(remove, &QToolButton::clicked, this, [this, id] { deleteStation(id); });
        nameLine->addWidget(remove);
        tileRows->addLayout(nameLine);
        auto *nameError = new DataLabel(tile);
        nameError->setObjectName(QStringLiteral("routeStationNameError"));
        setTextColor(nameError, AppTheme::color(Semantic::danger));
        nameError->hide();
        m_nameErrors.insert(id, nameError);
        tileRows->addWidget(nameError);
        tileRows->addWidget(targetField(id, RoutingTexts::kStationPrinter));
        rows->addWidget(tile);
    }
}

// Lists the categories, each with a button showing where its orders go. It is called when the
// category feed changes and also after any change to stations or routes, since both alter the
// summaries.
void PrintRoutingSettingsScreen::rebuildCategories()
{
    if (!m_categoryRows)
        return;
    m_categoriesBox = freshBox(m_categoryRows, m_categoriesBox, QStringLiteral("routeCategories"));
    auto *rows = new QVBoxLayout(m_categoriesBox);
    rows->setContentsMargins(0, 0, 0, 0);
    const auto &state = m_deps.categories.state();
    // The error text takes the place of the list only when there is no value to show. An error
    // that arrives while earlier categories are still held does not hide them here.
    if (state.hasError() && !state.hasValue) {
        rows->addWidget(routeNote(RoutingTexts::kCategoriesFailed + state.error, m_categoriesBox,
                                  QStringLiteral("routeCategoriesFailed")));
        return;
    }
    if (state.isLoading()) {
        rows->addWidget(makeBusyBar(QSize(), m_categoriesBox));
        return;
    }
    for (const CategoryEntity &category : state.value) {
        const QString id = category.id();
        const QString name = category.name();
        auto *line = new QHBoxLayout;
        line->addWidget(new DataLabel(name, m_categoriesBox), 1);
        // A category without an entry passes an empty string on, which stands for the default
        // route to the main kitchen.
        const QString summary = summaryOf(m_categoryMap.value(id));
        QPushButton *pick = makeButton(ButtonRole::secondary, QStringLiteral("routeCategory_") + id,
                                       summary, m_categoriesBox);
        QFont font = pick->font();
        // Bold type marks routes with more than one destination. It relies on the separator used
        // by summaryOf(), so the two must be changed together.
        font.setBold(summary.contains(QStringLiteral(" + ")));
        pick->setFont(font);
        connect(pick, &QPushButton::clicked, this, [this, id, name] { pickCategory(id, name); });
        line->addWidget(pick);
        rows->addLayout(line);
    }
}

// Opens a dialog for choosing one category's destinations. The dialog edits a separate pick, and
// m_categoryMap changes only after it is confirmed, so cancelling needs no undo.
void PrintRoutingSettingsScreen::pickCategory(const QString &categoryId, const QString &name)
{
    // Shared ownership lets the check box handlers and the closing callback work on the same pick,
    // whichever of them is released last.
    auto pick = std::make_shared<RoutingChoices::CategoryPick>(
            RoutingChoices::pickOf(m_categoryMap.value(categoryId)));
    // Names, station copies and the check boxes created later line up by index, so position i
    // means the same station in all three.
    const QList<PrintStation> stations = m_stations;
    QStringList names;
    for (const PrintStation &station : stations)
        names.append(stationName(station.id));
    openAppDialog(
            [pick, stations, names, name](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("routePickDialog"));
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(name);
                scaffold.body()->addWidget(routeNote(RoutingTexts::kPickQuestion, content));
                auto *main = new QCheckBox(RoutingTexts::kMainKitchen, content);
                main->setObjectName(QStringLiteral("routePickMain"));
                main->setMinimumHeight(AppTheme::kMinTouchSize);
                scaffold.body()->addWidget(main);
                QList<QCheckBox *> boxes;
                for (int i = 0; i < stations.size(); ++i) {
                    auto *box = new QCheckBox(names.at(i), content);
                    box->setObjectName(QStringLiteral("routePick_") + stations.at(i).id);
                    box->setMinimumHeight(AppTheme::kMinTouchSize);
                    scaffold.body()->addWidget(box);
                    boxes.append(box);
                }
                scaffold.body()->addWidget(hairline(content));
                auto *cashier = new QCheckBox(RoutingTexts::kPickCashierOnly, content);
                cashier->setObjectName(QStringLiteral("routePickCashier"));
                cashier->setMinimumHeight(AppTheme::kMinTouchSize);
                scaffold.body()->addWidget(cashier);
                scaffold.body()->addWidget(routeNote(RoutingTexts::kPickCashierNote, content));
                // Shows the pick; the main box stays ticked while nothing else is.
                auto show = [=] {
                    const QStringList &chosen = pick->chosen;
                    // The main box is ticked when its token is chosen or when no station is. If
                    // the user unticks it with nothing else chosen, the list becomes empty, others
                    // is false and the box is ticked again, so the dialog cannot show an empty
                    // selection.
                    const bool others =
                            std::any_of(chosen.cbegin(), chosen.cend(), [](const QString &t) {
                                return t != PrintRoutingConfig::kMainToken;
                            });
                    // Without the blockers setChecked() would emit toggled, which would call
                    // toggle() and change the pick while it is being displayed.
                    const QSignalBlocker b1(main), b2(cashier);
                    main->setChecked(
                            !pick->cashierOnly
                            && (!others || chosen.contains(PrintRoutingConfig::kMainToken)));
                    for (int i = 0; i < boxes.size(); ++i) {
                        const QSignalBlocker b(boxes.at(i));
                        boxes.at(i)->setChecked(!pick->cashierOnly
                                                && chosen.contains(stations.at(i).id));
                    }
                    cashier->setChecked(pick->cashierOnly);
                };
                // Any change to the main or a station box ends the cashier-only choice. The token
                // is removed before it is added, so it appears at most once, in the order of
                // ticking.
                auto toggle = [=](const QString &token, bool on) {
                    pick->cashierOnly = false;
                    pick->chosen.removeAll(token);
                    if (on)
                        pick->chosen.append(token);
                    show();
                };
                QObject::connect(main, &QCheckBox::toggled, content,
                                 [=](bool on) { toggle(PrintRoutingConfig::kMainToken, on); });
                // The handlers are connected after the loop that fills boxes, and show was also
                // created after it, because [=] copies the list as it stands at that moment.
                for (int i = 0; i < boxes.size(); ++i) {
                    const QString id = stations.at(i).id;
                    QObject::connect(boxes.at(i), &QCheckBox::toggled, content,
                                     [=](bool on) { toggle(id, on); });
                }
                // Ticking cashier only empties the other choices, as the two exclude each other.
                // Unticking it leaves the list empty, and show() then falls back to the main
                // kitchen.
                QObject::connect(cashier, &QCheckBox::toggled, content, [=](bool on) {
                    pick->cashierOnly = on;
                    if (on)
                        pick->chosen.clear();
                    show();
                });
                show();
                scaffold.actions()->addStretch(1);
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("routePickCancel"),
                                          RoutingTexts::kCancel, std::nullopt);
                // The value true just tells the callback that the dialog was confirmed. The
                // selection itself travels in the shared pick.
                scaffold.addClosingAction(ButtonRole::primary, QStringLiteral("routePickSave"),
                                          RoutingTexts::kKeep, QVariant(true));
                return content;
            },
            this,
            [this, pick, categoryId](std::optional<QVariant> value) {
                if (!value)
                    return;
                // When the pick has no value to store, the entry is removed instead of being kept
                // empty, which returns the category to its default.
                if (const std::optional<QString> stored = RoutingChoices::valueOf(*pick))
                    m_categoryMap.insert(categoryId, *stored);
                else
                    m_categoryMap.remove(categoryId);
                rebuildCategories();
            });
}

void PrintRoutingSettingsScreen::addStation()
{
    // Microseconds since 1970: never the same twice on this terminal.
    qint64 id = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The clock counts milliseconds, so two stations added within one would get the same number.
    // Raising the id above every existing one prevents that: if a station already has
    // 1700000000000000 and the clock gives the same, the new id is 1700000000000001. An id that is
    // not a number converts to 0 and has no effect.
    for (const PrintStation &station : std::as_const(m_stations))
        id = std::max(id, station.id.toLongLong() + 1);
    m_stations.append({QString::number(id), QString()});
    m_fieldTexts.insert(QString::number(id), QString());
    // All three sections list stations, so each is rebuilt. The new station starts with a blank
    // name and no printer, and is stored with the next save.
    rebuildStations();
    rebuildCategories();
    rebuildWaiter();
}

// Drops a station from the working copies along with its category routes and printer text. The
// stored configuration keeps it until save().
void PrintRoutingSettingsScreen::deleteStation(const QString &id)
{
    m_stations.erase(std::remove_if(m_stations.begin(), m_stations.end(),
                                    [&](const PrintStation &s) { return s.id == id; }),
                     m_stations.end());
    m_categoryMap = RoutingChoices::withoutStation(m_categoryMap, id);
    m_fieldTexts.remove(id);
    // Must happen before the rebuild deletes the tile. save() reads every field in m_fields, so an
    // entry left behind would point to a destroyed widget.
    m_fields.remove(id);
    rebuildStations();
    rebuildCategories();
    rebuildWaiter();
}

// Fetches the known printers and replaces the current list with them, whereas scan() adds to it.
// The form can be used in the meantime, as the call does not wait for the result.
void PrintRoutingSettingsScreen::loadPrinters()
{
    QCoro::connect(m_deps.printers(), this, [this](const QList<DiscoveredPrinter> &printers) {
        m_printers = withoutRepeatedTargets(printers);
        rebuildNetworkPrinters();
    });
}

void PrintRoutingSettingsScreen::scan()
{
    m_scanning = true;
    rebuildNetworkPrinters();
    QCoro::connect(m_deps.scanNetwork(), this, [this](const QList<DiscoveredPrinter> &found) {
        m_scanning = false;
        // Results are merged with the known printers, and repeated targets are dropped. The
        // message below counts what the scan returned, so it may include printers that were
        // already listed.
        m_printers = withoutRepeatedTargets(m_printers + found);
        rebuildNetworkPrinters();
        snack(found.isEmpty() ? RoutingTexts::kScanNone
                              : QString::number(found.size()) + RoutingTexts::kScanFound);
    });
}

// Installs a network printer under a name the user confirms, in three steps: take the address from
// the target, ask for the name, then run the installation. A target without a readable address
// stops before the dialog opens.
void PrintRoutingSettingsScreen::install(const DiscoveredPrinter &printer)
{
    const std::optional<QString> address = addressOf(printer.target);
    if (!address) {
        snack(RoutingTexts::kNoIp + printer.target);
        return;
    }
    QString proposed = QStringLiteral("Velmora-") + *address;
    proposed.replace(QLatin1Char('.'), QLatin1Char('-'));
    openAppDialog(
            [proposed](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("routeInstallDialog"));
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(RoutingTexts::kNameTitle);
                scaffold.body()->addWidget(routeNote(RoutingTexts::kNameNote, content));
                auto *field = new QLineEdit(proposed, content);
                field->setObjectName(QStringLiteral("routeInstallName"));
                field->setMinimumHeight(AppTheme::kMinTouchSize);
                scaffold.body()->addWidget(field);
                auto *error = new DataLabel(content);
                error->setObjectName(QStringLiteral("routeInstallNameError"));
                setTextColor(error, AppTheme::color(Semantic::danger));
                error->hide();
                scaffold.body()->addWidget(error);
                scaffold.actions()->addStretch(1);
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("routeInstallCancel"),
                                          RoutingTexts::kCancel, std::nullopt);
                // A plain action rather than a closing one, so the dialog can stay open with an
                // error under the field when the name is refused.
                QPushButton *go =
                        scaffold.addAction(ButtonRole::primary, QStringLiteral("routeInstallGo"),
                                           RoutingTexts::kInstall);
                QObject::connect(go, &QPushButton::clicked, &dialog, [&dialog, field, error] {
                    const QString name = field->text().trimmed();
                    // An empty name closes the dialog without a value, which the callback treats
                    // like a cancel.
                    if (name.isEmpty()) {
                        dialog.closeWith(std::nullopt);
                        return;
                    }
                    // The print service's own rule, before anything runs.
                    if (const std::optional<QString> refused =
                                PrintTargetRules::checkQueueName(name)) {
                        error->setText(*refused);
                        error->show();
                        return;
                    }
                    dialog.closeWith(name);
                });
                return content;
            },
            this,
            [this, printer, address](std::optional<QVariant> value) {
                if (!value || value->toString().trimmed().isEmpty())
                    return;
                const QString name = value->toString().trimmed();
                // Marking the target and rebuilding at once turns its button into a disabled busy
                // one, so the same printer cannot be started twice. The mark is removed when the
                // call returns, whether it worked or not.
                m_installing.insert(printer.target);
                rebuildNetworkPrinters();
                QCoro::connect(m_deps.installPrinter(*address, name), this,
                               [this, printer, name](bool installed) {
                                   m_installing.remove(printer.target);
                                   if (installed) {
                                       m_installed.insert(printer.target);
                                       snack(QStringLiteral("✓ \"") + name + QLatin1Char('"')
                                             + RoutingTexts::kInstalledSuffix);
                                       // Reads the printer list again after a successful
                                       // installation, so that a newly created queue can be
                                       // offered in the target fields.
                                       loadPrinters();
                                   } else {
                                       snack(RoutingTexts::kInstallFailed);
                                   }
                                   rebuildNetworkPrinters();
                               });
            });
}

// Makes this terminal the one that prints waiter orders, without waiting for the Save button. It
// needs the terminal's LAN id, so it stops with a message while that is still empty.
void PrintRoutingSettingsScreen::chooseThisTerminal()
{
    const QString me = m_deps.lan.deviceId();
    if (me.isEmpty()) {
        snack(RoutingTexts::kLanNotReady);
        return;
    }
    QCoro::connect(m_deps.waiterDevice.setSelected(me), this, [this](const Result<> &done) {
        snack(done ? RoutingTexts::kChosenThis : RoutingTexts::kChooseFailedOffline);
        // Runs after a failure too. The card is drawn from what waiterDevice reports, so it shows
        // the choice in force rather than the one asked for.
        rebuildWaiter();
    });
}

void PrintRoutingSettingsScreen::chooseAutomatic()
{
    // Passing no id clears the choice of a fixed terminal.
    QCoro::connect(m_deps.waiterDevice.setSelected(std::nullopt), this,
                   [this](const Result<> &done) {
                       snack(done ? RoutingTexts::kChosenAuto : RoutingTexts::kChooseFailed);
                       rebuildWaiter();
                   });
}

// Tries the text now in the field, so a target can be tested before it is saved. The same rule as
// in save() is applied first, and a refused text gets its message under the field without anything
// being sent. The other hardware settings used for the test are the stored ones.
void PrintRoutingSettingsScreen::testField(RoutingTargetField *field)
{
    const QString text = field->text();
    if (const std::optional<QString> refused = PrintTargetRules::checkTargets(text)) {
        field->setError(refused);
        return;
    }
    field->setError(std::nullopt);
    QCoro::connect(testPrintTarget(text, m_deps.hardware.state(), m_deps.bridge, m_deps.dispatch),
                   this,
                   [this](const TargetTestOutcome &outcome) { snack(testOutcomeText(outcome)); });
}

// Checks everything, builds both configurations from the working copies, stores and shares them,
// then reports problems. Conflicts and unreachable destinations are warnings shown after the save
// and do not prevent it.
void PrintRoutingSettingsScreen::save()
{
    // Guards against a second save while one is running, since the method returns long before the
    // coroutine finishes.
    if (m_saving)
        return;
    // Every value is checked first; a refused one stops the save.
    bool refused = false;
    // The loop goes through all fields instead of stopping at the first refusal, so every wrong
    // value gets its message in one go. Setting the result also clears errors from fields that are
    // now correct.
    for (RoutingTargetField *field : std::as_const(m_fields)) {
        const std::optional<QString> error = PrintTargetRules::checkTargets(field->text());
        field->setError(error);
        refused = refused || error.has_value();
    }
    QStringList names;
    for (const PrintStation &station : std::as_const(m_stations))
        names.append(station.name);
    // The names are passed in station order, so the returned index can be compared with i below.
    // When there is no repeat the optional is empty and equals no index.
    const std::optional<int> repeated =
            PrintTargetRules::firstRepeatedName(names, RoutingTexts::kStationBlank);
    for (int i = 0; i < m_stations.size(); ++i) {
        DataLabel *label = m_nameErrors.value(m_stations.at(i).id);
        std::optional<QString> error = PrintTargetRules::checkName(m_stations.at(i).name);
        // A message about the name itself takes precedence, and the repeat is reported only for a
        // name that passes checkName().
        if (!error && repeated == i)
            error = t(tr::setTargetErrNameRepeated);
        if (label) {
            label->setText(error.value_or(QString()));
            label->setVisible(error.has_value());
        }
        refused = refused || error.has_value();
    }
    if (refused)
        return;

    // Starts from the stored configuration so that settings this screen does not edit are carried
    // over. The hardware configuration below is treated the same way.
    PrintRoutingConfig routing = m_deps.routing.state();
    routing.stations.clear();
    QMap<QString, QString> stationPrinters;
    QList<QPair<QString, QString>> byName;
    for (const PrintStation &station : std::as_const(m_stations)) {
        const QString name = station.name.trimmed().isEmpty() ? RoutingTexts::kStationBlank
                                                              : station.name.trimmed();
        routing.stations.append({station.id, name});
        const QString printer = m_fieldTexts.value(station.id).trimmed();
        // A station without its own printer is left out of both lists instead of being stored with
        // an empty target. The map by id is for the configuration, the list by name for the
        // upload.
        if (!printer.isEmpty()) {
            stationPrinters.insert(station.id, printer);
            byName.append({name, printer});
        }
    }
    routing.categoryStation = m_categoryMap;
    // Has to come before the upload is put together, because waiterAnyEnabled() is asked there on
    // the updated routing.
    RoutingChoices::applyWaiterChoice(routing, m_waiter);
    routing.historyReceiptPrinter = m_fieldTexts.value(kHistReceiptKey).trimmed();
    routing.historyKotPrinter = m_fieldTexts.value(kHistKotKey).trimmed();
    HardwareConfig hardware = m_deps.hardware.state();
    hardware.stationPrinters = stationPrinters;
    hardware.kitchenPrinterTarget = m_fieldTexts.value(kKitchenKey).trimmed();

    // Destinations some category uses that reach no printer at all; a category
    // without an entry uses the main kitchen.
    QStringList categoryIds;
    for (const CategoryEntity &category : m_deps.categories.state().value)
        categoryIds.append(category.id());
    // Adds routes of categories the feed does not currently list, so their destinations are
    // checked as well. This also covers the stored routes when the feed has no categories.
    for (auto it = m_categoryMap.cbegin(); it != m_categoryMap.cend(); ++it) {
        if (!categoryIds.contains(it.key()))
            categoryIds.append(it.key());
    }
    QStringList unreachable;
    for (const QString &categoryId : std::as_const(categoryIds)) {
        const std::optional<QStringList> destinations =
                RoutingChoices::destinations(m_categoryMap.value(categoryId), m_stations);
        // A cashier-only category has no destination list and is skipped, as it needs no kitchen
        // printer.
        for (const QString &id : destinations.value_or(QStringList())) {
            // Asks the new hardware configuration, not the stored one, so printers entered on this
            // screen count. An empty id is turned into no id, which asks for the main kitchen's
            // printer. Each name is reported once even if several categories use it.
            const std::optional<QString> printer =
                    hardware.printerForStation(id.isEmpty() ? std::nullopt : std::optional(id));
            const QString name = id.isEmpty() ? RoutingTexts::kMainKitchen : stationName(id);
            if ((!printer || printer->trimmed().isEmpty()) && !unreachable.contains(name))
                unreachable.append(name);
        }
    }

    PrintConfigUpload upload{hardware.kitchenPrinterTarget, byName, hardware.terminalName,
                             routing.waiterAnyEnabled()};
    // Set before the coroutine starts and reset first thing in its callback, so the button works
    // again after a failure as well as a success.
    m_saving = true;
    m_saveButton->setEnabled(false);
    QCoro::connect(m_deps.saver.saveAndShare(routing, hardware, m_deps.configSync, upload), this,
                   [this, unreachable](const PrintSetupSaver::Shared &shared) {
                       m_saving = false;
                       m_saveButton->setEnabled(true);
                       if (!shared.saved) {
                           snack(RoutingTexts::kErrorPrefix + shared.saved.failure().message);
                           return;
                       }
                       snack(RoutingTexts::kSaved);
                       // Conflicts reported by the save come first, followed by one line per
                       // unreachable destination. With neither, the short saved message is all the
                       // user sees.
                       QStringList lines = shared.conflicts;
                       for (const QString &name : unreachable)
                           lines.append(name + RoutingTexts::kUnreachable);
                       if (lines.isEmpty())
                           return;
                       openAppDialog(
                               [lines](AppDialog &dialog) -> QWidget * {
                                   auto *content = new QWidget;
                                   content->setObjectName(QStringLiteral("routeConflictDialog"));
                                   DialogScaffold scaffold(*content, dialog);
                                   scaffold.setIcon(AppIcons::named(QStringLiteral("warning")),
                                                    AppTheme::color(Semantic::warning));
                                   scaffold.setTitle(RoutingTexts::kConflictTitle);
                                   for (const QString &line : lines) {
                                       auto *item =
                                               new DataLabel(RoutingTexts::kBullet + line, content);
                                       item->setObjectName(QStringLiteral("routeConflictLine"));
                                       item->setWordWrap(true);
                                       item->setMaximumWidth(560);
                                       scaffold.body()->addWidget(item);
                                   }
                                   scaffold.body()->addWidget(
                                           routeNote(RoutingTexts::kConflictNote, content));
                                   scaffold.actions()->addStretch(1);
                                   scaffold.addClosingAction(
                                           ButtonRole::primary, QStringLiteral("routeConflictOk"),
                                           RoutingTexts::kUnderstood, QVariant(true));
                                   return content;
                               },
                               this);
                   });
}

// Builds the line next to the Save button where snack() shows its texts, along with the timer that
// hides it again.
QWidget *PrintRoutingSettingsScreen::messageLine()
{
    // The space is kept while no message shows, so the Save button stays put.
    auto *holder = new QWidget(this);
    auto *holderLine = new QHBoxLayout(holder);
    holderLine->setContentsMargins(0, 0, 0, 0);
    auto *panel = new RoundedPanel(AppTheme::color(Semantic::toast), QColor(), 10, holder);
    panel->setObjectName(QStringLiteral("routeMessageBox"));
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(16, 10, 16, 10);
    m_message = new DataLabel(panel);
    m_message->setObjectName(QStringLiteral("routeMessage"));
    m_message->setWordWrap(true);
    setTextStyle(m_message, 14, QFont::DemiBold);
    setTextColor(m_message, AppTheme::color(Semantic::onColour));
    line->addWidget(m_message, 1);
    holderLine->addWidget(panel, 1);
    QSizePolicy keep = panel->sizePolicy();
    // A hidden widget normally gives up its place in the layout; this policy makes the panel keep
    // it.
    keep.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(keep);
    panel->hide();
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    // The panel is hidden before the text is cleared, so it is not seen empty or shrinking.
    connect(m_messageTimer, &QTimer::timeout, panel, [this, panel] {
        panel->hide();
        m_message->clear();
    });
    return holder;
}

void PrintRoutingSettingsScreen::snack(const QString &text)
{
    // The screen's own line at its bottom, for as long as a toast would stay.
    if (!m_message)
        return;
    // The label's parent is the coloured panel, so showing the parent reveals the whole message
    // box. Starting a running timer restarts it, which gives a new message its full time even when
    // it replaces an earlier one.
    m_message->setText(text);
    m_message->parentWidget()->show();
    m_messageTimer->start(TopToast::displayDuration());
}

} // namespace velmora::pos
