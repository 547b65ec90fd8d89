#pragma once

namespace velmora::uikit {
class AppDialog;
}

class QVBoxLayout;
class QWidget;

namespace velmora::pos {

// The content of an open dialog's widget that is drawn anew whenever what it
// shows changes (the table sheet, the order detail): one widget in the host's
// layout, replaced whole.
class RedrawnContent
{
public:
    // `host` has its layout already; `dialog` is the one it is shown in.
    RedrawnContent(QWidget &host, velmora::uikit::AppDialog &dialog);

    // Puts a fresh, empty content in place of the last one and gives its
    // column (no margins, no spacing). The last one goes out of sight and out
    // of the tree at once and is deleted once the event that asked for the
    // redraw (perhaps a press on one of its buttons) is over.
    QVBoxLayout *renew();
    // The content `renew` made last (none before the first).
    QWidget *widget() const { return m_widget; }
    // Shows the new content, then fits the dialog to it. A child made on a
    // shown dialog stays hidden until the event loop shows it, and a layout
    // counts no hidden widget: fitted before that, a redraw of an open dialog
    // left it 0 high, and nothing of it on screen.
    void showFitted();

private:
    QWidget &m_host;
    velmora::uikit::AppDialog &m_dialog;
    QWidget *m_widget = nullptr;
};

} // namespace velmora::pos
