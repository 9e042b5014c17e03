#include "MainForm/ExchangeSelection.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Each byte is one position's place in the order (its low four bits, so that
// equal keys are common). The fast replay must make exactly the exchanges of
// a plain selection sort with exchange.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<int> places;
    for (std::size_t i = 0; i < size && i < 600; ++i) places.push_back(data[i] & 0x0F);

    std::vector<std::pair<int, int>> plain, fast;
    std::vector<int> keys = places;
    for (std::size_t a = 0; a + 1 < keys.size(); ++a) {
        std::size_t b = a;
        for (std::size_t c = a + 1; c < keys.size(); ++c)
            if (keys[c] < keys[b]) b = c;
        plain.emplace_back(static_cast<int>(a), static_cast<int>(b));
        std::swap(keys[a], keys[b]);
    }
    vigil::SortByExchangeSelection(places, [&](int a, int b) { fast.emplace_back(a, b); });
    if (fast != plain) __builtin_trap();
    return 0;
}
