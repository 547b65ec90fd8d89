#include "QrView.h"

#include "theme/AppTheme.h"

#include <QPainter>

using namespace velmora::theme;

namespace velmora::uikit {

QrView::QrView(const QString &data, int side, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_code(QrCode::encode(data.toUtf8()))
{
    setFixedSize(side, side);
}

void QrView::setData(const QString &data)
{
    if (data == m_data)
        return;
    m_data = data;
    m_code = QrCode::encode(data.toUtf8());
    update();
}

void QrView::paintEvent(QPaintEvent *)
{
    if (!m_code || m_code->size() <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::color(Semantic::onColour));
    const int modules = m_code->size();
    // The width sets the cell in both directions; each cell reaches half a pixel
    // into its neighbours so no seam shows between dark cells.
    const qreal cell = qreal(width()) / modules;
    const QColor ink = AppTheme::color(Semantic::qrInk);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            if (m_code->isDark(row, column))
                painter.fillRect(QRectF(column * cell, row * cell, cell + 0.5, cell + 0.5), ink);
        }
    }
}

} // namespace velmora::uikit
