#pragma once

#include "features/printcenter/PrintCenterDeps.h"

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

// The day report: which printer(s) it prints on (stored with the hardware
// configuration; empty means the main printer) and printing today's summary
// from the server now. Saving and printing run independently.
class ReportsTab : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsTab(PrintCenterDeps deps, QWidget *parent = nullptr);

    void save();
    void printNow();
    bool saving() const { return m_saving; }
    bool printing() const { return m_printing; }

private:
    void showKnownPrinters();
    void setSaving(bool saving);
    void setPrinting(bool printing);
    void toast(const QString &message, const QColor &colour);

    PrintCenterDeps m_deps;
    QLineEdit *m_target = nullptr;
    QToolButton *m_save = nullptr;
    QProgressBar *m_saveSpinner = nullptr;
    QWidget *m_chips = nullptr;
    QPushButton *m_print = nullptr;
    bool m_saving = false;
    bool m_printing = false;
};

} // namespace velmora::pos
