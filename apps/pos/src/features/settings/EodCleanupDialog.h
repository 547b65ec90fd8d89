#pragma once

#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}

class QPushButton;

namespace velmora::pos {

class EndOfDayHour;

// Sets the hour at which the back end closes the tables left open: loads it
// when opened, steps it with − and +, stores it on "Yadda saxla".
class EodCleanupDialog : public QWidget
{
    Q_OBJECT
public:
    EodCleanupDialog(velmora::uikit::AppDialog &dialog, EndOfDayHour &endOfDay,
                     QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window (a tap outside closes it).
    static velmora::uikit::AppDialog *show(QWidget *context, EndOfDayHour &endOfDay);

    int hour() const { return m_hour; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }

private:
    void setHour(int hour);
    void save();
    void refreshControls();

    velmora::uikit::AppDialog &m_dialog;
    EndOfDayHour &m_endOfDay;
    int m_hour;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_hourLabel = nullptr;
    velmora::uikit::DataLabel *m_explanation = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace velmora::pos
