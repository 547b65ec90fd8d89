#pragma once

#include "platform/result/Result.h"

#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class CatalogRepository;

// Uploads the picture file at `path` as an editor picked it and gives its
// address on the server. The size is checked before the file is read; the
// name sent is the path's last part (`fallbackName` when it has none) and the
// type the one its extension stands for ("image/jpeg" when it stands for
// none). A failure's message is what the editor shows after its prefix.
QCoro::Task<velmora::platform::Result<QString>>
uploadPictureFile(CatalogRepository &repository, QString path, QString fallbackName);

} // namespace velmora::pos
