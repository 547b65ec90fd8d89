#include "QrCode.h"

#include <qrencode.h>

#include <memory>

namespace velmora::uikit {

std::optional<QrCode> QrCode::encode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0 asks for the smallest version that holds the data.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeData(int(bytes.size()),
                              reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                              QR_ECLEVEL_M),
            &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrCode result;
    result.m_size = code->width;
    const int modules = code->width * code->width;
    result.m_dark.resize(size_t(modules));
    // The lowest bit of each byte says whether that module is dark.
    for (int i = 0; i < modules; ++i)
        result.m_dark[size_t(i)] = (code->data[i] & 1) != 0;
    return result;
}

bool QrCode::isDark(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_size || column >= m_size)
        return false;
    return m_dark[size_t(row * m_size + column)];
}

} // namespace velmora::uikit
