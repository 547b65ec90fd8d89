#pragma once

#include "platform/result/Result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// A category as an editor saves it.
struct CategoryForm
{
    QString name;
    QString description;
    QString color;                   // "#RRGGBB", or empty for none
    std::optional<QString> imageUrl; // an update sends "" to remove the picture
    double vatRate = 0;
    int sortOrder = 0;
    friend bool operator==(const CategoryForm &, const CategoryForm &) = default;
};

// A product as an editor saves it. The price is in cents, so what is sent is
// exactly what was typed.
struct ProductForm
{
    QString name;
    qint64 priceCents = 0;
    std::optional<QString> categoryId;
    QString description;
    std::optional<QString> imageUrl;
    double vatRate = 0;
    std::optional<QString> unit;
    bool trackStock = false;
    friend bool operator==(const ProductForm &, const ProductForm &) = default;
};

// A write the server took. The local tables follow through the master-data
// pull run after it; when that pull failed the next one brings the change, so
// the write still counts as done and `refreshFailure` says why the screens
// show the old record meanwhile.
struct CatalogWritten
{
    std::optional<velmora::platform::Failure> refreshFailure;
};

// The restaurant's menu categories and products on the server, and the
// pictures of catalog records. The server holds the catalog: every write is one
// call, followed by the master-data pull that copies the server's catalog into
// the local tables; nothing is written or queued here, so a write needs the
// server (offline it fails and changes nothing).
//
// Bodies keep their members in the order the server documents. Creates carry
// the caller's idempotency key, so an editor repeating a create whose answer
// was lost gets one record. A delete the server answers 404 is done: the
// record is gone either way. Ids reach a path only as one segment; an id that
// cannot be one sends nothing. Staff who are not catalog editors are refused
// before anything is sent.
class CatalogRepository
{
public:
    struct Neighbours
    {
        // Runs the master-data pull; a failure is an exception.
        std::function<QCoro::Task<>()> pullMasterData;
        // Whether the signed-in staff member may change the catalog.
        std::function<bool()> mayEditCatalog;
        // Told a category's sort order the server took, before the pull
        // (a category order made here may still be waiting to go out).
        std::function<QCoro::Task<>(QString categoryId, qint64 sortOrder)> savedCategoryPosition;
    };

    // The largest picture uploaded.
    static constexpr qsizetype kMaxImageBytes = 4 * 1024 * 1024;

    CatalogRepository(velmora::platform::ApiClient &api, Neighbours neighbours);

    QCoro::Task<velmora::platform::Result<CatalogWritten>> createCategory(CategoryForm form,
                                                                          QString idempotencyKey);
    QCoro::Task<velmora::platform::Result<CatalogWritten>> updateCategory(QString id,
                                                                          CategoryForm form);
    QCoro::Task<velmora::platform::Result<CatalogWritten>> deleteCategory(QString id);
    QCoro::Task<velmora::platform::Result<CatalogWritten>> createProduct(ProductForm form,
                                                                         QString idempotencyKey);
    QCoro::Task<velmora::platform::Result<CatalogWritten>> updateProduct(QString id,
                                                                         ProductForm form);
    QCoro::Task<velmora::platform::Result<CatalogWritten>> deleteProduct(QString id);

    // Uploads a JPEG, PNG or WebP picture (at most kMaxImageBytes) and gives
    // the address the server keeps it under, which must be https or this
    // machine's. Bytes of any other kind, or a `mimeType` that is no image
    // type, are refused before anything is sent.
    QCoro::Task<velmora::platform::Result<QString>> uploadImage(QByteArray bytes, QString mimeType,
                                                                QString fileName);

    // The text an editor shows for a failure of these calls: the reply's
    // "message" (a text, or the first of a list), else the friendly text.
    static QString errorText(const std::exception &error);

private:
    enum class WriteKind { create, change, remove };
    struct CategoryPosition
    {
        QString categoryId;
        qint64 sortOrder = 0;
    };
    QCoro::Task<velmora::platform::Result<CatalogWritten>>
    write(QByteArray method, QString path, std::optional<QByteArray> body,
          std::optional<QString> idempotencyKey, WriteKind kind,
          std::optional<CategoryPosition> position = {});
    std::optional<velmora::platform::Failure> refusal() const;

    velmora::platform::ApiClient &m_api;
    Neighbours m_neighbours;
};

} // namespace velmora::pos
