#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace velmora::orders {

// The value of a closed vocabulary whose word is exactly `text` (case and blanks
// count), or none. `all` lists every value once; `wordOf` gives a value's word.
template<typename E, std::size_t N>
std::optional<E> valueOfWord(const std::array<E, N> &all, QString (*wordOf)(E), const QString &text)
{
    for (E value : all) {
        if (wordOf(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace velmora::orders
