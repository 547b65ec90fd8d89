#include "DesignScale.h"

#include "core/app/TerminalServices.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

DesignScale &DesignScale::instance()
{
    return TerminalServices::current().designScale();
}

void DesignScale::setWindowSize(QSize size)
{
    if (size.isEmpty() || size == m_size)
        return;
    m_size = size;
    emit changed();
}

double DesignScale::widthRatio() const { return double(m_size.width()) / kDesignSize.width(); }
double DesignScale::heightRatio() const { return double(m_size.height()) / kDesignSize.height(); }

double textScaleFactor(double systemTextScalePercent, double uiFontScale)
{
    return systemTextScalePercent / 100.0 * uiFontScale;
}

double systemTextScalePercent()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->logicalDotsPerInch() <= 0)
        return 100.0;
    return screen->logicalDotsPerInch() / 96.0 * 100.0;
}

ScreenSizeAdapter::ScreenSizeAdapter(QWidget *content, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_baseFontSize = QApplication::font().pointSizeF();
    connect(&DesignScale::instance(), &DesignScale::changed, this, &ScreenSizeAdapter::applyFont);
    applyFont();
}

void ScreenSizeAdapter::setTextScale(double factor)
{
    m_textScale = factor > 0 ? factor : 1.0;
    applyFont();
}

void ScreenSizeAdapter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    DesignScale::instance().setWindowSize(event->size());
}

void ScreenSizeAdapter::applyFont()
{
    if (m_baseFontSize <= 0)
        return;
    QFont f = QApplication::font();
    // Never below a readable floor, whatever the window.
    f.setPointSizeF(std::max(6.0, DesignScale::instance().sp(m_baseFontSize) * m_textScale));
    setFont(f);
}
