/*
 * Shows a failure as a centred column: a tinted disc with a glyph, a title, a message and a retry
 * button. The constructor keeps its own copy of the exception, builds the widgets once and then
 * calls rebuild() to fill them. rebuild() runs again on each TranslationsProvider::changed signal
 * and describes the stored copy anew in the language then set. So what depends on the record or
 * the language belongs in rebuild(), and fixed layout and styling in the constructor.
 */
#include "ui/widgets/FriendlyErrorView.h"

#include "platform/api/ApiException.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/err.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kDisc = 64;
constexpr int kIconPx = 28;
constexpr int kErrorTitlePx = 16;
constexpr int kMessagePx = 13;

QColor toneColor(FriendlyTone tone)
{
    switch (tone) {
    case FriendlyTone::warning: return AppTheme::color(Semantic::warning);
    case FriendlyTone::info: return AppTheme::color(Semantic::info);
    case FriendlyTone::danger: return AppTheme::color(Semantic::danger);
    case FriendlyTone::neutral: return AppTheme::color(Semantic::unknown);
    }
    // Reached only by a value outside the four tones above; the result is then an invalid QColor.
    return {};
}

QString glyph(FriendlyIcon icon)
{
    switch (icon) {
    case FriendlyIcon::errorCircle: return QStringLiteral("!");
    case FriendlyIcon::clock: return QStringLiteral("◷");
    case FriendlyIcon::padlock: return QStringLiteral("🔒");
    case FriendlyIcon::circularArrow: return QStringLiteral("⟳");
    case FriendlyIcon::wifiOff: return QStringLiteral("⚠");
    case FriendlyIcon::inboxTray: return QStringLiteral("☐");
    case FriendlyIcon::cloudOff: return QStringLiteral("☁");
    }
    return {};
}

// Copies the failure so the view can describe it again in another language.
std::exception_ptr keep(const std::exception &error)
{
    // make_exception_ptr copies by static type, so passing `error` itself would slice it to a bare
    // std::exception. Each cast recovers the concrete type first, and with it the details
    // describeError() may read.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return std::make_exception_ptr(*api);
    if (const auto *socket = dynamic_cast<const NetworkSocketError *>(&error))
        return std::make_exception_ptr(*socket);
    if (const auto *format = dynamic_cast<const DataFormatError *>(&error))
        return std::make_exception_ptr(*format);
    // Other types keep only their what() text: a std::invalid_argument("x") comes back as a
    // std::runtime_error("x"). A type that describeError() should tell apart needs its own branch
    // above.
    return std::make_exception_ptr(std::runtime_error(error.what()));
}
} // namespace

FriendlyErrorView::FriendlyErrorView(const std::exception &error, std::function<void()> retry,
                                     QWidget *parent)
    : QWidget(parent)
    , m_error(keep(error))
    , m_retry(std::move(retry))
    , m_record(describeError(error, translationsProvider().state()))
{
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    // A corner radius of 64 / 2.0 = 32 on a 64 by 64 panel gives a circle. The colours stay unset
    // until rebuild() knows the tone.
    m_disc = new RoundedPanel(QColor(), QColor(), kDisc / 2.0, this);
    m_disc->setFixedSize(kDisc, kDisc);
    auto *discLayout = new QVBoxLayout(m_disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(m_disc);
    m_icon->setAlignment(Qt::AlignCenter);
    setTextStyle(m_icon, kIconPx);
    discLayout->addWidget(m_icon);
    column->addWidget(m_disc, 0, Qt::AlignHCenter);
    m_title = new DataLabel;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setTextStyle(m_title, kErrorTitlePx, QFont::DemiBold);
    setTextColor(m_title, AppTheme::textPrimary2());
    column->addWidget(m_title);
    m_message = new DataLabel;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    setTextStyle(m_message, kMessagePx);
    setTextColor(m_message, AppTheme::textSecondary());
    column->addWidget(m_message);
    m_retryButton = new QPushButton;
    m_retryButton->setObjectName(QStringLiteral("retry"));
    m_retryButton->setProperty("outlined", true);
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw std::bad_function_call.
        if (m_retry)
            m_retry();
    });
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &FriendlyErrorView::rebuild);
    rebuild();
}

void FriendlyErrorView::rebuild()
{
    // Rethrowing is how the exception behind an exception_ptr is reached again, with the type
    // keep() saved.
    try {
        std::rethrow_exception(m_error);
    } catch (const std::exception &error) {
        m_record = describeError(error, translationsProvider().state());
    }
    const QColor color = toneColor(m_record.tone);
    QColor disc = color;
    // The disc gets the glyph's own colour at 12 % opacity, so both follow the tone together.
    disc.setAlphaF(0.12f);
    m_icon->setText(glyph(m_record.icon));
    setTextColor(m_icon, color);
    m_disc->setColors(disc, QColor());
    m_title->setText(m_record.title);
    m_message->setText(m_record.message);
    // A hidden label takes no room in the layout, so an empty message leaves no gap above the
    // button.
    m_message->setVisible(!m_record.message.isEmpty());
    m_retryButton->setText(QStringLiteral("⟳ ") + translationsProvider().state().t(tr::errRetry));
    // The record decides whether the button shows, the callback whether it can be pressed: a
    // retryable failure without a callback shows a disabled button.
    m_retryButton->setVisible(m_record.retry);
    m_retryButton->setEnabled(static_cast<bool>(m_retry));
}

} // namespace velmora::pos
