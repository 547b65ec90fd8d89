#pragma once

#include <QString>

class QTranslator;

namespace velmora::platform {

// Loads Qt's own texts (the standard buttons' "Close", "Cancel", … and the
// toolkit's dialogs) for a language into `translator`, from Qt's translation
// folder (qtbase_<code>.qm). False when Qt ships none for it (Azerbaijani):
// Qt's English stays, so our own dialogs name their buttons from the text table.
bool loadQtTranslations(QTranslator &translator, const QString &languageCode);

} // namespace velmora::platform
