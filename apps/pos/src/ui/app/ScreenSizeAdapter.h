#pragma once

#include <QWidget>

// Holds the interface, tells `DesignScale` its size and scales the font it
// hands down by the width ratio and the text scale factor.
class ScreenSizeAdapter : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenSizeAdapter(QWidget *content, QWidget *parent = nullptr);

    void setTextScale(double factor);
    double textScale() const { return m_textScale; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFont();

    double m_textScale = 1.0;
    double m_baseFontSize = 0;
    bool m_basePixels = false;
};
