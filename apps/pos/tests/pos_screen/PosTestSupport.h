#pragma once

#include "../DialogOnScreen.h"
#include "core/auth/AuthState.h"
#include "core/database/AppDatabase.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/orders/SellingScreenData.h"
#include "core/settings/SettingsService.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/TopToast.h"

#include "TaskWait.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

#include <QCoroTask>

namespace postest {

inline AuthState staffWithRole(const QString &role)
{
    AuthState state;
    state.status = AuthStatus::authenticated;
    state.tenantId = QStringLiteral("t1");
    state.userId = QStringLiteral("u1");
    state.role = role;
    return state;
}

inline QString toastText()
{
    QWidget *toast = TopToast::current();
    auto *label = toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent")) : nullptr;
    return label ? label->text() : QString();
}

// The dialog on screen once its opening transition has run, or null.
inline AppDialog *openDialog(int timeoutMs = 3000)
{
    return dialogOnScreen(timeoutMs);
}

inline void setLanguage(const QString &locale)
{
    SettingsService &settings = settingsProvider();
    QCoro::waitFor(settings.update(settings.state().copyWith({.locale = locale})));
}

// The tests of this program share one home and one local store (the
// program's, made at first use), so each test clears what it fills.

// The selling-screen values back at their start, so every test opens the
// catalog at its home.
inline void resetSellingState()
{
    selectedCategoryProvider().set(std::nullopt);
    selectedComboCategoryProvider().set(std::nullopt);
    favoritesOnlyProvider().set(false);
    searchQueryProvider().set(QString());
}

inline void clearTable(const char *table)
{
    waitOrThrow(AppDatabase::instance().customStatement(QStringLiteral("DELETE FROM ")
                                                        + QLatin1String(table)));
}

} // namespace postest
