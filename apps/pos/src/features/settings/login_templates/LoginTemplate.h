#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

// One of the built-in sign-in backgrounds: a picture shipped under
// "assets/backgrounds/<id>.jpg" over a two-colour gradient. The names and tags
// are the same in every interface language.
struct LoginTemplate
{
    QString id;
    QString name;
    QList<QColor> gradient; // two colours, first and last
    char32_t icon = 0;      // Material Icons code point; carried, not drawn
    QString tag;

    // "assets/backgrounds/" + id + ".jpg"
    QString assetPath() const;

    // The twenty templates, in the order the settings show them. Always holds "teal".
    static const QList<LoginTemplate> &catalogue();
    static std::optional<LoginTemplate> byId(const QString &id);
    // The "teal" template, the fallback of every background that cannot be shown.
    static const LoginTemplate &teal();

    // Paints the full background into `rect`: the picture covering the area (or,
    // without it, a three-stop gradient of the two colours), a translucent
    // diagonal gradient of the colours over it and a dark radial vignette.
    void build(QPainter &painter, const QRectF &rect) const;
};
