#pragma once

#include <QCache>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QNetworkDiskCache;
class QNetworkReply;
namespace velmora::platform {
class ReplyLimits;
}
namespace velmora::platform {
class RedirectGuard;
}

namespace velmora::uikit {

// Pictures by address for the catalog's cards and rows. A picture asked for
// is answered from memory at once, or its load starts (from the disk cache
// when it holds the address, else from the network) and `ready` or `failed`
// tells when it is over; the caller draws its placeholder meanwhile. The
// decoding runs on a worker thread, so neither a slow server nor a large
// picture holds the screen up. Only "https" addresses, and plain http to this
// machine, are loaded, and redirects are followed only on the picture's own
// server (the same rules as every other request of the program).
// A program makes one and hands it to every screen that draws pictures, so a
// picture loaded for one screen is drawn from memory on the others; it must
// outlive them all.
class NetworkImageLoader : public QObject
{
    Q_OBJECT
public:
    enum class Status { idle, loading, ready, failed };

    struct Options
    {
        // Folder of the disk cache; empty: no disk cache.
        QString cacheDirectory;
        qint64 memoryBytes = 64 * 1024 * 1024;
        qint64 diskBytes = 100 * 1024 * 1024;
    };

    explicit NetworkImageLoader(Options options, QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The picture of `url` scaled to cover `size` (aspect ratio kept, the
    // overflow left for the caller to clip), when it is in memory; else a null
    // pixmap, and the load starts unless it runs or failed a moment ago.
    QPixmap pixmap(const QString &url, QSize size);
    Status status(const QString &url, QSize size) const;

    // How long a failed address is left alone before it is tried again.
    static constexpr std::chrono::milliseconds kRetryAfter{30000};
    static constexpr qint64 kMaxDownloadBytes = 8 * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 20000;
    // However slowly the bytes keep coming, a load ends after this.
    static constexpr std::chrono::milliseconds kDeadline{60000};

signals:
    void ready(const QString &url);
    void failed(const QString &url);

private:
    struct Pending
    {
        QList<QSize> sizes;
        QPointer<QNetworkReply> reply;
    };

    static QString keyOf(const QString &url, QSize size);
    void start(const QString &url);
    void onDownloaded(const QString &url, QNetworkReply *reply,
                      const velmora::platform::RedirectGuard &redirects,
                      const velmora::platform::ReplyLimits &limits);
    void decode(const QString &url, QByteArray bytes, bool storeOnDisk);
    void fail(const QString &url);

    Options m_options;
    QNetworkAccessManager m_network;
    QNetworkDiskCache *m_disk = nullptr;
    QCache<QString, QPixmap> m_memory;
    QHash<QString, Pending> m_pending;
    QHash<QString, QDeadlineTimer> m_failed;
};

// The fade-in of pictures drawn by a view's delegate: each picture that
// arrives after its cell was drawn without it fades in over kDuration. The
// view's viewport is redrawn while any fade runs.
class NetworkImageFades : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{120};

    NetworkImageFades(NetworkImageLoader &loader, QWidget *viewport);

    // Opacity of the picture of `url` now (1 when it is not fading).
    qreal opacity(const QString &url) const;

private:
    void tick();

    QPointer<QWidget> m_viewport;
    QHash<QString, qint64> m_startedAt;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// A picture by address as a widget: the placeholder while it loads and when it
// fails, then the picture, faded in, covering the widget (aligned as given).
class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    using Placeholder = std::function<void(QPainter &, const QRect &)>;

    // Draws what `loader` has or loads; the loader outlives the widget.
    explicit NetworkImage(NetworkImageLoader &loader, QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setPlaceholder(Placeholder placeholder);
    void setAlignment(Qt::Alignment alignment);

    // True once the picture is drawn (not the placeholder).
    bool showsImage() const;
    NetworkImageLoader::Status status() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void request();

    NetworkImageLoader &m_loader;
    QString m_url;
    Placeholder m_placeholder;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QPixmap m_pixmap;
    QElapsedTimer m_fade;
    bool m_fading = false;
};

} // namespace velmora::uikit
