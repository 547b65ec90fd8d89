#pragma once

#include "features/auth/LoginDevices.h"

class UpdateNotifier;

// The sign-in screen's view of the program's update check (UpdateNotifier).
class NotifierUpdateSource : public LoginUpdateSource
{
    Q_OBJECT
public:
    explicit NotifierUpdateSource(UpdateNotifier &notifier, QObject *parent = nullptr);
    std::optional<LoginUpdateOffer> state() const override;
    QCoro::Task<bool> check() override;

private:
    UpdateNotifier &m_notifier;
};
