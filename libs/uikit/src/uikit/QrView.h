#pragma once

#include "uikit/QrCode.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace velmora::uikit {

// A QR code of a text, painted as a white square `side` pixels wide with the
// modules in the theme's QR ink; no quiet zone (the box around it gives the
// margin). A text that fits no QR code leaves the square unpainted.
class QrView : public QWidget
{
    Q_OBJECT
public:
    QrView(const QString &data, int side, QWidget *parent = nullptr);

    QString data() const { return m_data; }
    // Encodes the new text and repaints; the same text changes nothing.
    void setData(const QString &data);
    bool hasCode() const { return m_code.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_data;
    std::optional<QrCode> m_code;
};

} // namespace velmora::uikit
