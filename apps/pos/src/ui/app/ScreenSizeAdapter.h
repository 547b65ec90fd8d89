#pragma once

#include <QWidget>

namespace velmora::pos {

class DesignScale;

// Holds the interface, tells `scale` its size and scales the font it hands
// down by the width ratio and the text scale factor.
class ScreenSizeAdapter : public QWidget
{
    Q_OBJECT
public:
    // `scale` outlives it.
    ScreenSizeAdapter(DesignScale &scale, QWidget *content, QWidget *parent = nullptr);

    void setTextScale(double factor);
    double textScale() const { return m_textScale; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFont();

    DesignScale &m_scale;
    double m_textScale = 1.0;
    double m_baseFontSize = 0;
    bool m_basePixels = false;
};

// Brings the whole interface to a text scale factor at once: the application's
// style sheet (its buttons, bar titles and chips), the font `window` hands
// down to what stands on it beside the pages (the dialogs), and every text
// that inherits its font or is sized in design pixels (applyInterfaceTextScale).
// The pages' own font is the adapter's (setTextScale), set after it: putting
// the style sheet on the application brings back fonts set before.
void applyTextScaleToWindow(QWidget *window, double factor);

} // namespace velmora::pos
