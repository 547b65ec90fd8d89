#pragma once

#include "platform/i18n/Translations.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmora::pos {

class AuthService;
class SellingScreenData;
class LowStockListInterface;

// What the launcher shows of the sign-in session.
struct DashboardSession
{
    std::optional<QString> userName;
    bool isManager = false;
    bool isAdministrator = false; // OWNER, ADMIN, SUPER_ADMIN: the settings hub
};

// The four watched values the launcher is built from: the sign-in session,
// the current texts, the number of open orders and the number of low-stock
// warnings. `changed` fires whenever any of them changes.
class DashboardInputs : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DashboardSession session() const = 0;
    virtual velmora::platform::Translations texts() const = 0;
    virtual int openOrdersCount() const = 0;
    virtual int lowStockCount() const = 0;

    // The program's own values (the sign-in of `auth`, the text provider, the
    // open orders of `data`, the low-stock list), owned by `parent`.
    static DashboardInputs *live(SellingScreenData &data, LowStockListInterface &lowStock,
                                 AuthService &auth, QObject *parent);

signals:
    void changed();
};

} // namespace velmora::pos
