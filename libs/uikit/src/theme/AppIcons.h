#pragma once

#include "ThemeVariant.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace velmora::theme {

// One icon of the terminal's small icon set, in the family the palette chose:
// either a line drawing of the iOS-style set (resources/icons/cupertino) or a
// glyph of the standard icon font (Material Icons) in one of its three forms.
struct AppIcon
{
    enum class Family { cupertino, material };
    enum class Form { filled, outlined, rounded };

    Family family = Family::material;
    Form form = Form::filled;
    QString svgResource;    // the iOS-style drawing (family cupertino)
    char32_t codepoint = 0; // the icon-font glyph (family material)

    // Draws the icon into `rect` in `color`.
    void paint(QPainter &painter, const QRectF &rect, const QColor &color) const;
    QPixmap pixmap(int size, const QColor &color, qreal devicePixelRatio = 1.0) const;
    // A scalable icon in `color` (the current palette's `textSecondary` when
    // none is given); its disabled mode is drawn at 38 % opacity.
    QIcon icon(const QColor &color = QColor()) const;

    bool operator==(const AppIcon &other) const = default;
};

// The icons that follow the current palette's icon style.
class AppIcons
{
public:
    static AppIcon dashboard();
    static AppIcon settings();
    static AppIcon home();
    static AppIcon favoriteOff();
    static AppIcon viewGrid();
    static AppIcon viewList();
    static AppIcon printer();
    static AppIcon reports();
    static AppIcon history();
    static AppIcon receipts();

    // The Material Icons glyph of that name ("local_pizza"), drawn in the
    // current palette's form; a null icon (codepoint 0) for an unknown name.
    static AppIcon named(const QString &materialName);

    // The family name of the embedded icon font, registering it on first use;
    // empty when it could not be loaded.
    static QString materialFamily();

private:
    static AppIcon pick(const AppIcon &cupertino, const AppIcon &filled, const AppIcon &outlined,
                        const AppIcon &rounded);
};

} // namespace velmora::theme
