#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// The chip strip shown while a product category is open: one chip back to
// all categories, then one chip per category.
class CategorySelector : public QWidget
{
    Q_OBJECT
public:
    explicit CategorySelector(QWidget *parent = nullptr);

    void setSelectedCategory(const std::optional<QString> &categoryId);

signals:
    // A chip was chosen: a category id, or none for "all".
    void categorySelected(std::optional<QString> categoryId);

private:
    std::optional<QString> m_selected;
};
