#pragma once

#include "features/module/FeatureModule.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::pos {

class AppRouter;
class LoyaltyConfigNotifier;
class LoyaltyCustomersNotifier;
class LoyaltyRepository;
class NfcEnrollmentStore;
class UsbCardReaderService;

// The loyalty programme screen at "/settings/loyalty" and its row in the settings hub.
class LoyaltyModule final : public FeatureModule
{
public:
    // What the screen uses; all of it outlives the module's pages. The
    // holders are made when the screen first opens.
    struct Services
    {
        std::function<LoyaltyConfigNotifier &()> config;
        std::function<std::shared_ptr<LoyaltyCustomersNotifier>(const QString &search)> customers;
        std::function<LoyaltyRepository &()> repository;
        NfcEnrollmentStore &cards;
        // The USB reader a customer's card is read on.
        UsbCardReaderService &cardReader;
        AppRouter &router;
    };
    explicit LoyaltyModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("loyalty"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
