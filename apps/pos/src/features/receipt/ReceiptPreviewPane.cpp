/*
 * Turns the values of a receipt form into a picture of the printed paper and shows it with notes
 * about the printer. Each request goes from draw() to start(), which has the document's bytes
 * built asynchronously, and then to finished(), which either paints them or drops them in favour
 * of newer values. The running flag and the one waiting form keep a second build from starting
 * beside the first. The printer's state is read once per build and travels with it, so the notes
 * match the bytes they stand under.
 */
#include "features/receipt/ReceiptPreviewPane.h"

#include "features/receipt/ReceiptStyle.h"
#include "features/receipt/ReceiptTexts.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/receipt/EscPosPaper.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptSample.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::orders;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

QString paperText(int paperWidthMm)
{
    return QString::number(paperWidthMm) + QStringLiteral("mm");
}

} // namespace

ReceiptPreviewPane::ReceiptPreviewPane(ReceiptPreviewSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("receiptPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    auto *eye = new QLabel(this);
    eye->setPixmap(
            AppIcons::named(QStringLiteral("visibility")).pixmap(20, AppTheme::textSecondary()));
    head->addWidget(eye);
    auto *title = new DataLabel(ReceiptTexts::kPreviewTitle, this);
    setTextStyle(title, ReceiptStyle::kCaptionSize, QFont::Bold);
    setTextColor(title, AppTheme::textSecondary());
    head->addWidget(title, 1);
    m_widthBadge = new DataLabel(this);
    m_widthBadge->setObjectName(QStringLiteral("receiptPreviewWidth"));
    setTextStyle(m_widthBadge, ReceiptStyle::kCaptionSize, QFont::Bold);
    head->addWidget(m_widthBadge);
    column->addLayout(head);

    auto *scroll = new QScrollArea(this);
    // The holder fills the viewport's width, which lets the paper stay centred; a long receipt
    // scrolls, and the stretch below keeps a short one at the top.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(holder);
    m_picture->setObjectName(QStringLiteral("receiptPreviewPaper"));
    holderLayout->addWidget(m_picture, 0, Qt::AlignHCenter | Qt::AlignTop);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    auto *note = new DataLabel(ReceiptTexts::kPreviewNote, this);
    note->setObjectName(QStringLiteral("receiptPreviewNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    setTextStyle(note, ReceiptStyle::kCaptionSize);
    setTextColor(note, AppTheme::textSecondary());
    column->addWidget(note);
    m_printerNote = new DataLabel(this);
    m_printerNote->setObjectName(QStringLiteral("receiptPreviewPrinter"));
    m_printerNote->setWordWrap(true);
    m_printerNote->setAlignment(Qt::AlignCenter);
    setTextStyle(m_printerNote, ReceiptStyle::kCaptionSize, QFont::DemiBold);
    // Hidden until finished() has something to say about the printer.
    m_printerNote->hide();
    column->addWidget(m_printerNote);
}

// While a build runs, the form only replaces the waiting one. If A is being built when B and then
// C arrive, B is overwritten and never built.
void ReceiptPreviewPane::draw(const RestaurantSettings &form)
{
    if (m_running) {
        m_next = form;
        return;
    }
    start(form);
}

void ReceiptPreviewPane::start(RestaurantSettings form)
{
    // Set before the build is launched, so that a draw() arriving from here on waits in m_next.
    m_running = true;
    // Without a hardware source the default configuration is used, and without a raster source
    // raster is off.
    const HardwareConfig hardware = m_sources.hardware ? m_sources.hardware() : HardwareConfig{};
    const bool raster = m_sources.raster && m_sources.raster();
    // Read before the form is moved into the request below, since a moved-from form can no longer
    // be relied on.
    const int width = receiptFormPaperWidth(form);
    // The width, hardware and raster values are captured by copy, so finished() judges the same
    // state the bytes were built with even if the printer setup changes meanwhile. With this pane
    // as context, the callback does not run once the pane is gone.
    QCoro::connect(receiptDocumentBytes(
                           ReceiptDocumentRequest{.form = std::move(form),
                                                  .hardware = hardware,
                                                  .raster = raster,
                                                  .paperWidthMm = width,
                                                  .sale = receiptSampleSale(m_sources.now())}),
                   this, [this, width, hardware, raster](const QByteArray &bytes) {
                       finished(bytes, width, hardware, raster);
                   });
}

void ReceiptPreviewPane::finished(const QByteArray &bytes, int paperWidthMm,
                                  const HardwareConfig &hardware, bool raster)
{
    m_running = false;
    // Newer values are waiting, so these bytes are already outdated: they are neither painted nor
    // counted, and drawn() is not emitted for them. m_next is emptied before start(), otherwise
    // the same form would be built again and again.
    if (m_next) {
        RestaurantSettings next = std::move(*m_next);
        m_next.reset();
        start(std::move(next));
        return;
    }
    ++m_builds;
    m_document = bytes;
    m_paper = EscPosPaper::draw(bytes, EscPosPaper::dotsForPaper(paperWidthMm));
    // Both sides use the same factor, so ignoring the aspect ratio distorts nothing beyond
    // rounding. m_paper itself keeps its full size; only the label shows the scaled copy.
    const QSize shown(qRound(m_paper.width() * ReceiptStyle::kPaperScale),
                      qRound(m_paper.height() * ReceiptStyle::kPaperScale));
    m_picture->setPixmap(QPixmap::fromImage(
            m_paper.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_widthBadge->setText(paperText(paperWidthMm));

    QStringList notes;
    // With a form width of 58 and a printer set to 80, the badge reads 58mm and this note ends in
    // 80mm.
    if (hardware.paperWidth != paperWidthMm)
        notes.append(ReceiptTexts::kPreviewPaperDiffers + paperText(hardware.paperWidth));
    const QString target = hardware.bridgeTarget().value_or(QString());
    // At most one of the next two notes appears, and the bridge note wins over the raster one. In
    // network mode neither does.
    if (hardware.printerMode != PrinterMode::network && !target.isEmpty()
        && !PrintDispatch::isNative(target))
        notes.append(ReceiptTexts::kPreviewBridge);
    else if (raster && hardware.printerMode != PrinterMode::network)
        notes.append(ReceiptTexts::kPreviewRaster);
    m_printerNote->setText(notes.join(QLatin1Char('\n')));
    m_printerNote->setVisible(!notes.isEmpty());
    emit drawn();
}

} // namespace velmora::pos
