#include "TableCreation.h"

// The creation of tables and floors is not built yet: the menu offers nothing.
void openTableCreateMenu(QWidget *, const QStringList &) { }
