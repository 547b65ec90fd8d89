/*
 * Turns a picture address and a size into a scaled pixmap without blocking the GUI thread. A miss
 * in the memory cache makes an entry in m_pending, which gathers the sizes wanted for that
 * address; the bytes then come from disk or network, are decoded on a worker and end in `ready` or
 * `failed`. Callers get a null pixmap first and ask again on the signal. The two drawing classes
 * listen to these signals: one keeps fade times for a view, the other paints a single picture
 * itself.
 */
#include "NetworkImage.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ReplyLimits.h"
#include "platform/api/RedirectGuard.h"
#include "common/TlsPreparation.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QStyle>
#include <QUrl>
#include <QtConcurrent>

#include <memory>

using namespace velmora::common;
using namespace velmora::platform;

namespace velmora::uikit {

Q_LOGGING_CATEGORY(lcNetworkImage, "velmora.ui.networkimage")

namespace {

// The result carries its sizes along, since m_pending may have gained more by the time the worker
// is done; images are matched to them by index.
struct Decoded
{
    QList<QSize> sizes;
    QList<QImage> images; // one per size; all null when the bytes are no picture
};

// Runs on a worker: the bytes once per size, each scaled to cover it.
Decoded decodeAll(const QByteArray &bytes, const QList<QSize> &sizes)
{
    Decoded out{sizes, {}};
    for (const QSize &size : sizes) {
        // A reader gives its picture once, so each size gets a fresh buffer and reader over the
        // same shared bytes.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize natural = reader.size();
        // Scaling in the reader avoids a full-size image where the format supports it. A 400x300
        // picture asked for at 100x100 becomes 133x100: the shorter side fits and the longer one
        // overflows.
        if (natural.isValid() && size.isValid() && !size.isEmpty())
            reader.setScaledSize(natural.scaled(size, Qt::KeepAspectRatioByExpanding));
        QImage image = reader.read();
        // One unreadable size voids them all, so the caller need only test the first image.
        if (image.isNull())
            return Decoded{sizes, QList<QImage>(sizes.size())};
        // The format did not tell its size before reading, so the scaling is done afterwards.
        if (!natural.isValid() && size.isValid() && !size.isEmpty())
            image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        out.images << image;
    }
    return out;
}

} // namespace

// The memory cache counts in KiB, because its limit is an int: the default 64 MiB becomes 65536.
// m_options is declared before m_memory, so it is already filled when the limit is computed.
NetworkImageLoader::NetworkImageLoader(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_memory(static_cast<int>(std::min<qint64>(m_options.memoryBytes / 1024, INT_MAX)))
{
    if (!m_options.cacheDirectory.isEmpty()) {
        m_disk = new QNetworkDiskCache(this);
        m_disk->setCacheDirectory(m_options.cacheDirectory);
        m_disk->setMaximumCacheSize(m_options.diskBytes);
    }
}

NetworkImageLoader::~NetworkImageLoader()
{
    for (const Pending &pending : std::as_const(m_pending))
        if (pending.reply)
            pending.reply->abort();
}

// The size comes first and holds no space, so the first space ends it and two different pairs
// cannot share a key.
QString NetworkImageLoader::keyOf(const QString &url, QSize size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height())
            + QLatin1Char(' ') + url;
}

QPixmap NetworkImageLoader::pixmap(const QString &url, QSize size)
{
    if (url.isEmpty())
        return {};
    if (const QPixmap *cached = m_memory.object(keyOf(url, size)))
        return *cached;
    if (const auto failed = m_failed.constFind(url); failed != m_failed.cend()) {
        if (!failed->hasExpired())
            return {};
        m_failed.erase(failed);
    }
    // One load serves all sizes of an address. A size added here is taken up when the decode
    // starts, or by a further decode if one is already running.
    auto pending = m_pending.find(url);
    if (pending != m_pending.end()) {
        if (!pending->sizes.contains(size))
            pending->sizes << size;
        return {};
    }
    // The entry must exist before start(), which stores the reply in it and whose decode reads the
    // sizes from it.
    m_pending.insert(url, Pending{{size}, {}});
    start(url);
    return {};
}

// Asks without starting anything. A size nobody has requested is idle even while another size of
// the same address loads; a failure counts for every size until it expires.
NetworkImageLoader::Status NetworkImageLoader::status(const QString &url, QSize size) const
{
    if (m_memory.contains(keyOf(url, size)))
        return Status::ready;
    if (const auto failed = m_failed.constFind(url);
        failed != m_failed.cend() && !failed->hasExpired())
        return Status::failed;
    const auto pending = m_pending.constFind(url);
    if (pending != m_pending.cend() && pending->sizes.contains(size))
        return Status::loading;
    return Status::idle;
}

void NetworkImageLoader::start(const QString &url)
{
    const QUrl address(url);
    if (m_disk) {
        std::unique_ptr<QIODevice> stored(m_disk->data(address));
        if (stored) {
            QByteArray bytes = stored->readAll();
            stored.reset();
            // A stored copy that is no picture any more is dropped and loaded again.
            decode(url, std::move(bytes), false);
            return;
        }
    }
    if (!address.isValid() || address.isRelative() || !maySendTo(address)) {
        qCInfo(lcNetworkImage) << "picture address refused (neither https nor this machine)";
        // Reported from the event loop: the caller is still drawing.
        QMetaObject::invokeMethod(
                this, [this, url] { fail(url); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(kTransferTimeoutMs);
    RedirectGuard::prepare(request);
    // Network caching is off because decode() fills the disk cache itself, and only with bytes
    // that proved to be a picture.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    prepareTlsFor(request.url());
    QNetworkReply *reply = m_network.get(request);
    m_pending[url].reply = reply;
    const RedirectGuard redirects(reply, QStringLiteral("A picture"),
                                  RedirectGuard::Follow::withinOrigin);
    const ReplyLimits limits(reply, kMaxDownloadBytes, kDeadline);
    // The guard and the limits are captured by value, so they last beyond start() for as long as
    // the connection does.
    connect(reply, &QNetworkReply::finished, this,
            [this, url, reply, redirects, limits] { onDownloaded(url, reply, redirects, limits); });
}

void NetworkImageLoader::onDownloaded(const QString &url, QNetworkReply *reply,
                                      const RedirectGuard &redirects, const ReplyLimits &limits)
{
    reply->deleteLater();
    // Asked before the reply's own error, so that the log names the specific reason.
    if (redirects.refused() || limits.tooLarge() || limits.overDeadline()) {
        qCInfo(lcNetworkImage).noquote()
                << "picture not loaded:"
                << (redirects.refused()         ? redirects.message()
                            : limits.tooLarge() ? QStringLiteral("larger than the limit")
                                                : QStringLiteral("not complete in time"));
        fail(url);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcNetworkImage) << "picture not loaded:" << reply->errorString();
        fail(url);
        return;
    }
    decode(url, limits.body(), true);
}

// Needs the address's entry in m_pending for the sizes. `storeOnDisk` is true only for bytes fresh
// from the network.
void NetworkImageLoader::decode(const QString &url, QByteArray bytes, bool storeOnDisk)
{
    const QList<QSize> sizes = m_pending.value(url).sizes;
    auto *watcher = new QFutureWatcher<Decoded>(this);
    // Connected before the future is set, so a quick decode cannot finish unnoticed. The handler
    // holds its own reference to the bytes, for the disk cache and for sizes that come late.
    connect(watcher, &QFutureWatcher<Decoded>::finished, this,
            [this, watcher, url, bytes, storeOnDisk] {
                watcher->deleteLater();
                const Decoded decoded = watcher->result();
                if (decoded.images.isEmpty() || decoded.images.first().isNull()) {
                    qCInfo(lcNetworkImage) << "picture could not be read";
                    if (!storeOnDisk && m_disk)
                        m_disk->remove(QUrl(url));
                    fail(url);
                    return;
                }
                if (storeOnDisk && m_disk) {
                    QNetworkCacheMetaData meta;
                    meta.setUrl(QUrl(url));
                    meta.setSaveToDisk(true);
                    meta.setLastModified(QDateTime::currentDateTimeUtc());
                    // Without a device the entry cannot be stored; the picture is still kept in
                    // memory.
                    if (QIODevice *device = m_disk->prepare(meta)) {
                        device->write(bytes);
                        m_disk->insert(device);
                    }
                }
                for (int i = 0; i < decoded.sizes.size(); ++i) {
                    const QImage &image = decoded.images.at(i);
                    // A 200x200 image at 4 bytes a pixel costs 156. The minimum of 1 keeps tiny
                    // pictures from counting as nothing against the limit.
                    const int cost = std::max<qint64>(1, image.sizeInBytes() / 1024);
                    m_memory.insert(keyOf(url, decoded.sizes.at(i)),
                                    new QPixmap(QPixmap::fromImage(image)), cost);
                }
                // Sizes asked for while this decode ran are decoded from the same bytes.
                Pending rest = m_pending.take(url);
                QList<QSize> missing;
                // If the decode began with 96x96 and 200x120 was asked for meanwhile, only 200x120
                // is left here.
                for (const QSize &size : std::as_const(rest.sizes))
                    if (!decoded.sizes.contains(size))
                        missing << size;
                if (!missing.isEmpty()) {
                    // take() removed the entry; it goes back in so that decode() finds the sizes
                    // and pixmap() joins this load instead of starting another.
                    m_pending.insert(url, Pending{missing, {}});
                    decode(url, bytes, false);
                }
                // Sent after the cache is filled, so a slot can fetch its pixmap right away. One
                // waiting for a missing size still gets null and is told by the next `ready`.
                emit ready(url);
            });
    watcher->setFuture(QtConcurrent::run(decodeAll, std::move(bytes), sizes));
}

void NetworkImageLoader::fail(const QString &url)
{
    // Both maps are updated before the signal: a slot that calls pixmap() again then meets the
    // recorded failure and does not start a new load at once.
    m_pending.remove(url);
    m_failed.insert(url, QDeadlineTimer(kRetryAfter));
    emit failed(url);
}

// ---------------------------------------------------------------------------

NetworkImageFades::NetworkImageFades(NetworkImageLoader &loader, QWidget *viewport)
    : QObject(viewport)
    , m_viewport(viewport)
{
    m_clock.start();
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &NetworkImageFades::tick);
    // Notes each picture the loader finishes, even one this view does not draw; such an entry
    // simply expires in tick().
    connect(&loader, &NetworkImageLoader::ready, this, [this](const QString &url) {
        m_startedAt.insert(url, m_clock.elapsed());
        if (!m_timer.isActive())
            m_timer.start();
        if (m_viewport)
            m_viewport->update();
    });
    connect(&loader, &NetworkImageLoader::failed, this, [this](const QString &) {
        if (m_viewport)
            m_viewport->update();
    });
}

qreal NetworkImageFades::opacity(const QString &url) const
{
    const auto started = m_startedAt.constFind(url);
    if (started == m_startedAt.cend())
        return 1.0;
    // 30 ms after the arrival this gives 30 / 120 = 0.25.
    const qreal done = qreal(m_clock.elapsed() - *started) / qreal(kDuration.count());
    return std::clamp(done, 0.0, 1.0);
}

void NetworkImageFades::tick()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_startedAt.begin(); it != m_startedAt.end();) {
        if (now - it.value() > kDuration.count())
            it = m_startedAt.erase(it);
        else
            ++it;
    }
    // Redrawn after the expired entries are gone and before the timer stops, so the last frame
    // shows the pictures at full opacity.
    if (m_viewport)
        m_viewport->update();
    if (m_startedAt.isEmpty())
        m_timer.stop();
}

// ---------------------------------------------------------------------------

NetworkImage::NetworkImage(NetworkImageLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
{
    connect(&m_loader, &NetworkImageLoader::ready, this, [this](const QString &url) {
        // A picture already shown is left alone, else another size becoming ready would restart
        // its fade.
        if (url != m_url || !m_pixmap.isNull())
            return;
        m_pixmap = m_loader.pixmap(m_url, size());
        if (m_pixmap.isNull())
            return; // ready at another size; this one is still decoding
        m_fade.start();
        m_fading = true;
        update();
    });
    connect(&m_loader, &NetworkImageLoader::failed, this, [this](const QString &url) {
        if (url == m_url)
            update();
    });
}

void NetworkImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Cleared first, because request() returns early for an empty address or widget and would
    // leave the old picture standing.
    m_pixmap = QPixmap();
    m_fading = false;
    request();
    update();
}

void NetworkImage::setPlaceholder(Placeholder placeholder)
{
    m_placeholder = std::move(placeholder);
    update();
}

void NetworkImage::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

bool NetworkImage::showsImage() const
{
    return !m_pixmap.isNull();
}

NetworkImageLoader::Status NetworkImage::status() const
{
    return m_loader.status(m_url, size());
}

void NetworkImage::request()
{
    // A widget without an area asks for nothing yet; resizeEvent() asks once it has one.
    if (m_url.isEmpty() || size().isEmpty())
        return;
    // A picture already in memory is shown at once, without a fade.
    m_pixmap = m_loader.pixmap(m_url, size());
}

void NetworkImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The loader keeps each size apart, so the old pixmap is of no use. Unless the new size is in
    // memory, the placeholder shows until it is decoded.
    m_pixmap = QPixmap();
    m_fading = false;
    request();
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qreal opacity = 1.0;
    if (m_fading) {
        opacity = std::clamp(qreal(m_fade.elapsed()) / qreal(NetworkImageFades::kDuration.count()),
                             0.0, 1.0);
        // Each paint schedules the next until the fade is done, so no timer runs otherwise.
        if (opacity < 1.0)
            QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
        else
            m_fading = false;
    }
    // Stays under a half-faded picture, so the fade blends from the placeholder and not from the
    // bare ground.
    if ((m_pixmap.isNull() || opacity < 1.0) && m_placeholder)
        m_placeholder(painter, rect());
    if (m_pixmap.isNull())
        return;
    QRect target(QPoint(), m_pixmap.size());
    // The pixmap may be larger than the widget: 133x100 centred in 100x100 starts at x = -16, and
    // the clip cuts both sides. Left and right swap in right-to-left layouts.
    target = QStyle::alignedRect(layoutDirection(), m_alignment, target.size(), rect());
    painter.setClipRect(rect());
    painter.setOpacity(opacity);
    painter.drawPixmap(target, m_pixmap);
}

} // namespace velmora::uikit
