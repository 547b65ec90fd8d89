#pragma once

#include <QWidget>

// The results strip under the catalog toolbar: names the search and counts
// its results; hidden while the search text is empty.
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(QWidget *parent = nullptr);
};
