#pragma once

#include "core/support/CompanionApps.h"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}

namespace velmora::pos {

// Puts the companion phone apps on the staff's phones: for each app a QR code
// of its store page, a button that opens that page and one that opens the web
// application for iOS. Reads nothing from the server and changes nothing.
class AppDownloadDialog : public QWidget
{
    Q_OBJECT
public:
    // Asks the platform to open an address (the browser or the store app);
    // false when it could not.
    using Opener = std::function<bool(const QUrl &)>;

    AppDownloadDialog(velmora::uikit::AppDialog &dialog, const CompanionAppLinks &links,
                      Opener opener, QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window with the deployment's addresses;
    // `closed` runs once it has been closed (a tap outside closes it).
    static velmora::uikit::AppDialog *show(QWidget *context, std::function<void()> closed = {});
    static velmora::uikit::AppDialog *show(QWidget *context, const CompanionAppLinks &links,
                                           Opener opener, std::function<void()> closed = {});

    // Cards stand side by side at this width when the body is wider than
    // kSideBySideFrom; otherwise each takes the whole width.
    static constexpr int kCardWidth = 240;
    static constexpr int kSideBySideFrom = 640;
    static constexpr int kQrSide = 168;

private:
    QWidget *makeCard(const CompanionApp &app, const CompanionAppLinks &links, int index);
    // Parses and opens; an address that does not parse or open does nothing.
    void open(const QString &address);

    Opener m_opener;
};

} // namespace velmora::pos
