#pragma once

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace velmora::pos {

// The frame both hardware settings pages share: on its own route a title bar
// whose back button leaves for the settings hub (none when the page is a tab
// of another screen), then a spinner until the page's stored records are read.
// Object names start with the page's prefix ("hwTopBar", "routeLoading").
class HardwarePageFrame
{
public:
    struct Setup
    {
        QString namePrefix;
        QString title;
        bool embedded = false;
        std::function<void(const QString &)> go;
    };

    // Lays `page` out: the title bar (unless embedded) and the spinner.
    HardwarePageFrame(QWidget &page, Setup setup);

    // Takes the spinner away; what is added to the returned layout goes below
    // the title bar.
    QVBoxLayout *clearForContent();
    QVBoxLayout *layout() const { return m_root; }

private:
    QWidget *titleBar(QWidget &page, const Setup &setup);

    QVBoxLayout *m_root = nullptr;
    bool m_embedded = false;
};

} // namespace velmora::pos
