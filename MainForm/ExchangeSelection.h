#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vigil {

// Replays a selection sort with exchange in O(n log n): each position a in
// turn takes the earliest of the positions from a on that holds the best
// key left, and swaps places with it. places[i] is the key at position i as
// its place in the order (0 first; equal keys share a place). Calls
// exchange(a, b) for every step, with a == b too.
//
// The positions still open are kept per place, each place's as a min-heap:
// the best place's earliest position is its heap's top, and the position a
// gives away is always the earliest open one, the top of its own place.
template <class Exchange>
void SortByExchangeSelection(std::vector<int> places, Exchange exchange)
{
    const int n = static_cast<int>(places.size());
    const int placeCount = n == 0 ? 0 : *std::max_element(places.begin(), places.end()) + 1;
    std::vector<int> begin(static_cast<std::size_t>(placeCount) + 1, 0);
    for (int place : places) ++begin[static_cast<std::size_t>(place) + 1];
    for (int place = 0; place < placeCount; ++place) begin[place + 1] += begin[place];
    std::vector<int> end(begin.begin(), begin.end() - 1);
    std::vector<int> heaps(places.size());  // ascending per place: heaps already
    for (int position = 0; position < n; ++position) heaps[end[places[position]]++] = position;

    auto heap = [&](int place) { return std::pair(heaps.begin() + begin[place], heaps.begin() + end[place]); };
    int best = 0;
    for (int a = 0; a + 1 < n; ++a) {
        while (begin[best] == end[best]) ++best;
        auto [first, last] = heap(best);
        std::pop_heap(first, last, std::greater<>());
        const int b = *(last - 1);
        --end[best];
        exchange(a, b);
        if (b == a) continue;
        auto [givenFirst, givenLast] = heap(places[a]);
        std::pop_heap(givenFirst, givenLast, std::greater<>());
        *(givenLast - 1) = b;
        std::push_heap(givenFirst, givenLast, std::greater<>());
        std::swap(places[a], places[b]);
    }
}

}  // namespace vigil
