/*
 * Reads a picked picture from disk and hands its bytes, type and name to the repository for
 * upload. The size is checked twice with the same refusal: first by the file's measured size,
 * which spares reading a huge file, then by the bytes actually read.
 */
#include "core/catalog/PictureFileUpload.h"

#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPictureFiles, "velmora.catalog.pictures")

namespace {

Failure tooBig()
{
    return Failure{FailureKind::refused, t(tr::catImageTooBig)};
}

} // namespace

QCoro::Task<Result<QString>> uploadPictureFile(CatalogRepository &repository, QString path,
                                               QString fallbackName)
{
    const QFileInfo info(path);
    // A path that does not exist measures 0, so it passes here and fails at open, which supplies
    // the message.
    if (info.size() > CatalogRepository::kMaxImageBytes)
        co_return tooBig();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPictureFiles) << "picked picture not readable:" << file.errorString();
        co_return Failure{FailureKind::unexpected, file.errorString()};
    }
    // One byte more than allowed is enough to know it is too big, however the
    // file grew since it was measured.
    const QByteArray bytes = file.read(CatalogRepository::kMaxImageBytes + 1);
    if (bytes.size() > CatalogRepository::kMaxImageBytes)
        co_return tooBig();
    const QString name = info.fileName().isEmpty() ? fallbackName : info.fileName();
    // MatchExtension looks at the name alone, so the bytes have no say in the type sent.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QString mimeType = type.isDefault() ? QStringLiteral("image/jpeg") : type.name();
    co_return co_await repository.uploadImage(bytes, mimeType, name);
}

} // namespace velmora::pos
