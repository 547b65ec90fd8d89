#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace velmora::uikit {

// The modules of a QR code: the bytes encoded in byte mode with error
// correction M, in the smallest version (1 to 40) that holds them.
class QrCode
{
public:
    // None when the bytes do not fit in any version (or there are none).
    static std::optional<QrCode> encode(const QByteArray &bytes);

    // Modules per side.
    int size() const { return m_size; }
    bool isDark(int row, int column) const;

private:
    int m_size = 0;
    std::vector<bool> m_dark; // row by row
};

} // namespace velmora::uikit
