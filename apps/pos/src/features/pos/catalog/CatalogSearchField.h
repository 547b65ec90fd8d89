#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velmora::pos {

class SellingScreenData;

// The toolbar's search field: every change of its text is the search text;
// Enter puts the top result into the cart, Escape and the cross close the
// search. While the search is not blank it counts the listed products.
class CatalogSearchField : public QWidget
{
    Q_OBJECT
public:
    explicit CatalogSearchField(SellingScreenData &data, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addTopResult();
    void close();
    void refresh();

    SellingScreenData &m_data;
    QLineEdit *m_edit = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_clear = nullptr;
};

} // namespace velmora::pos
