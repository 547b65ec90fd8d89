/*
 * Paints and runs the small widgets of the catalog editors: a picture tile, a colour swatch and
 * the busy signs. The tile's address, upload and removal setters store their value and call
 * refresh(), which shows or hides the child widgets and starts or stops the spinner timer. Each
 * tick advances one shared step, which the upload shade and the picture's placeholder both hand to
 * paintSpinner(), and the timer stops itself once nothing loads or uploads. colorOfText() turns a
 * swatch's text into its fill.
 */
#include "CatalogEditorParts.h"

#include "theme/TextScale.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/LoadStates.h"
#include "uikit/NetworkImage.h"
#include "uikit/WidgetHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kTileRadius = 12;
constexpr int kSwatchSide = 32;
constexpr int kSwatchRadius = 8;

// The tile's fill, the upload shade and the picture's mask all take this path, so their corners
// match.
QPainterPath roundedTile(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kTileRadius, kTileRadius);
    return path;
}

// The shade over a picture while its replacement uploads, with a spinner.
class UploadShade : public QWidget
{
public:
    explicit UploadShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Set by the tile's timer before it repaints the shade; runs from 0 to 11.
    int step = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::shade(89));
        painter.drawPath(roundedTile(QRectF(rect())));
        paintSpinner(painter, QRectF(rect()).center(), 14, AppTheme::veil(255), step);
    }
};

} // namespace

QWidget *comboBusyMark(QWidget *parent)
{
    return centred(makeBusyBar(QSize(120, 0), nullptr), parent);
}

QColor colorOfText(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    bool readable = false;
    // "FF" in front: six digits read opaque, eight keep their own alpha (the
    // lowest 32 bits are alpha, red, green, blue).
    const quint64 value = (QStringLiteral("FF") + digits).toULongLong(&readable, 16);
    // With no digits the text would be just "FF", which parses, so the empty case needs its own
    // test.
    if (!readable || digits.isEmpty())
        return AppTheme::primary();
    // The cast keeps the low 32 bits: "#336699" was read as FF336699 and stays whole, while
    // "#80336699" was read as FF80336699 and loses the added FF, leaving alpha 80.
    return QColor::fromRgba(QRgb(quint32(value)));
}

void paintSpinner(QPainter &painter, QPointF centre, qreal radius, const QColor &colour, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus turns the
    // arc clockwise. Twelve steps of 30 degrees close the circle, so going from step 11 back to 0
    // shows no jump.
    painter.drawArc(box, -step * 30 * 16, 270 * 16);
    painter.restore();
}

ImagePickerTile::ImagePickerTile(const QString &objectName, Look look, NetworkImageLoader &pictures,
                                 QWidget *parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(m_look.height);
    m_image = new NetworkImage(pictures, this);
    m_image->setObjectName(objectName + QStringLiteral("Image"));
    // The image covers the whole tile, so without this it would take the taps meant for the
    // button.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The look and the step are read at each paint, so a later setLook() or timer tick needs no
    // new placeholder.
    m_image->setPlaceholder([this](QPainter &painter, const QRect &rect) {
        // Loading: a spinner; failed: the broken-picture sign.
        if (m_image->status() == NetworkImageLoader::Status::failed) {
            AppIcons::named(QStringLiteral("broken_image"))
                    .paint(painter, QRectF(rect.center() - QPointF(16, 16), QSizeF(32, 32)),
                           m_look.broken);
        } else {
            paintSpinner(painter, rect.center(), 12, m_look.sign, m_spin);
        }
    });
    m_image->hide();
    m_remove = makeBareIconButton(objectName + QStringLiteral("Remove"),
                                  AppIcons::named(QStringLiteral("close")), AppTheme::veil(255), 16,
                                  this);
    m_remove->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 22px; }")
                                    .arg(AppTheme::shade(128).name(QColor::HexArgb)));
    connect(m_remove, &QToolButton::clicked, this, &ImagePickerTile::removeRequested);
    m_shade = new UploadShade(this);
    m_shade->hide();
    m_spinner = new QTimer(this);
    // Twelve steps of 80 ms make one turn in about a second.
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spin = (m_spin + 1) % 12;
        // The cast holds because the constructor puts nothing but an UploadShade into m_shade.
        static_cast<UploadShade *>(m_shade)->step = m_spin;
        const bool loading =
                !m_address.isEmpty() && m_image->status() == NetworkImageLoader::Status::loading;
        // Stopping does not cut this tick short: the shade and the image still get a last repaint
        // with the final state.
        if (!m_uploading && !loading)
            m_spinner->stop();
        m_shade->update();
        m_image->update();
    });
    refresh();
}

void ImagePickerTile::setLook(Look look)
{
    m_look = std::move(look);
    setFixedHeight(m_look.height);
    update();
}

void ImagePickerTile::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void ImagePickerTile::setAddress(const QString &address)
{
    m_address = address;
    m_image->setUrl(address);
    refresh();
}

void ImagePickerTile::setUploading(bool uploading)
{
    m_uploading = uploading;
    refresh();
}

void ImagePickerTile::setRemovable(bool removable)
{
    m_removable = removable;
    refresh();
}

// Call after any change to the address, upload or removal flags. The timer starts for every
// picture, even one already loaded; its first tick then finds nothing loading and stops it.
void ImagePickerTile::refresh()
{
    const bool hasPicture = !m_address.isEmpty();
    m_image->setVisible(hasPicture);
    m_remove->setVisible(hasPicture && m_removable && !m_uploading);
    m_shade->setVisible(m_uploading);
    // The order of the two calls counts: the shade goes over the picture, then the cross over
    // both.
    m_shade->raise();
    m_remove->raise();
    if (m_uploading || hasPicture)
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

void ImagePickerTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_image->setGeometry(rect());
    m_shade->setGeometry(rect());
    // The picture keeps to the tile's rounded shape.
    m_image->setMask(QRegion(roundedTile(rect()).toFillPolygon().toPolygon()));
    m_remove->move(width() - m_remove->width() - 4, 4);
}

void ImagePickerTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 px border on whole pixels, so it is neither blurred nor
    // cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(AppTheme::borderColor(), 1));
    painter.setBrush(m_look.fill);
    painter.drawPath(roundedTile(box));
    if (m_address.isEmpty()) {
        const QPointF centre = QRectF(rect()).center();
        // Sign and label are placed as one group around the centre: in a tile 120 high the sign
        // takes 32 to 64 and the label 68 to 92.
        AppIcons::named(QStringLiteral("add_a_photo"))
                .paint(painter, QRectF(centre.x() - 16, centre.y() - 28, 32, 32), m_look.sign);
        QFont font = this->font();
        font.setPixelSize(TextScale::pixels(14));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(m_look.sign);
        painter.drawText(QRectF(0, centre.y() + 8, width(), 24), Qt::AlignCenter, m_label);
    }
}

ColorSwatch::ColorSwatch(const QString &colorText, QWidget *parent)
    : QAbstractButton(parent)
    , m_colorText(colorText)
{
    // Drops the leading "#", so "#336699" gives "swatch_336699".
    setObjectName(QStringLiteral("swatch_") + colorText.mid(1));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(colorText);
    setFixedSize(sizeHint());
}

QSize ColorSwatch::sizeHint() const
{
    return {AppTheme::kMinTouchSize, AppTheme::kMinTouchSize};
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget is as large as a touch target, but only this square in its middle is painted; the
    // margin around it still takes taps.
    const QRectF square(QPointF(width() - kSwatchSide, height() - kSwatchSide) / 2.0,
                        QSizeF(kSwatchSide, kSwatchSide));
    const QColor fill = colorOfText(m_colorText);
    painter.setPen(isChecked() ? QPen(AppTheme::textPrimary2(), 2) : Qt::NoPen);
    painter.setBrush(fill);
    // The 2 px border reaches 1 px outside its path, so the path is drawn 1 px in to stay within
    // the square.
    painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), kSwatchRadius, kSwatchRadius);
    // The mark takes the veil colour where that has a contrast of at least 3 with the fill, else
    // the shade colour, so it shows on light and dark swatches.
    if (isChecked())
        AppIcons::named(QStringLiteral("check"))
                .paint(painter, square.adjusted(6, 6, -6, -6),
                       AppTheme::contrast(fill, AppTheme::veil(255)) >= 3.0 ? AppTheme::veil(255)
                                                                            : AppTheme::shade(255));
}

} // namespace velmora::pos
