#pragma once

#include <QString>

namespace velmora::printing {

// One line of a document printed as a picture: the text as it is (nothing is
// transliterated), its font size in printer dots (the picture has one pixel
// per dot), its weight and alignment.
struct RasterLine
{
    enum class Align { Left, Center, Right };

    QString text;
    double size = 22;
    bool bold = false;
    Align align = Align::Left;

    bool operator==(const RasterLine &) const = default;

    // The named forms the documents share.
    static RasterLine item(const QString &text) { return {text, 30, false, Align::Left}; }
    static RasterLine small(const QString &text) { return {text, 20, false, Align::Center}; }
    static RasterLine soft(const QString &text, bool bold = false, Align align = Align::Left)
    {
        return {text, 26, bold, align};
    }
    static RasterLine hero(const QString &text, Align align = Align::Center)
    {
        return {text, 40, true, align};
    }
    static RasterLine blank() { return {QString(), 22, false, Align::Left}; }
};

} // namespace velmora::printing
