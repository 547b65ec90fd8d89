#pragma once

#include "core/router/AppRoutes.h"

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace velmora::pos {

// What the integrations' screens share: the title bar, a scrolling centred
// column, the platforms' colours and icons, toasts and the way back.
class AppRouter;

namespace IntegrationsStyle {

inline constexpr int kBodyPx = 14;
inline constexpr int kSmallPx = 12;
inline constexpr int kCardRadius = 12;

// A title bar with a back arrow (objectName prefix + "Back"), the title
// (+ "Title") and, when `refresh` is given, a refresh button (+ "Refresh").
QWidget *topBar(QWidget *parent, const QString &prefix, const QString &title,
                std::function<void()> back, QToolButton **refresh = nullptr,
                const QString &refreshTip = {});

// A scrolling page whose column is centred and at most `maxWidth` wide.
QVBoxLayout *scrollColumn(QWidget *parent, const QString &objectName, int maxWidth,
                          QScrollArea **scroll = nullptr);

QLabel *glyph(const QString &icon, const QColor &colour, int size, QWidget *parent);

QColor providerColour(DeliveryProvider provider);
QString providerIcon(DeliveryProvider provider);

// Red (failures), the accent (success) or none (the toast's own) toasts.
void toast(QWidget *context, const QString &text, const QColor &background = QColor());

// Back to the page below; opened directly, to `fallback`.
void goBack(AppRouter &router, const QString &fallback);

} // namespace IntegrationsStyle

} // namespace velmora::pos
