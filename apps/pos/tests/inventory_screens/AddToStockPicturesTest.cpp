// The add-to-stock picker's rows show each product's picture from its address,
// and the fast-food sign when it has none or its picture cannot be loaded.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/inventory/InventoryService.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/inventory/AddToStockDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"
#include "fixtures/ProgramServices.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Makes a one-colour PNG in memory, so that a test can recognise the picture by the colour of a
// single pixel.
QByteArray solidPng(const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into the byte array it was given, so the array has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Joins a fake back end, a real API client and inventory service, and a picture loader to a
// visible window. Tests read the drawn result as pixels from it.
class AddToStockPicturesTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Comes before the client is built, since the client is handed the program's secure
        // storage on the next lines.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        service = std::make_unique<InventoryService>(*api, [] { return true; });
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // Open dialogs are children of the window, which outlives this method, yet they use the
        // service; they have to go before it does.
        for (AppDialog *open : window.findChildren<AppDialog *>())
            delete open;
        // The service was built on the client, so it is released first.
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Draws the picture widget of one row into an image. The fixed format makes two shots
    // comparable with ==; a missing widget records a failure and gives a null image.
    QImage shot(const QString &productId)
    {
        auto *picture =
                window.findChild<QWidget *>(QStringLiteral("addToStockPicture_") + productId);
        EXPECT_NE(picture, nullptr) << productId.toStdString();
        return picture ? picture->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<InventoryService> service;
    // Memory only; declared before the window whose rows draw from it.
    NetworkImageLoader pictures{{}};
    QWidget window;
};

TEST_F(AddToStockPicturesTest, ARowShowsItsPictureOrTheFastFoodSign)
{
    const QColor red(0xC8, 0x10, 0x20);
    // The pictures lie outside the "/api/v1" path and are named by full addresses. No reply is set
    // up for "gone.png", which makes its load fail.
    backend.on("GET", QStringLiteral("/img/kebab.png"),
               FakeResponse{.status = 200, .body = solidPng(red), .contentType = "image/png"});
    const QString base = backend.baseUrl().toString();
    const QString missing = base + QStringLiteral("/img/gone.png");
    backend.onJson(
            "GET", QStringLiteral("/api/v1/menu/products"), 200,
            QJsonObject{
                    {"data",
                     QJsonArray{QJsonObject{{"id", "p1"},
                                            {"name", "Kabab"},
                                            {"imageUrl", base + QStringLiteral("/img/kebab.png")}},
                                QJsonObject{{"id", "p2"}, {"name", "Lavaş"}, {"imageUrl", missing}},
                                QJsonObject{{"id", "p3"},
                                            {"name", "Su"},
                                            {"imageUrl", QJsonValue()}}}}});
    AddToStockDialog::show(&window, InventorySources{.service = *service, .pictures = pictures},
                           {});
    AddToStockDialog *dialog = nullptr;
    // The dialog is found and its loading checked in the same poll, because the rows exist only
    // after the product list has been answered.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                dialog = window.findChild<AddToStockDialog *>();
                return dialog && !dialog->loading();
            },
            10000));
    ASSERT_EQ(dialog->shown().size(), 3);

    // A null image gives an invalid colour, which is not equal to red, so a poll simply goes on.
    const auto centre = [](const QImage &image) {
        return image.isNull() ? QColor()
                              : QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return centre(shot("p1")) == red; }, 10000))
            << "the picture covers its square";
    const QImage rounded = shot("p1");
    EXPECT_NE(QColor(rounded.pixel(0, 0)), red) << "its corners are rounded off";

    // Waits for the loader's own verdict. Comparing earlier could catch the row while its load is
    // still pending.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return pictures.status(missing, QSize(40, 40))
                        == NetworkImageLoader::Status::failed;
            },
            10000));
    // Lets the event loop run once more, so the row can react to the failure before it is drawn.
    QTest::qWait(20);
    const QImage failed = shot("p2");
    const QImage none = shot("p3");
    EXPECT_NE(centre(none), red);
    EXPECT_EQ(failed, none) << "a picture that fails shows the same sign as none";
    // Compares the middle with a point two pixels from the left edge at the same height. Without
    // this, two blank squares would also pass as equal signs.
    EXPECT_NE(centre(none), QColor(none.pixel(2, none.height() / 2))) << "the sign is drawn";
}

} // namespace
