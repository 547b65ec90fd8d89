// A bare Qt widget program, the baseline a program's start is measured
// against (scripts/start-time, the start benchmark): one window of the
// terminal's size that stamps its first painted frame as the programs do
// (core/startup/FirstFrameStamp.h). It links Qt Widgets and nothing of ours.
#include "platform/startup/FirstFrameStamp.h"

#include <QApplication>
#include <QWidget>

using namespace velmora::platform;

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { FirstFrameStamp::noteFirstFrame(); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
