#pragma once

#include "platform/result/Result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class SettingsService;

// The sign-in screens' background choice, kept in the restaurant settings as
// "template:<id>" or "file:<path>". An own picture is taken only as a copy in
// this terminal's own folder, so the choice works offline and no longer
// depends on the picked file. The copy is checked and written before the
// setting names it: a refused or unfinished copy (a crash included) leaves the
// previous choice, and the setting never names a file that is not a whole picture.
class LoginBackgroundService
{
public:
    // An own picture may have at most this many bytes.
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

    // `folder` receives the copies; the program's is defaultFolder().
    LoginBackgroundService(SettingsService &settings, QString folder);

    // The application's local data folder and "/backgrounds".
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Stores "template:" and the id.
    QCoro::Task<velmora::platform::Result<>> selectTemplate(QString id);

    // Copies the picture at `sourcePath` into the folder as
    // "login-bg-<ms since 1970>.<ext>" and stores "file:" and the copy's path,
    // which it also gives. Read, checked and written on a worker thread.
    // Refused: more than kMaxPictureBytes ("set.bgImageTooBig"), bytes that do
    // not decode whole as JPEG, PNG or WebP within Qt's allocation limit, or a
    // file that cannot be read or written; nothing is stored then.
    QCoro::Task<velmora::platform::Result<QString>> useOwnPicture(QString sourcePath);

    // The file extension of a picture's bytes ("jpg", "png", "webp") when they
    // decode whole as one of the three formats, else empty. A JPEG cut short
    // decodes with grey in place of its missing part, so it must end its scan
    // with the end-of-image marker.
    static QString pictureExtension(const QByteArray &bytes);

private:
    SettingsService &m_settings;
    QString m_folder;
};

} // namespace velmora::pos
