/*
 * Runs catalog writes from the repository through a demo server process and back into a local
 * SQLite store. Each test calls start() with a PIN, which signs in and builds the terminal and
 * then the repository on top of it. The repository is given the terminal's master data pull, so a
 * test can look in the store as soon as a write has been awaited. Results are checked on both
 * sides: the answer of the call and the rows in the store.
 */
#include "fixtures/DemoSync.h"

#include "core/catalog/CatalogRepository.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The catalog writes against the demo back end, into a real store through the
// pull after each write: a manager's category with its uploaded picture and a
// product in it arrive at once, a change and a delete follow, a create sent
// twice with one key makes one record, a product a combo holds stays, and
// staff the server does not let edit the menu are refused there too.
namespace {

// Encodes a real 32 by 32 picture in memory, so the upload needs no file on disk. The buffer has
// to be open for writing before the image is saved into it.
QByteArray pngPicture()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xF5, 0xA6, 0x23));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CatalogWritesDemo : public ::testing::Test
{
protected:
    // The terminal comes first because the repository takes its api and pulls through its service.
    // Here mayEditCatalog answers true for every PIN, so a refusal has to come from the server and
    // not from the terminal's own check.
    void start(const QString &pin)
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        terminal = std::make_unique<DemoSync>(demo.baseUrl(), demo.signIn(pin),
                                              dir.filePath("velmora.sqlite"), options());
        repository = std::make_unique<CatalogRepository>(
                terminal->api,
                CatalogRepository::Neighbours{
                        .pullMasterData = [this] { return terminal->service->pullMasterData(); },
                        .mayEditCatalog = [] { return true; }});
    }
    void TearDown() override
    {
        // The repository goes before the terminal whose api it was built on.
        repository.reset();
        terminal.reset();
    }

    // Keeps the file of pending writes in the test's temporary directory, next to the store.
    SyncService::Options options() const
    {
        SyncService::Options own;
        own.pendingWritesFile = dir.filePath("pending-writes.json");
        return own;
    }

    // Returns a list rather than a single row, so a create that was stored twice shows up as a
    // size of 2.
    QList<ProductEntity> productsNamed(const QString &name)
    {
        AppDatabase &db = terminal->db;
        return waitOrThrow(
                db.products().select(Query{.where = db.products().col("name").eq(name)}));
    }
    std::optional<CategoryEntity> categoryNamed(const QString &name)
    {
        AppDatabase &db = terminal->db;
        return waitOrThrow(db.categories().getSingleOrNull(db.categories().col("name").eq(name)));
    }

    DemoBackendProcess demo;
    QTemporaryDir dir;
    std::unique_ptr<DemoSync> terminal;
    std::unique_ptr<CatalogRepository> repository;
};

TEST_F(CatalogWritesDemo, AManagersCategoryAndProductArriveAtOnceThenChangeAndGo)
{
    start(QStringLiteral("2222"));
    const Result<QString> picture = waitOrThrow(
            repository->uploadImage(pngPicture(), "image/png", QStringLiteral("şirniyyat.png")));
    ASSERT_TRUE(picture.ok()) << picture.failure().message.toStdString();
    EXPECT_TRUE(picture.value().startsWith(demo.baseUrl() + "/storage/files/"));

    CategoryForm category;
    category.name = QStringLiteral("Şirniyyat evdən");
    category.color = QStringLiteral("#F5A623");
    category.imageUrl = picture.value();
    category.vatRate = 18;
    category.sortOrder = 30;
    ASSERT_TRUE(waitOrThrow(repository->createCategory(category, newUuid())).ok());
    const std::optional<CategoryEntity> stored = categoryNamed(category.name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->imageUrl(), picture.value());

    ProductForm product;
    product.name = QStringLiteral("Paxlava evdən");
    product.priceCents = 450;
    product.categoryId = stored->id();
    product.vatRate = 18;
    // Both creates below share this key; a new one for the second call would ask for a second
    // product.
    const QString key = newUuid();
    // The first answer lost: the editor sends the same create again.
    ASSERT_TRUE(waitOrThrow(repository->createProduct(product, key)).ok());
    ASSERT_TRUE(waitOrThrow(repository->createProduct(product, key)).ok());
    QList<ProductEntity> rows = productsNamed(product.name);
    ASSERT_EQ(rows.size(), 1);
    // The form counts in cents and the stored row in whole units: 450 becomes 4.5, and 525 further
    // down becomes 5.25.
    EXPECT_EQ(rows.first().price(), 4.5);
    EXPECT_EQ(rows.first().categoryId(), stored->id());

    product.priceCents = 525;
    // An empty category in the form must clear the stored one, not leave it as it was.
    product.categoryId.reset();
    ASSERT_TRUE(waitOrThrow(repository->updateProduct(rows.first().id(), product)).ok());
    rows = productsNamed(product.name);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().price(), 5.25);
    EXPECT_FALSE(rows.first().categoryId().has_value());

    // The refusal has to name the combo that holds the product, and the row must still be in the
    // store afterwards.
    const Result<CatalogWritten> held = waitOrThrow(repository->deleteProduct("prd_kebab"));
    ASSERT_FALSE(held.ok());
    EXPECT_TRUE(held.failure().message.contains("Biznes nahar"))
            << held.failure().message.toStdString();
    AppDatabase &db = terminal->db;
    EXPECT_TRUE(
            waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_kebab"))));

    // The rows were read before the delete, so their id is still at hand for the second delete
    // below.
    ASSERT_TRUE(waitOrThrow(repository->deleteProduct(rows.first().id())).ok());
    EXPECT_TRUE(productsNamed(product.name).isEmpty());
    // Gone already: the second delete is done too.
    EXPECT_TRUE(waitOrThrow(repository->deleteProduct(rows.first().id())).ok());
    ASSERT_TRUE(waitOrThrow(repository->deleteCategory(stored->id())).ok());
    EXPECT_FALSE(categoryNamed(category.name));
}

TEST_F(CatalogWritesDemo, TheServerRefusesAWaiterWithItsMessage)
{
    start(QStringLiteral("4444"));
    CategoryForm category;
    category.name = QStringLiteral("Ofisiantın kateqoriyası");
    // The key can be any text here, since the create is expected to be refused.
    const Result<CatalogWritten> refused = waitOrThrow(repository->createCategory(category, "k"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_EQ(refused.failure().message, "Your role may not do this");
    EXPECT_FALSE(waitOrThrow(repository->uploadImage(pngPicture(), "image/png", "a.png")).ok());
    // The refused create must leave no row in the store either.
    EXPECT_FALSE(categoryNamed(category.name));
}

} // namespace
