#pragma once

#include "theme/AppIcons.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

class BackgroundPictures;
class SettingsService;

// Parts shared by the three sign-in screens (restaurant setup, owner e-mail,
// staff PIN). Private to features/auth.

// Material Icons code points used by the sign-in screens.
namespace AuthGlyph {
inline constexpr char32_t storefront = 0xE8D1;
inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t cancel = 0xE5C9;
inline constexpr char32_t headset = 0xE311;
inline constexpr char32_t wifi = 0xE63E;
inline constexpr char32_t wifiOff = 0xE648;
inline constexpr char32_t restaurantMenu = 0xE561;
inline constexpr char32_t mail = 0xE158;
inline constexpr char32_t lock = 0xE897;
inline constexpr char32_t visibility = 0xE8F4;
inline constexpr char32_t visibilityOff = 0xE8F5;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t backspace = 0xE14A;
inline constexpr char32_t menu = 0xE5D2;
inline constexpr char32_t swap = 0xE8D4;
inline constexpr char32_t systemUpdate = 0xE62A;
inline constexpr char32_t download = 0xE2C4;
inline constexpr char32_t nfc = 0xE1BB;
inline constexpr char32_t business = 0xE0AF;
inline constexpr char32_t phone = 0xE0CD;
inline constexpr char32_t email = 0xE0BE;
} // namespace AuthGlyph

velmora::theme::AppIcon authGlyph(char32_t codepoint);
QLabel *glyphLabel(char32_t codepoint, int size, const QColor &color, QWidget *parent = nullptr);

// The product and its fixed texts on the sign-in screens.
namespace AuthBrand {
inline const QString productName = QStringLiteral("Velmora");
inline const QString supportEmail = QStringLiteral("support@velmora.az");
inline const QString supportPhone = QStringLiteral("+994 12 555 00 00");
inline const QString website = QStringLiteral("velmora.az");
} // namespace AuthBrand

// Draws `image` scaled to cover `rect` (cropped, never distorted).
void paintCover(QPainter &painter, const QRectF &rect, const QImage &image);

// The hero picture of the sign-in screens: the picture at an address (cover)
// when it loads, else what `fallback` paints; a badge at the top left with a
// status dot (green while active, glowing when `glow`) and a title. A later
// address wins over a picture that arrives late.
class HeroPicture : public QWidget
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QRectF &)>;

    // Pictures are loaded through `pictures`, which outlives it.
    HeroPicture(BackgroundPictures &pictures, Painter fallback, bool glow,
                QWidget *parent = nullptr);
    // Empty: the fallback alone.
    void setPictureAddress(const QString &address);
    void setFallback(Painter fallback);
    void setTitle(const QString &title);
    void setActive(bool active);

    QString title() const { return m_title; }
    bool active() const { return m_active; }
    bool hasPicture() const { return !m_picture.isNull(); }
    QString pictureAddress() const { return m_address; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BackgroundPictures &m_pictures;
    Painter m_fallback;
    bool m_glow;
    QString m_address;
    QString m_title;
    bool m_active = true;
    QImage m_picture;
    int m_generation = 0;
};

// The side panel of every sign-in screen: fixed width, the surface colour, an
// empty column without margins.
struct SidePanel
{
    QWidget *widget = nullptr;
    QVBoxLayout *column = nullptr;
};
SidePanel makeSidePanel(QWidget *parent);

// The logo of the sign-in screens: the light logo picture at the given height,
// or the app icon followed by the product name when the picture is missing.
class BrandLogo : public QWidget
{
    Q_OBJECT
public:
    BrandLogo(int logoHeight, int iconSize, int nameSize, QWidget *parent = nullptr);
};

// The top bar of the setup screens: a support chip on the left, the language
// menu and a decorative Wi-Fi icon on the right.
class SetupTopBar : public QWidget
{
    Q_OBJECT
public:
    // The language menu changes `settings`, which outlives the bar.
    SetupTopBar(SettingsService &settings, std::function<void()> onSupport,
                QWidget *parent = nullptr);
    QPushButton *supportChip() const { return m_support; }
    void retranslate();

private:
    QPushButton *m_support = nullptr;
};

// A support chip: headset icon and "flow.auth.support".
QPushButton *makeSupportChip(QWidget *parent);

// Three small grey texts under a thin line, separated by thin bars.
class SetupBottomInfo : public QWidget
{
    Q_OBJECT
public:
    SetupBottomInfo(const QString &step, const QString &stepName, QWidget *parent = nullptr);
};

// A thin vertical bar between the parts of a bottom bar.
QWidget *thinSeparator(QWidget *parent);

// The about dialog of the setup screens.
void showSetupAbout(QWidget *context);

// A full-width primary button 52 high.
QPushButton *makePrimaryButton(QWidget *parent);

// A small indeterminate spinner.
class SmallSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit SmallSpinner(int size, QWidget *parent = nullptr);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_angle = 0;
    int m_timer = 0;
    QColor m_color;
};

// Gives `field` the keyboard focus when `screen` is first shown. It waits for
// the event loop's next turn: the page stack that shows the screen moves the
// focus itself right after the show.
void focusWhenShown(QWidget *screen, QWidget *field);

// The error toast colour of the sign-in screens.
QColor authErrorRed();
void showErrorToast(QWidget *context, const QString &text);

} // namespace velmora::pos
