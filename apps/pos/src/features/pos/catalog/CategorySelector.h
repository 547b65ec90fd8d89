#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora::uikit {
class NetworkImageLoader;
}
namespace velmora::theme {
struct AppIcon;
}

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;
class QStackedLayout;

namespace velmora::pos {

class DisplayInterface;
class SellingScreenData;

// One chip of the strip: an icon above a label of at most two lines, on a
// light panel, or filled with the theme's primary colour while selected (the
// change animates). A chip that names an image address is drawn as a picture
// chip: darkened towards the bottom, white icon and label.
class CategoryChip : public QAbstractButton
{
    Q_OBJECT
public:
    // The icon is drawn at the size `display`'s icon scale gives; the picture
    // comes from `pictures`. Both outlive the chip.
    CategoryChip(const QString &label, bool allChip, QColor color, std::optional<QString> imageUrl,
                 const DisplayInterface &display, velmora::uikit::NetworkImageLoader &pictures,
                 QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const DisplayInterface &m_display;
    velmora::uikit::NetworkImageLoader &m_pictures;
    bool m_allChip;
    QColor m_color;
    std::optional<QString> m_imageUrl;
    bool m_selected = false;
    qreal m_progress = 0.0; // 0 plain, 1 selected
    QVariantAnimation *m_animation = nullptr;
};

// The chip strip shown while a product category is open: one chip back to
// all categories, then one chip per active category in the catalog's order.
class CategorySelector : public QWidget
{
    Q_OBJECT
public:
    // One chip per category of `data`; the chips' icons follow `display`'s
    // icon scale, their pictures come from `pictures`; both outlive the strip.
    CategorySelector(SellingScreenData &data, const DisplayInterface &display,
                     velmora::uikit::NetworkImageLoader &pictures, QWidget *parent = nullptr);

    void setSelectedCategory(const std::optional<QString> &categoryId);

    // The chips on the strip, "All" first (tests and the frame's look).
    QList<CategoryChip *> chips() const;

    // A colour text: every "#" removed, "FF" put in front, read as a
    // hexadecimal number whose low 32 bits are AARRGGBB, so "#RRGGBB" is
    // opaque and "#AARRGGBB" keeps its alpha; none when it does not read.
    static std::optional<QColor> parseHex(const QString &text);

signals:
    // A chip was chosen: a category id, or none for "all".
    void categorySelected(std::optional<QString> categoryId);

private:
    void rebuild();
    void markSelection();

    SellingScreenData &m_data;
    const DisplayInterface &m_display;
    velmora::uikit::NetworkImageLoader &m_pictures;
    std::optional<QString> m_selected;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failure = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
};

} // namespace velmora::pos
