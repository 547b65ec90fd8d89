#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace velmora::pos {

// One of the built-in sign-in backgrounds: a picture drawn from its two
// colours (loginTemplatePicture, no image files) under a tint of the same
// colours. The names and tags are the same in every interface language.
struct LoginTemplate
{
    QString id;
    QString name;
    QList<QColor> gradient; // two colours, first and last
    char32_t icon = 0;      // Material Icons code point; carried, not drawn
    QString tag;

    // "assets/backgrounds/" + id + ".jpg": the name of its picture, which is
    // drawn at run time rather than read from there.
    QString assetPath() const;

    // The twenty templates, in the order the settings show them. Always holds "teal".
    static const QList<LoginTemplate> &catalogue();
    static std::optional<LoginTemplate> byId(const QString &id);
    // The "teal" template, the fallback of every background that cannot be shown.
    static const LoginTemplate &teal();

    // Paints the full background into `rect`: the picture covering the area (or,
    // for an area too small to draw in, a three-stop gradient of the two colours), a translucent
    // diagonal gradient of the colours over it and a dark radial vignette.
    void build(QPainter &painter, const QRectF &rect) const;
};

} // namespace velmora::pos
