/*
 * Lists the terminal's facts as label and value rows in one card, with a note below it. Every
 * change of the hardware or routing configuration leads to rebuild, which gathers all the values
 * afresh, throws the old rows away and lays out new ones. The same pass fills m_values, so
 * values() returns what is on screen. The LAN service is read but not listened to, so its facts
 * are as old as the last rebuild.
 */
#include "features/servicemode/ServiceSystemTab.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/diagnostics/PrinterDiagnostics.h"
#include "platform/i18n/TranslationsProvider.h"

#include "core/status/SystemStatus.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Returns fixed identifiers and not translated words, so this value reads the same in every
// language.
QString printerModeName(PrinterMode mode)
{
    switch (mode) {
    case PrinterMode::usb: return QStringLiteral("usb");
    case PrinterMode::network: return QStringLiteral("network");
    case PrinterMode::bridge: break;
    }
    return QStringLiteral("bridge");
}

} // namespace

ServiceSystemTab::ServiceSystemTab(ServiceSystemTabDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("svcSystemTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    m_card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, content);
    m_card->setObjectName(QStringLiteral("svcSystemCard"));
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(16, 8, 16, 8);
    m_rows->setSpacing(0);
    column->addWidget(m_card);
    // Placed beside the card and not in it, so that rebuild can empty the card's layout without
    // losing the note.
    auto *note = new DataLabel(t(tr::svcmOfflineNote), content);
    note->setObjectName(QStringLiteral("svcSystemNote"));
    note->setWordWrap(true);
    setTextStyle(note, 13);
    setTextColor(note, AppTheme::textSecondary());
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    connect(&m_deps.hardware, &Observable::changed, this, &ServiceSystemTab::rebuild);
    connect(&m_deps.routing, &Observable::changed, this, &ServiceSystemTab::rebuild);
    // The first fill. It needs m_card and m_rows, so it stays at the end of the constructor.
    rebuild();
}

QStringList ServiceSystemTab::values() const
{
    return m_values;
}

void ServiceSystemTab::rebuild()
{
    const HardwareConfig &hardware = m_deps.hardware.state();
    const QList<PrintDestination> destinations =
            PrinterDiagnostics::enumerate(hardware, m_deps.routing.state());
    // Counts destinations that have a target, whether or not they can be reached, as nothing is
    // probed here. Five destinations of which two are empty give 3.
    const auto configured = std::count_if(destinations.begin(), destinations.end(),
                                          [](const PrintDestination &d) { return !d.isEmpty(); });
    // Trimmed for the emptiness test only: a name of nothing but spaces shows the placeholder,
    // while " Bar " is shown as it was entered.
    const QString name = hardware.terminalName.trimmed();
    const QList<std::pair<QString, QString>> rows{
            {t(tr::svcmSysVersion), m_deps.version},
            {t(tr::svcmSysTerminalName), name.isEmpty() ? t(tr::svcmNone) : hardware.terminalName},
            {t(tr::svcmSysLanRole), SystemStatus::lanRoleText(m_deps.lan.role())},
            {t(tr::svcmSysLanPeers), t(tr::svcmPeers).arg(m_deps.lan.peers().size())},
            {t(tr::svcmSysLocalIp), m_deps.lan.localAddress()},
            {t(tr::svcmSysActivePrinters), t(tr::svcmDestinations).arg(configured)},
            {t(tr::svcmSysPaperWidth), t(tr::svcmPaperMm).arg(hardware.paperWidth)},
            {t(tr::svcmSysPrinterMode), printerModeName(hardware.printerMode)},
    };
    // Deletes each widget along with its layout item, because the item does not own the widget.
    // The separators go the same way as the rows.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_values.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Puts a separator before every row but the first, so eight rows get seven lines and none
        // at the card's edges.
        if (i > 0)
            m_rows->addWidget(hairline(m_card));
        auto *row = new QWidget(m_card);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        auto *label = new DataLabel(rows.at(i).first, row);
        setTextStyle(label, 14);
        setTextColor(label, AppTheme::textSecondary());
        line->addWidget(label, 1);
        auto *value = new DataLabel(rows.at(i).second, row);
        // The object name carries the row's position, so a fact inserted in the middle renames all
        // those after it, and shifts their places in values() as well.
        value->setObjectName(QStringLiteral("svcSystemValue%1").arg(i));
        setTextStyle(value, 14, QFont::DemiBold);
        line->addWidget(value);
        m_rows->addWidget(row);
        m_values.append(rows.at(i).second);
    }
}

} // namespace velmora::pos
