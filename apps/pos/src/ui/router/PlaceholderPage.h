#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::pos {

// The page shown for a route whose screen is built by a later part of the
// terminal: the page's title, its location and a back action when there is a
// page below. One class serves every such route.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    // `back` (none: no back button) leaves for the page below.
    PlaceholderPage(const QString &title, const QString &location, std::function<void()> back = {},
                    QWidget *parent = nullptr);

    QString title() const { return m_title; }

    // The router's error page for a path that matches no route.
    static PlaceholderPage *notFound(const QString &location, std::function<void()> back = {});

private:
    QString m_title;
};

} // namespace velmora::pos
