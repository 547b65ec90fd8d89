#include "ScreenSizeAdapter.h"

#include "core/app/DesignScale.h"

#include <QApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

ScreenSizeAdapter::ScreenSizeAdapter(QWidget *content, QWidget *parent)
    : QWidget(parent)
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
