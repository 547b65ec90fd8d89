#pragma once

#include "core/hardware/config/HardwareConfig.h"
#include "orders/RestaurantSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}

class QLabel;

namespace velmora::pos {

// Where the preview learns which printer the receipt goes to.
struct ReceiptPreviewSources
{
    std::function<HardwareConfig()> hardware;
    // The printer service's raster switch (receipts printed as pictures).
    std::function<bool()> raster;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The sample receipt as the main printer would put it on paper with the
// form's unsaved values: the document's bytes (receiptDocumentBytes) drawn by
// EscPosPaper. Rebuilds run one at a time; values given while one runs wait,
// and only the latest of them is built next.
class ReceiptPreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiptPreviewPane(ReceiptPreviewSources sources, QWidget *parent = nullptr);

    // Builds and draws the document of `form`.
    void draw(const velmora::orders::RestaurantSettings &form);

    const QByteArray &document() const { return m_document; }
    const QImage &paper() const { return m_paper; }
    bool busy() const { return m_running || m_next.has_value(); }
    int builds() const { return m_builds; }

signals:
    void drawn();

private:
    void start(velmora::orders::RestaurantSettings form);
    void finished(const QByteArray &bytes, int paperWidthMm, const HardwareConfig &hardware,
                  bool raster);

    ReceiptPreviewSources m_sources;
    bool m_running = false;
    std::optional<velmora::orders::RestaurantSettings> m_next;
    int m_builds = 0;
    QByteArray m_document;
    QImage m_paper;
    QLabel *m_picture = nullptr;
    velmora::uikit::DataLabel *m_widthBadge = nullptr;
    velmora::uikit::DataLabel *m_printerNote = nullptr;
};

} // namespace velmora::pos
