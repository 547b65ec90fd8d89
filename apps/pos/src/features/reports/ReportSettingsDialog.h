#pragma once

#include <QDate>
#include <QVariant>
#include <QWidget>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class RoundedPanel;
}

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace velmora::pos {

// What the report settings dialog gives back.
struct ReportSettings
{
    int hourFrom = 0;
    int hourTo = 24;
    QString note; // trimmed

    QVariant toVariant() const;
    static ReportSettings fromVariant(const QVariant &value);
};

// The report-day hours and the printed note: presets, two hour fields, the
// state of the window, the note (at most 120 characters). "Yadda saxla"
// closes the dialog with a ReportSettings only while the hours are valid
// (the whole day, or two different hours).
class ReportSettingsDialog : public QWidget
{
    Q_OBJECT
public:
    ReportSettingsDialog(velmora::uikit::AppDialog &dialog, int hourFrom, int hourTo,
                         const QString &note);

    void applyPreset(int from, int to);
    // Start and end at one moment (equal hours but the whole day, or 24 and 0).
    bool sameMoment() const;
    bool valid() const;
    bool overnight() const;
    QString rangeHint() const;
    int hourFrom() const { return m_from; }
    int hourTo() const { return m_to; }

    static QString hourLabel(int hour);

private:
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    int m_from = 0;
    int m_to = 24;
    QList<QPushButton *> m_presets;
    QComboBox *m_fromField = nullptr;
    QComboBox *m_toField = nullptr;
    velmora::uikit::RoundedPanel *m_status = nullptr;
    velmora::uikit::DataLabel *m_statusText = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_save = nullptr;
};

// Two clicks on the calendar (in the "az" locale) choose the first and the
// last day; the dialog closes with both as a list of two dates.
QWidget *reportCustomRangePicker(velmora::uikit::AppDialog &dialog, QDate today, QDate first,
                                 QDate last);

} // namespace velmora::pos
