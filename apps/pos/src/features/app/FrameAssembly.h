#pragma once

#include "core/app/FrameAssemblyServices.h"
#include "core/app/SignedInSession.h"
#include "core/app/TerminalPeripherals.h"
#include "core/app/FrameServices.h"
#include "core/settings/DisplayServices.h"
#include "uikit/NetworkImage.h"

#include <QObject>

#include <functional>

namespace velmora::pos {

// What a signed-in session starts and stops, from the program's services.
SignedInChannels signedInChannelsOf(const FrameAssemblyServices &services);

// The frame's part of the program's assembly: it makes what only the frame
// uses (the printer and cash drawer set-up, the window mode and interface
// scales, the picture loader) and hands it, with the services it is given, to the root,
// the start-up steps and the feature modules through their constructors.
// The pages are built over the selling-screen data of `sessions`' signed-in
// session; without sessions (a test's frame), over one set of the frame's own.
class FrameAssembly
{
public:
    explicit FrameAssembly(FrameAssemblyServices services);
    FrameAssembly(FrameAssemblyServices services, SignedInSessions &sessions);
    ~FrameAssembly();
    FrameAssembly(const FrameAssembly &) = delete;
    FrameAssembly &operator=(const FrameAssembly &) = delete;

    // The sign-in service as the application frame sees it.
    SessionInterface &session() { return m_services.session; }
    // The window mode and the interface scales of this computer.
    DisplayInterface &display() { return m_display; }
    // What the root, the start-up steps and the feature modules are built over;
    // valid while this object lives.
    FrameServices frame();
    // What a signed-in session starts and stops.
    SignedInChannels signedInChannels() const;
    // The program's one picture loader, its disk cache in "<cache>/images":
    // every screen that draws pictures gets this one, so a picture loaded for
    // one of them is drawn from memory on the others. Made before and ended
    // after the pages and the window, which are made after this object.
    velmora::uikit::NetworkImageLoader &pictures() { return m_pictures; }

private:
    FrameAssemblyServices m_services;
    TerminalPeripherals m_peripherals;
    DeviceDisplay m_display;
    SignedInSessions *m_sessions = nullptr;
    std::shared_ptr<SellingScreenData> m_ownSellingData;
    velmora::uikit::NetworkImageLoader m_pictures;
};

} // namespace velmora::pos
