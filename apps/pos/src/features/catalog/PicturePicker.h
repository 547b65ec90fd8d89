#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora::pos {

// Where the catalog editors get a picture file from. The program hands the
// file dialog (FileDialogPicker) to the modules whose editors pick pictures;
// tests hand their own.
class PicturePicker
{
public:
    virtual ~PicturePicker() = default;

    // Asks for one file; `picked` gets its path, or none when nothing was chosen.
    virtual void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) = 0;
};

// The system's file dialog for one JPEG, PNG or WebP file.
class FileDialogPicker final : public PicturePicker
{
public:
    void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) override;
};

} // namespace velmora::pos
