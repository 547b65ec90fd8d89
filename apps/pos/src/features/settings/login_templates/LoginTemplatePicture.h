#pragma once

#include <QImage>
#include <QSize>

namespace velmora::pos {

struct LoginTemplate;

// The picture of a built-in sign-in background, drawn here rather than shipped
// as a file: soft light in the template's two colours, the same for an id at
// every start. Drawn at the size asked, so it stays sharp on any screen; the
// last pictures drawn are kept (up to about 48 MB), as the sign-in screen
// repaints its background often. An empty size gives a null image.
QImage loginTemplatePicture(const LoginTemplate &tmpl, QSize size);

} // namespace velmora::pos
