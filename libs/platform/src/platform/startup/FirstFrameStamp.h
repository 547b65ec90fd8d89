#pragma once

#include <QString>

#include <optional>

namespace velmora::platform {

// Tells a start-up benchmark when a screen showed its first frame. Only when
// VELMORA_FIRST_FRAME_FILE names a file does anything happen: the first call
// of noteFirstFrame() in the process writes the monotonic clock's time (ns)
// there; later calls and runs without the variable do nothing.
namespace FirstFrameStamp {

inline constexpr char kVariable[] = "VELMORA_FIRST_FRAME_FILE";

void noteFirstFrame();

// The monotonic time (ns) a stamp file holds, or none while it is absent or
// not yet complete.
std::optional<qint64> read(const QString &path);

} // namespace FirstFrameStamp

} // namespace velmora::platform
