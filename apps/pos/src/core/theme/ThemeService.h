#pragma once

#include "theme/ThemeVariant.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace velmora::pos {

// Loads and stores the chosen theme variant in the preference store under
// "theme_variant". Failures of the store are thrown to the caller: at start-up
// they are a failure of the start-up sequence, on a change the variant is then
// not applied.
class ThemeService : public QObject
{
    Q_OBJECT
public:
    ThemeService() = default;

    // Reads the stored variant and applies it; a stored "darkMode" (retired) is
    // rewritten as "orvanta" first. Called once during start-up.
    QCoro::Task<> init();

    // Writes the variant's id, waits for the write, then applies the variant.
    QCoro::Task<> setVariant(velmora::theme::ThemeVariant variant);

signals:
    // After a variant was stored and applied by `setVariant`.
    void changed(velmora::theme::ThemeVariant variant);
};

// State holder of the theme settings screen: its state is the current variant,
// kept in step with `AppTheme::notifier()`.
class ThemeVariantNotifier : public QObject
{
    Q_OBJECT
public:
    // Stores and applies a chosen variant through `service`, which outlives it.
    explicit ThemeVariantNotifier(ThemeService &service);

    velmora::theme::ThemeVariant state() const { return m_state; }

    // Stores and applies the variant through `ThemeService`, then takes it as
    // its state. A failed write propagates and leaves the state unchanged.
    QCoro::Task<> set(velmora::theme::ThemeVariant variant);

signals:
    void changed(velmora::theme::ThemeVariant variant);

private:
    void setState(velmora::theme::ThemeVariant variant);

    ThemeService &m_service;
    velmora::theme::ThemeVariant m_state;
};

// The one live `ThemeVariantNotifier`: made on the first call, alive while
// some screen holds it, made anew after the last holder let it go.

} // namespace velmora::pos
