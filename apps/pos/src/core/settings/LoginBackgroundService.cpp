#include "core/settings/LoginBackgroundService.h"

#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "platform/i18n/keys/set.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLoginBackground, "velmora.settings.background")

namespace {

// Whether a JPEG's first scan is followed by the end-of-image marker. The
// segments before the scan are skipped by their lengths (an embedded thumbnail
// carries markers of its own); inside scan data every 0xFF byte is stuffed or
// starts a marker, so 0xFF 0xD9 there is the end.
bool jpegIsComplete(const QByteArray &bytes)
{
    const auto at = [&bytes](qsizetype i) { return uchar(bytes.at(i)); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (at(pos) != 0xFF)
            return false;
        const uchar marker = at(pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA) // start of scan
            return bytes.indexOf(QByteArrayView("\xFF\xD9", 2), pos + 2) >= 0;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const int length = (at(pos + 2) << 8) | at(pos + 3);
        if (length < 2)
            return false;
        pos += 2 + length;
    }
    return false;
}

struct PictureCopy
{
    enum class Outcome { copied, tooBig, notRead, notPicture, notWritten };
    Outcome outcome = Outcome::notRead;
    QString path;
};

// A name no earlier copy has: the time in milliseconds, and a number when two
// picks fall in the same millisecond.
QString freshCopyPath(const QDir &folder, const QString &extension)
{
    const QString stem =
            QStringLiteral("login-bg-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString name = stem + QLatin1Char('.') + extension;
    for (int n = 1; folder.exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + extension;
    return folder.filePath(name);
}

// Reads, checks and writes the copy; runs on a worker thread.
PictureCopy copyPicture(const QString &sourcePath, const QString &folderPath)
{
    using Outcome = PictureCopy::Outcome;
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        qCInfo(lcLoginBackground) << "picture not read:" << source.errorString();
        return {Outcome::notRead, {}};
    }
    if (source.size() > LoginBackgroundService::kMaxPictureBytes)
        return {Outcome::tooBig, {}};
    // Read one byte over the limit, so a file that grows (or reports no size) is caught too.
    const QByteArray bytes = source.read(LoginBackgroundService::kMaxPictureBytes + 1);
    if (bytes.size() > LoginBackgroundService::kMaxPictureBytes)
        return {Outcome::tooBig, {}};
    if (source.error() != QFileDevice::NoError) {
        qCInfo(lcLoginBackground) << "picture not read:" << source.errorString();
        return {Outcome::notRead, {}};
    }
    const QString extension = LoginBackgroundService::pictureExtension(bytes);
    if (extension.isEmpty())
        return {Outcome::notPicture, {}};

    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral("."))) {
        qCWarning(lcLoginBackground) << "background folder not made:" << folderPath;
        return {Outcome::notWritten, {}};
    }
    const QString target = freshCopyPath(folder, extension);
    // Written beside its place and renamed when whole: a crash leaves no
    // picture cut short under a copy's name.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
        qCWarning(lcLoginBackground) << "background copy not written:" << copy.errorString();
        return {Outcome::notWritten, {}};
    }
    return {Outcome::copied, QFileInfo(target).absoluteFilePath()};
}

Failure failureOf(PictureCopy::Outcome outcome)
{
    using Outcome = PictureCopy::Outcome;
    switch (outcome) {
    case Outcome::tooBig: return Failure{FailureKind::refused, t(tr::setBgImageTooBig)};
    case Outcome::notPicture: return Failure{FailureKind::refused, t(tr::setBgImageNotPicture)};
    case Outcome::notRead: return Failure{FailureKind::unexpected, t(tr::setBgImageNotRead)};
    case Outcome::notWritten:
    case Outcome::copied: break;
    }
    return Failure{FailureKind::unexpected, t(tr::setBgImageNotSaved)};
}

} // namespace

LoginBackgroundService::LoginBackgroundService(SettingsService &settings, QString folder)
    : m_settings(settings)
    , m_folder(std::move(folder))
{
}

QString LoginBackgroundService::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/backgrounds");
}

QString LoginBackgroundService::pictureExtension(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is read from the bytes; the file's name has no say.
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    QString extension;
    if (format == "jpeg" || format == "jpg")
        extension = QStringLiteral("jpg");
    else if (format == "png" || format == "webp")
        extension = QString::fromLatin1(format);
    else
        return {};
    // Qt's allocation limit stays in force: a picture whose pixels would need
    // more is refused rather than decoded.
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    if (extension == QLatin1String("jpg") && !jpegIsComplete(bytes))
        return {};
    return extension;
}

QCoro::Task<Result<>> LoginBackgroundService::selectTemplate(QString id)
{
    try {
        co_await m_settings.update(
                m_settings.state().copyWith({.loginBackground = QStringLiteral("template:") + id}));
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    co_return Result<>{};
}

QCoro::Task<Result<QString>> LoginBackgroundService::useOwnPicture(QString sourcePath)
{
    QFuture<PictureCopy> work = QtConcurrent::run(copyPicture, sourcePath, m_folder);
    const PictureCopy copy = co_await work;
    if (copy.outcome != PictureCopy::Outcome::copied)
        co_return failureOf(copy.outcome);
    try {
        // The settings current now: what changed while the copy was written stays.
        co_await m_settings.update(m_settings.state().copyWith(
                {.loginBackground = QStringLiteral("file:") + copy.path}));
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    co_return QString(copy.path);
}

} // namespace velmora::pos
