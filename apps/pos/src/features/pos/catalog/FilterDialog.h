#pragma once

#include <QWidget>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class RangeSlider;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QPushButton;
class QToolButton;
class QLabel;

namespace velmora::pos {

class SellingScreenData;

// The catalog's filter sheet: a price range, in stock only and active only.
// It works on its own copy of the filter: "Apply" writes the copy, "Reset"
// puts back the filter every run starts with, the cross and a tap outside
// change nothing.
class FilterDialog : public QWidget
{
    Q_OBJECT
public:
    FilterDialog(velmora::uikit::AppDialog &dialog, SellingScreenData &data,
                 QWidget *parent = nullptr);

    velmora::uikit::RangeSlider *slider() const { return m_slider; }

private:
    void refresh();
    void apply();
    void reset();

    velmora::uikit::AppDialog &m_dialog;
    SellingScreenData &m_data;
    QLabel *m_title = nullptr;
    QLabel *m_range = nullptr;
    velmora::uikit::RangeSlider *m_slider = nullptr;
    velmora::uikit::ToggleSwitch *m_inStock = nullptr;
    QLabel *m_inStockTitle = nullptr;
    QLabel *m_inStockSub = nullptr;
    velmora::uikit::ToggleSwitch *m_active = nullptr;
    QLabel *m_activeTitle = nullptr;
    QLabel *m_activeSub = nullptr;
    class QPushButton *m_reset = nullptr;
    class QPushButton *m_apply = nullptr;
    class QToolButton *m_close = nullptr;
};

// Opens the filter sheet over the window of `context`.
void openFilterDialog(QWidget *context, SellingScreenData &data);

} // namespace velmora::pos
