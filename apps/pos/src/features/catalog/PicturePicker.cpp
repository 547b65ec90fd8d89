#include "PicturePicker.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <QFileDialog>
#include <QPointer>

using namespace velmora::platform;

namespace velmora::pos {

void FileDialogPicker::pick(QWidget *context, std::function<void(std::optional<QString>)> picked)
{
    QPointer<QWidget> guard(context);
    const QString filter =
            t(tr::catImagePickerLabel) + QStringLiteral(" (*.jpg *.jpeg *.png *.webp)");
    const QString path = QFileDialog::getOpenFileName(context, QString(), QString(), filter);
    // The dialog runs its own loop: the editor may have gone meanwhile.
    if (!guard)
        return;
    picked(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
}

} // namespace velmora::pos
