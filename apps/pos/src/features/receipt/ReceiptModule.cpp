/*
 * Wires the receipt settings page into the program: the page and its settings entry are registered
 * under one route name, and the screen is built from the module's services. The screen is handed
 * references and small callbacks that capture those services directly, so once built it no longer
 * calls into the module.
 */
#include "features/receipt/ReceiptModule.h"

#include "features/module/FeatureRegistry.h"
#include "features/receipt/ReceiptSettingsScreen.h"
#include "features/receipt/ReceiptTexts.h"

#include "core/auth/AuthService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "printing/ThermalPrinterService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "platform/i18n/keys/route.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStringList>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// The picker's filter: every picture format this build reads.
QString imageFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    // QFileDialog takes the patterns from inside the parentheses, so the formats png and jpg give
    // (*.png *.jpg).
    return QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

} // namespace

QWidget *ReceiptModule::receiptScreen(bool embedded) const
{
    // settings() is called right here, while the hardware getter is only copied and runs when the
    // preview asks for it. The screen is made without a parent, so the caller has to take
    // ownership.
    return new ReceiptSettingsScreen(ReceiptSettingsDeps{
            .settings = m_services.settings(),
            .auth = m_services.auth,
            .preview = {.hardware = [hardware = m_services.hardware] { return hardware().state(); },
                        .raster = [&printer =
                                           m_services.printer] { return printer.layout().raster; }},
            .pickLogoFile =
                    [] {
                        return QFileDialog::getOpenFileName(nullptr, ReceiptTexts::kLogoTitle,
                                                            QString(), imageFilter());
                    },
            .go = [&router = m_services.router](const QString &location) { router.go(location); },
            .embedded = embedded});
}

void ReceiptModule::install(FeatureRegistry &registry)
{
    // The callback captures this module, which must stay alive for as long as the registry can
    // open the page.
    registry.addPage(QStringLiteral("receipt_settings"),
                     [this](const RouteMatch &) { return receiptScreen(false); });
    registry.addSettingsEntry({.routeName = QStringLiteral("receipt_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 3,
                               .titleKey = tr::routeReceiptSettings,
                               .iconName = QStringLiteral("receipt_long")});
}

} // namespace velmora::pos
