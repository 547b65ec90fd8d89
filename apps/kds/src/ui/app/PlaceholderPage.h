#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::kds {

// The page of a route whose screen comes later: its title, its location and a
// back action when there is a page below.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    // `back` empty: no back action.
    PlaceholderPage(const QString &title, const QString &location, std::function<void()> back,
                    QWidget *parent = nullptr);

    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace velmora::kds
