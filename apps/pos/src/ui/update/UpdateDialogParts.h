#pragma once

#include "uikit/WidgetStyle.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora::pos {

// A small label over a version number, as the new-version dialog shows the
// current and the offered version.
class VersionChip : public QWidget
{
    Q_OBJECT
public:
    VersionChip(const QString &label, const QString &value, const QColor &color, bool emphasised,
                QWidget *parent = nullptr);
};

// One line of the confirmation with an accent check mark before it.
class BulletPoint : public QWidget
{
    Q_OBJECT
public:
    explicit BulletPoint(const QString &text, QWidget *parent = nullptr);
};

// What one update run shows while it downloads and hands over: the share of the
// installer received (0.0 to 1.0) and the phase text.
class UpdateRunProgress : public QObject
{
    Q_OBJECT
public:
    explicit UpdateRunProgress(const QString &phase, QObject *parent = nullptr)
        : QObject(parent)
        , m_phase(phase)
    {
    }

    double progress() const { return m_progress; }
    QString phase() const { return m_phase; }
    void setProgress(double progress);
    void setPhase(const QString &phase);

signals:
    void changed();

private:
    double m_progress = 0.0;
    QString m_phase;
};

// The panel of the progress dialog: no title bar, the phase, the bar with its
// percentage and one cancel button that works while the download runs.
class UpdateProgressDialog : public velmora::uikit::RoundedPanel
{
    Q_OBJECT
public:
    UpdateProgressDialog(UpdateRunProgress *progress, std::function<void()> onCancel,
                         QWidget *parent = nullptr);

private:
    void refresh();

    UpdateRunProgress *m_progress;
    QLabel *m_phase;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QPushButton *m_cancel;
};

// Shared looks of the update dialogs.
namespace UpdateUi {
// A label holding one glyph of the icon font (download, warning, ...) in `color`.
QLabel *iconLabel(char32_t codepoint, const QColor &color, int size, QWidget *parent = nullptr);
QIcon icon(char32_t codepoint, const QColor &color);
// Sizes of the update dialogs.
inline constexpr int kPanelRadius = 16;
inline constexpr int kBoxRadius = 8;
inline constexpr int kTitlePx = 17;
inline constexpr int kBodyPx = 13;
inline constexpr int kSmallPx = 11;
// A dialog panel: the surface colour, rounded.
velmora::uikit::RoundedPanel *dialogPanel(QWidget *parent = nullptr);
// Material Icons code points used here.
constexpr char32_t kDownload = 0xE2C4;      // file_download
constexpr char32_t kWarning = 0xE002;       // warning
constexpr char32_t kArrow = 0xE5C8;         // arrow_forward
constexpr char32_t kCheck = 0xE5CA;         // check
constexpr char32_t kCheckCircle = 0xE86C;   // check_circle
constexpr char32_t kCloudDownload = 0xE2C0; // cloud_download
} // namespace UpdateUi

} // namespace velmora::pos
