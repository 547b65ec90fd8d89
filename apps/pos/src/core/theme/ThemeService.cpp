/*
 * Keeps the stored variant, the applied theme and the settings screen's state in step. A change is
 * written first and applied second, so a failed write throws while the old theme is still in
 * place. The notifier can hear of one change twice, through AppTheme's signal and after its own
 * call to the service; setState drops the repeat.
 */
#include "ThemeService.h"

#include "theme/AppTheme.h"
#include "platform/storage/PreferenceStore.h"

#include <QPointer>

#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

namespace {
// The theme must not be applied when its write failed.
void writeVariantId(ThemeVariant variant)
{
    if (!PreferenceStore::write(PreferenceKeys::kThemeVariant, themeVariantId(variant)))
        throw std::runtime_error("could not write theme_variant to the preference store");
}
} // namespace

QCoro::Task<> ThemeService::init()
{
    // Checked first so that an unreadable store is reported rather than taken for one without a
    // saved variant.
    if (!PreferenceStore::readable())
        throw std::runtime_error("could not read the preference store");
    ThemeVariant variant =
            ThemeVariantLabel::fromId(PreferenceStore::text(PreferenceKeys::kThemeVariant));
    if (variant == ThemeVariant::darkMode) {
        // If this write throws, no variant is applied at all.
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

ThemeVariantNotifier::ThemeVariantNotifier(ThemeService &service)
    : m_service(service)
    , m_state(AppTheme::variant())
{
    connect(&AppTheme::notifier(), &AppThemeNotifier::changed, this,
            &ThemeVariantNotifier::setState);
}

QCoro::Task<> ThemeVariantNotifier::set(ThemeVariant variant)
{
    // The notifier may be destroyed while the coroutine is suspended; the QPointer then turns null
    // and the state update is skipped.
    QPointer<ThemeVariantNotifier> self(this);
    co_await m_service.setVariant(variant);
    if (self)
        self->setState(variant);
}

void ThemeVariantNotifier::setState(ThemeVariant variant)
{
    // Ensures that changed is emitted once per real change.
    if (m_state == variant)
        return;
    m_state = variant;
    emit changed(variant);
}

} // namespace velmora::pos
