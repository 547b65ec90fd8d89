#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora::pos {

class SellingScreenData;

// The results strip under the catalog toolbar: names the search and counts
// its results; hidden while the search text is empty. Its cross empties the
// search text (the search field, when open, keeps what was typed).
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(SellingScreenData &data, QWidget *parent = nullptr);

    QString line() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SellingScreenData &m_data;
    QLabel *m_icon = nullptr;
    QLabel *m_line = nullptr;
    QToolButton *m_clear = nullptr;
};

} // namespace velmora::pos
