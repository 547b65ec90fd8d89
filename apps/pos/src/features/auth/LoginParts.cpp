/*
 * Turns the stored background choice into what the hero picture draws, and builds the small
 * widgets around the PIN pad. A choice passes through loginBackgroundChoice,
 * resolveLoginBackground and showLoginBackground in that order, and one that cannot be used ends
 * as the teal template instead of an error. LoginBottomInfo reads releases from a
 * LoginUpdateSource it does not own: the changed signal restyles the version label, while a manual
 * check also ends in a toast.
 */
#include "features/auth/LoginParts.h"

#include "core/update/TerminalVersion.h"
#include "platform/api/ApiBase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "uikit/TopToast.h"
#include "features/auth/AuthParts.h"
#include "features/auth/AuthStyle.h"
#include "uikit/WidgetStyle.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Marks a newer release in both the version label and the toast; read from the theme at each call,
// not kept.
QColor amber()
{
    return AppTheme::color(Semantic::pending);
}

} // namespace

// Tests the prefixes in turn and cuts off the one that matches: "file:/a/b.png" gives kind file
// with address "/a/b.png". Whether the file or address can be loaded is not tested here.
LoginBackground resolveLoginBackground(const QString &choice)
{
    // Starts as the teal template, so a branch that sets nothing still returns a complete
    // background.
    LoginBackground result;
    if (choice.startsWith(QLatin1String("template:"))) {
        // The prefix has nine characters, so "template:teal" leaves "teal". The kind needs no
        // change, as templateImage is its default.
        result.tmpl = LoginTemplate::byId(choice.mid(9)).value_or(LoginTemplate::teal());
        return result;
    }
    if (choice.startsWith(QLatin1String("file:"))) {
        result.kind = LoginBackground::Kind::file;
        result.address = choice.mid(5);
        return result;
    }
    // A choice without "url:" is taken whole. "blue", for example, gets this far, fails the "http"
    // test below and comes back as teal.
    const QString address = choice.startsWith(QLatin1String("url:")) ? choice.mid(4) : choice;
    // Pictures from elsewhere are fetched only over https.
    if (address.startsWith(QLatin1String("http")) && isHttpsAddress(address)) {
        result.kind = LoginBackground::Kind::network;
        // The text is already known to begin with "http", so trimming can only drop blanks at the
        // end.
        result.address = address.trimmed();
    }
    return result;
}

// The first non-empty source wins, even if it cannot be resolved later: a setting naming an
// unknown template shows teal, and the custom address is not tried. An empty custom address counts
// the same as a missing one.
QString loginBackgroundChoice(const QString &settingValue,
                              const std::optional<QString> &customAddress)
{
    if (!settingValue.isEmpty())
        return settingValue;
    if (customAddress && !customAddress->isEmpty())
        return QStringLiteral("url:") + *customAddress;
    return QStringLiteral("template:teal");
}

// --- background and labels -------------------------------------------------

void showLoginBackground(HeroPicture &hero, const LoginBackground &background)
{
    // Copied, because the hero may call the painter after this function has returned and the
    // caller's background is gone.
    const LoginTemplate tmpl = background.tmpl;
    hero.setFallback([tmpl](QPainter &painter, const QRectF &area) { tmpl.build(painter, area); });
    switch (background.kind) {
    case LoginBackground::Kind::file:
        // The local path becomes a file URL, so files and network pictures reach the hero in the
        // same form.
        hero.setPictureAddress(QUrl::fromLocalFile(background.address).toString());
        break;
    case LoginBackground::Kind::network: hero.setPictureAddress(background.address); break;
    // The address is set in this case too, since the hero may still hold the one of an earlier
    // choice.
    case LoginBackground::Kind::templateImage: hero.setPictureAddress(QString()); break;
    }
}

ElidedLabel::ElidedLabel(QWidget *parent)
    : DataLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// QLabel would ask for the width of the whole text as its minimum, so a long name would widen the
// bar. Room for one wide letter and the ellipsis lets the layout squeeze the label instead.
QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("M…")));
    return size;
}

// Shortens at paint time from the current width, so a resize needs no extra handling and text()
// still returns the whole string. Replaces QLabel's own painting completely.
void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

// --- WifiIndicator ---------------------------------------------------------

WifiIndicator::WifiIndicator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wifiIndicator"));
    setFixedSize(26, 26);
    retranslate();
}

void WifiIndicator::setOnline(bool online)
{
    // Refreshes call this often with the same value; only a real change rebuilds the tooltip and
    // repaints.
    if (m_online == online)
        return;
    m_online = online;
    retranslate();
    update();
}

// The tooltip depends on both state and language, so it is set from setOnline and again on a
// language change.
void WifiIndicator::retranslate()
{
    setToolTip(m_online ? t(tr::flowAuthWifiOnline) : t(tr::flowAuthWifiOffline));
}

void WifiIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_online ? AppTheme::color(Semantic::online) : authErrorRed();
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    authGlyph(m_online ? AuthGlyph::wifi : AuthGlyph::wifiOff).paint(painter, box, colour);
    if (!m_online) {
        QPen pen(colour, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // With the fixed size of 26 the stroke runs from (3.9, 22.1) at the lower left to (22.1,
        // 3.9) at the upper right.
        painter.drawLine(QPointF(width() * 0.15, height() * 0.85),
                         QPointF(width() * 0.85, height() * 0.15));
    }
}

// --- InfoRow ---------------------------------------------------------------

InfoRow::InfoRow(char32_t glyph, const QString &text, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(glyphLabel(glyph, 16, AppTheme::textSecondary(), this));
    auto *label = new QLabel(text, this);
    label->setProperty("secondary", true);
    row->addWidget(label, 1);
    // An empty function counts as no action: the row then keeps the normal cursor and ignores
    // clicks.
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

// Acts on release and only while the pointer is still over the row, so dragging off it cancels the
// tap.
void InfoRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

// --- LoginBottomInfo -------------------------------------------------------

LoginBottomInfo::LoginBottomInfo(LoginUpdateSource *updates, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
{
    setObjectName(QStringLiteral("loginBottomInfo"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hairline(this));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(8);
    row->addStretch();
    m_version = new QLabel(QStringLiteral("v") + terminalVersion(), this);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    row->addWidget(m_version);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("updateCheckButton"));
    m_refresh->setFlat(true);
    m_refresh->setFixedSize(44, 44);
    m_refresh->setIcon(authGlyph(AuthGlyph::refresh).icon(AppTheme::textSecondary()));
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QPushButton::clicked, this, &LoginBottomInfo::manualCheck);
    row->addWidget(m_refresh);
    m_spinner = new SmallSpinner(14, this);
    // Sits next to the refresh button and takes its place during a check; one of the two is hidden
    // at a time.
    m_spinner->hide();
    row->addWidget(m_spinner);
    row->addWidget(thinSeparator(this));
    m_terminal = new ElidedLabel(this);
    m_terminal->setObjectName(QStringLiteral("terminalLabel"));
    m_terminal->setProperty("hint", true);
    row->addWidget(m_terminal);
    row->addWidget(thinSeparator(this));
    m_venue = new ElidedLabel(this);
    m_venue->setObjectName(QStringLiteral("venueLabel"));
    m_venue->setProperty("hint", true);
    row->addWidget(m_venue);
    // Kept as a member because it must disappear together with the chip, or a loose line would end
    // the row.
    m_nfcSeparator = thinSeparator(this);
    row->addWidget(m_nfcSeparator);
    m_nfc = new QWidget(this);
    m_nfc->setObjectName(QStringLiteral("nfcChip"));
    auto *nfcRow = new QHBoxLayout(m_nfc);
    nfcRow->setContentsMargins(0, 0, 0, 0);
    nfcRow->setSpacing(4);
    nfcRow->addWidget(glyphLabel(AuthGlyph::nfc, 14, AppTheme::primary(), m_nfc));
    auto *nfcText = new QLabel(QStringLiteral("NFC"), m_nfc);
    nfcText->setProperty("hint", true);
    nfcRow->addWidget(nfcText);
    row->addWidget(m_nfc);
    row->addStretch();
    column->addLayout(row);

    // Hidden until the screen reports NFC. This must come after the chip and its separator are
    // created.
    setNfcAvailable(false);
    if (m_updates)
        connect(m_updates, &LoginUpdateSource::changed, this, &LoginBottomInfo::refreshVersion);
    // The source may already hold an offer, and its signal tells only of later changes.
    refreshVersion();
    retranslate();
}

void LoginBottomInfo::setTerminalName(const QString &name)
{
    // The name is stored without its prefix, so retranslate can rebuild the label in another
    // language.
    m_terminalName = name;
    retranslate();
}

void LoginBottomInfo::setVenueName(const QString &name)
{
    m_venueName = name;
    retranslate();
}

void LoginBottomInfo::setNfcAvailable(bool available)
{
    m_nfc->setVisible(available);
    m_nfcSeparator->setVisible(available);
}

void LoginBottomInfo::retranslate()
{
    // Each label is shortened only when the bar has no room for the whole text.
    m_terminal->setText(t(tr::flowLoginTerminalPrefix) + QLatin1Char(' ') + m_terminalName);
    m_venue->setText(t(tr::flowLoginVenuePrefix) + QLatin1Char(' ') + m_venueName);
}

// Sets colour and weight in both cases, so the label returns to its normal look when the offer is
// no longer newer. No source or no offer counts as not newer.
void LoginBottomInfo::refreshVersion()
{
    // m_updates is a QPointer and turns null when the source is destroyed, hence the test at each
    // use.
    const std::optional<LoginUpdateOffer> offer = m_updates ? m_updates->state() : std::nullopt;
    const bool newer = offer && isNewerThanRunning(offer->latest);
    setTextColor(m_version, newer ? amber() : AppTheme::textSecondary());
    QFont font = m_version->font();
    font.setWeight(newer ? QFont::Bold : QFont::Normal);
    m_version->setFont(font);
}

void LoginBottomInfo::manualCheck()
{
    // A press during a running check, or without a source, is dropped without a message.
    if (m_checking || !m_updates)
        return;
    m_checking = true;
    m_refresh->hide();
    m_spinner->show();
    // With this bar as context, the answer is not delivered once the bar is destroyed.
    QCoro::connect(m_updates->check(), this, [this](bool answered) { onChecked(answered); });
}

// Frees the button before judging the answer, so another check can be started after any outcome,
// failure included.
void LoginBottomInfo::onChecked(bool answered)
{
    m_checking = false;
    m_spinner->hide();
    m_refresh->show();
    refreshVersion();
    // The state a failed check leaves is an earlier answer: it says nothing
    // about this check, which must not read as "up to date".
    const std::optional<LoginUpdateOffer> offer = m_updates ? m_updates->state() : std::nullopt;
    // An answered check that leaves no offer is reported as failed too, and only past this test
    // may offer be read.
    if (!answered || !offer) {
        showErrorToast(this, t(tr::flowLoginCheckFailed));
    } else if (isNewerThanRunning(offer->latest)) {
        TopToast::showSnack(
                this,
                SnackBar{t(tr::flowLoginUpdateFoundPrefix) + QStringLiteral(": v") + offer->latest,
                         amber(), std::nullopt});
    } else {
        TopToast::showSnack(this,
                            SnackBar{t(tr::flowLoginSystemUpToDatePrefix) + QStringLiteral(" (v")
                                             + terminalVersion() + QStringLiteral(")"),
                                     AppTheme::accent(), std::nullopt});
    }
}

} // namespace velmora::pos
