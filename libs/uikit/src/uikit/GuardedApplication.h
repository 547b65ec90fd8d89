#pragma once

#include <QApplication>

namespace velmora::uikit {

// The application object with the interface error hook: an exception that
// escapes an event handler (building, laying out or painting a screen, an
// input handler) is printed to the console, written to a crash log, and the
// program goes on running.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The hook itself, for errors caught elsewhere in the interface.
    static void reportInterfaceError(const QString &message, const QString &stack);
};

} // namespace velmora::uikit
