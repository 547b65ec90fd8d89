#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

namespace velmora::pos {

// What the catalog's add button creates.
enum class AddChoice { product, category, combo };

// The small sheet behind the catalog's add button: a product, a category or
// a combo. It opens nothing itself; the answer says which was chosen.
class AddChoiceDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AddChoiceDialog(velmora::uikit::AppDialog &dialog, QWidget *parent = nullptr);

    // Opens the sheet from the bottom of `context`'s window; `chosen` gets the
    // choice, or none when the sheet was dismissed.
    static velmora::uikit::AppDialog *show(QWidget *context,
                                           std::function<void(std::optional<AddChoice>)> chosen);
};

} // namespace velmora::pos
