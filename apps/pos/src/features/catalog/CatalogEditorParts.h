#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace velmora::uikit {
class NetworkImage;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

class QPainter;
class QTimer;
class QToolButton;

namespace velmora::pos {

// The colour of a colour text: "#RRGGBB" opaque, "#AARRGGBB" with its own
// alpha (every "#" is ignored); the theme's primary colour for a text that is
// no hexadecimal number.
QColor colorOfText(const QString &text);

// The picture of a catalog record as a tile across the editor: the picture
// covering it, or an add-photo sign with a label; a tap asks for a new one
// (not while uploading, when a shade and a spinner cover it). A small
// cross in the corner removes the picture, which `pictures` loads (it
// outlives the tile).
class ImagePickerTile : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        int height = 120;
        QColor fill;
        QColor sign;   // the add-photo sign and its label
        QColor broken; // the broken-picture sign
    };

    ImagePickerTile(const QString &objectName, Look look,
                    velmora::uikit::NetworkImageLoader &pictures, QWidget *parent = nullptr);

    void setLook(Look look);
    void setLabel(const QString &label);
    void setAddress(const QString &address);
    QString address() const { return m_address; }
    void setUploading(bool uploading);
    bool uploading() const { return m_uploading; }
    // Whether the cross is offered (the editor has a remove action).
    void setRemovable(bool removable);
    QToolButton *removeButton() const { return m_remove; }

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    Look m_look;
    QString m_label;
    QString m_address;
    bool m_uploading = false;
    bool m_removable = false;
    int m_spin = 0;
    velmora::uikit::NetworkImage *m_image = nullptr;
    QToolButton *m_remove = nullptr;
    QWidget *m_shade = nullptr;
    QTimer *m_spinner = nullptr;
};

// One colour to choose: a rounded square in it, checked with a mark and a
// border in the text colour.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT
public:
    ColorSwatch(const QString &colorText, QWidget *parent = nullptr);
    QString colorText() const { return m_colorText; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_colorText;
};

// The combo pages' busy mark while a list loads: the kit's bar, 120 px wide,
// in the middle of its holder. Not the kit's loading page, which sits the bar
// a pixel lower at odd heights.
QWidget *comboBusyMark(QWidget *parent);

// Draws the turning arc of a spinner centred on `centre`.
void paintSpinner(class QPainter &painter, QPointF centre, qreal radius, const QColor &colour,
                  int step);

} // namespace velmora::pos
