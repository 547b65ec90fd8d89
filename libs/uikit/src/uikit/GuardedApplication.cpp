/*
 * Wraps Qt's event delivery in a catch, so an exception leaving a handler is logged and the event
 * loop carries on.
 */
#include "GuardedApplication.h"

#include "platform/startup/CrashLog.h"

#include <QDebug>

#include <exception>

using namespace velmora::platform;

namespace velmora::uikit {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void GuardedApplication::reportInterfaceError(const QString &message, const QString &stack)
{
    qWarning().noquote() << "Interface error:" << message << "\n" << stack;
    CrashLog::write(CrashLog::kInterfaceSource, message, stack);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportInterfaceError(QString::fromUtf8(e.what()), CrashLog::currentStackTrace());
    } catch (...) {
        // Something other than a std::exception carries no message to read, so a fixed text stands
        // in.
        reportInterfaceError(QStringLiteral("unknown error"), CrashLog::currentStackTrace());
    }
    // Reached only after an exception; the event is reported as not handled.
    return false;
}

} // namespace velmora::uikit
