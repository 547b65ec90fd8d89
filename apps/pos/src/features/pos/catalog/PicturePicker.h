#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Where the catalog editors get a picture file from: the system's file
// dialog for one JPEG, PNG or WebP file. Tests install one of their own.
class PicturePicker
{
public:
    virtual ~PicturePicker() = default;

    // The installed picker, else the file dialog.
    static PicturePicker &instance();
    // Installs `picker` (owned by the caller); nullptr restores the file dialog.
    static void install(PicturePicker *picker);

    // Asks for one file; `picked` gets its path, or none when nothing was chosen.
    virtual void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) = 0;
};
