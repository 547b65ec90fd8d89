/*
 * Runs the image loader and its widget against a fake back end and checks what is painted, which
 * signals arrive and how many requests were made. A widget is given an address, shows its
 * placeholder while the loader works, and changes to the picture once the loader reports it ready;
 * after a failure the placeholder stays. Loaders made in one test share a disk folder, so a second
 * loader stands for a restart of the program. Results arrive through the event loop, so the tests
 * wait on the loader's signals before looking.
 */
#include "uikit/NetworkImage.h"

#include "FakeBackend.h"
#include "HttpRoute.h"
#include "TempHome.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::uikit;

namespace {

// The two colours are far apart (235 + 160 + 195 = 590 by distance()), so a tolerance of 10 cannot
// take one for the other.
const QColor kPlaceholder(255, 0, 255);
const QColor kPicture(20, 160, 60);

// PNG is lossless, so the fill colour survives encoding. The default 64 x 48 is the 4:3 shape from
// which the expected cover sizes below follow.
QByteArray pngOf(const QColor &colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sum of the channel differences, from 0 for equal colours to 765 for black against white. Alpha
// is not compared.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
            + std::abs(a.blue() - b.blue());
}

class NetworkImageTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a cache folder.
        ASSERT_TRUE(cacheDir.isValid());
        backend.on("GET", QStringLiteral("/img/dish.png"),
                   FakeResponse{200, pngOf(kPicture), "image/png", 150});
        backend.on("GET", QStringLiteral("/img/missing.png"),
                   FakeResponse{404, "{}", "application/json"});
        backend.on("GET", QStringLiteral("/img/text.png"),
                   FakeResponse{200, "this is no picture", "image/png"});
    }

    QString address(const char *path) const
    {
        return backend.baseUrl().toString() + QString::fromLatin1(path);
    }

    // The folder is the same at each call, so a later loader finds what an earlier one in the same
    // test stored. Each loader has its own memory.
    std::unique_ptr<NetworkImageLoader> makeLoader()
    {
        return std::make_unique<NetworkImageLoader>(
                NetworkImageLoader::Options{cacheDir.path() + QStringLiteral("/images")});
    }

    // A widget over `loader` that paints the placeholder in a colour of its own.
    std::unique_ptr<NetworkImage> makeImage(NetworkImageLoader &loader, const QString &url)
    {
        auto image = std::make_unique<NetworkImage>(loader);
        image->resize(120, 90);
        image->setPlaceholder([](QPainter &p, const QRect &r) { p.fillRect(r, kPlaceholder); });
        image->show();
        image->setUrl(url);
        return image;
    }

    static QColor centre(QWidget &widget)
    {
        // The middle is taken from the picture's own size, as a grab can have more pixels than the
        // widget on a high-density screen.
        const QImage shot = widget.grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    // GoogleTest builds a new fixture for each test, so request counts and the disk cache start
    // from nothing.
    FakeBackend backend;
    QTemporaryDir cacheDir;
};

} // namespace

TEST_F(NetworkImageTest, PlaceholderThenThePictureFadedIn)
{
    auto loader = makeLoader();
    const QString url = address("/img/dish.png");
    auto image = makeImage(*loader, url);
    NetworkImageFades fades(*loader, image.get());

    // The server takes its time: the screen goes on with the placeholder.
    EXPECT_EQ(image->status(), NetworkImageLoader::Status::loading);
    EXPECT_FALSE(image->showsImage());
    EXPECT_LT(distance(centre(*image), kPlaceholder), 10);

    // wait() sees only signals that come while it runs. Attaching the spy this late works because
    // the answer is still outstanding, as the loading status above shows.
    QSignalSpy ready(loader.get(), &NetworkImageLoader::ready);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(ready.first().first().toString(), url);
    EXPECT_TRUE(image->showsImage());
    // Read straight after the signal, while the fade has hardly begun; the pause below lets it
    // finish.
    EXPECT_LT(fades.opacity(url), 1.0);

    QTest::qWait(200);
    EXPECT_EQ(fades.opacity(url), 1.0);
    EXPECT_LT(distance(centre(*image), kPicture), 10);
    // Scaled to cover the widget, its aspect ratio kept.
    const QPixmap cover = loader->pixmap(url, QSize(120, 90));
    // 64 x 48 grows by 1.875 on both sides to exactly 120 x 90.
    EXPECT_EQ(cover.size(), QSize(120, 90));
    const QPixmap wide = loader->pixmap(url, QSize(200, 100));
    EXPECT_TRUE(wide.isNull()); // another size is decoded on demand
    ASSERT_TRUE(ready.wait(5000));
    // Covering 200 x 100 takes the larger factor, 200 / 64 = 3.125 over 100 / 48 = 2.08, so the
    // height becomes 48 * 3.125 = 150. The part beyond 100 is not cut off.
    EXPECT_EQ(loader->pixmap(url, QSize(200, 100)).size(), QSize(200, 150));
    // Both sizes were decoded from a single download.
    EXPECT_EQ(backend.countOf("GET", QStringLiteral("/img/dish.png")), 1);
}

TEST_F(NetworkImageTest, SecondLoadsComeFromTheCachesWithoutARequest)
{
    const QString url = address("/img/dish.png");
    {
        // The inner scope ends this loader and its memory, so what is found after it can only come
        // from disk or the server. The widgets are declared after the loader they refer to and so
        // are destroyed before it.
        auto loader = makeLoader();
        auto first = makeImage(*loader, url);
        QSignalSpy ready(loader.get(), &NetworkImageLoader::ready);
        ASSERT_TRUE(ready.wait(5000));

        // From memory: shown at once, with no fade and no request.
        auto second = makeImage(*loader, url);
        // Checked without returning to the event loop: the picture must be there as soon as the
        // address is set.
        EXPECT_TRUE(second->showsImage());
        EXPECT_LT(distance(centre(*second), kPicture), 10);
    }
    ASSERT_EQ(backend.countOf("GET", QStringLiteral("/img/dish.png")), 1);

    // A new loader (the next start of the program) finds it on disk.
    auto loader = makeLoader();
    auto image = makeImage(*loader, url);
    QSignalSpy ready(loader.get(), &NetworkImageLoader::ready);
    // The picture may be there already or come with the signal; the first check avoids waiting for
    // a signal that would not come again.
    ASSERT_TRUE(image->showsImage() || ready.wait(5000));
    EXPECT_TRUE(image->showsImage());
    EXPECT_EQ(backend.countOf("GET", QStringLiteral("/img/dish.png")), 1);
}

TEST_F(NetworkImageTest, FailuresKeepThePlaceholder)
{
    const struct
    {
        const char *path;
        bool reachesServer;
    } cases[] = {
            {"/img/missing.png", true}, // 404
            {"/img/text.png", true},    // bytes that are no picture
    };
    auto loader = makeLoader();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString url = address(c.path);
        auto image = makeImage(*loader, url);
        QSignalSpy failed(loader.get(), &NetworkImageLoader::failed);
        ASSERT_TRUE(failed.wait(5000));
        EXPECT_EQ(image->status(), NetworkImageLoader::Status::failed);
        EXPECT_FALSE(image->showsImage());
        EXPECT_LT(distance(centre(*image), kPlaceholder), 10);
        // A failed address is not asked for again at every redraw.
        EXPECT_TRUE(loader->pixmap(url, QSize(120, 90)).isNull());
        // Gives a repeated request time to arrive before the count is taken.
        QTest::qWait(50);
        EXPECT_EQ(backend.countOf("GET", QString::fromLatin1(c.path)), 1);
    }

    // Nothing from the bad answer stays in the disk cache.
    auto next = makeLoader();
    auto again = makeImage(*next, address("/img/text.png"));
    QSignalSpy failed(next.get(), &NetworkImageLoader::failed);
    ASSERT_TRUE(failed.wait(5000));
    // One request from each loader: had the bad bytes been kept on disk, the second loader would
    // not have asked.
    EXPECT_EQ(backend.countOf("GET", QStringLiteral("/img/text.png")), 2);
}

TEST_F(NetworkImageTest, PlainHttpElsewhereIsNeverRequested)
{
    // Every plain-http request would reach the fake back end: none may.
    HttpRoute route(backend.port());
    auto loader = makeLoader();
    // In turn: plain http to another host, another scheme, a path with no host, a local file, and
    // text that is no address.
    const struct
    {
        const char *url;
    } cases[] = {{"http://pictures.example.test/img/dish.png"},
                 {"ftp://127.0.0.1/dish.png"},
                 {"/img/dish.png"},
                 {"file:///etc/hostname"},
                 {"not an address"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        auto image = makeImage(*loader, QString::fromLatin1(c.url));
        QSignalSpy failed(loader.get(), &NetworkImageLoader::failed);
        // A refused address is still reported through failed(), and only after setUrl() has
        // returned, since the spy is attached later than that.
        ASSERT_TRUE(failed.wait(2000));
        EXPECT_FALSE(image->showsImage());
    }
    // Leaves time for a stray request to show up before the list is checked.
    QTest::qWait(100);
    EXPECT_TRUE(backend.requests().isEmpty());
}
