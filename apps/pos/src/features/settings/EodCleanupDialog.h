#pragma once

#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>
#include <memory>

class AppDialog;
class DataLabel;
class EndOfDayHour;
class QPushButton;

// Sets the hour at which the back end closes the tables left open: loads it
// when opened, steps it with − and +, stores it on "Yadda saxla".
class EodCleanupDialog : public QWidget
{
    Q_OBJECT
public:
    EodCleanupDialog(AppDialog &dialog, EndOfDayHour &endOfDay, QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window (a tap outside closes it).
    static AppDialog *show(QWidget *context, EndOfDayHour &endOfDay);

    int hour() const { return m_hour; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }

private:
    void setHour(int hour);
    void save();
    void refreshControls();

    AppDialog &m_dialog;
    EndOfDayHour &m_endOfDay;
    int m_hour;
    bool m_loading = true;
    bool m_saving = false;
    std::unique_ptr<LoadStates> m_states;
    DataLabel *m_hourLabel = nullptr;
    DataLabel *m_explanation = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
