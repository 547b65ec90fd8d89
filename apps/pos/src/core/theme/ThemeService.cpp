#include "ThemeService.h"

#include "AppTheme.h"
#include "core/app/TerminalServices.h"
#include "core/storage/PreferenceStore.h"

#include <QPointer>
#include <QSettings>

#include <stdexcept>

namespace {
// PreferenceStore::setValue does not report a failed write; the theme must not
// be applied when its write failed, so it writes and checks here.
void writeVariantId(ThemeVariant variant)
{
    const QString &kThemeVariantKey = PreferenceStore::kThemeVariant;
    QSettings settings;
    settings.setValue(kThemeVariantKey, themeVariantId(variant));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("could not write theme_variant to the preference store");
}
}

ThemeService &ThemeService::instance()
{
    return TerminalServices::current().themeService();
}

QCoro::Task<> ThemeService::init()
{
    if (QSettings().status() != QSettings::NoError)
        throw std::runtime_error("could not read the preference store");
    ThemeVariant variant = ThemeVariantLabel::fromId(PreferenceStore::text(PreferenceStore::kThemeVariant));
    if (variant == ThemeVariant::darkMode) {
        writeVariantId(ThemeVariant::orvanta);
        variant = ThemeVariant::orvanta;
    }
    AppTheme::setVariant(variant);
    co_return;
}

QCoro::Task<> ThemeService::setVariant(ThemeVariant variant)
{
    writeVariantId(variant);
    AppTheme::setVariant(variant);
    emit changed(variant);
    co_return;
}

ThemeVariantNotifier::ThemeVariantNotifier()
    : m_state(AppTheme::variant())
{
    connect(&AppTheme::notifier(), &AppThemeNotifier::changed, this,
            &ThemeVariantNotifier::setState);
}

QCoro::Task<> ThemeVariantNotifier::set(ThemeVariant variant)
{
    QPointer<ThemeVariantNotifier> self(this);
    co_await ThemeService::instance().setVariant(variant);
    if (self)
        self->setState(variant);
}

void ThemeVariantNotifier::setState(ThemeVariant variant)
{
    if (m_state == variant)
        return;
    m_state = variant;
    emit changed(variant);
}

std::shared_ptr<ThemeVariantNotifier> themeVariantProvider()
{
    return TerminalServices::current().themeVariant();
}
