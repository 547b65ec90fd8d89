#pragma once

#include <QStringList>

class QWidget;

// The menu of the table picker's "New" button: a new table on one of the
// floors, or a new floor.
void openTableCreateMenu(QWidget *anchor, const QStringList &floors);
