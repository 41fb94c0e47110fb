// to_straight_rgba on a 4096 × 4096 tile of page-like content, against memcpy of the same buffer
// in the same run. Times are the thread's CPU time (best of several runs), which other work on a
// shared machine does not inflate. The tile is mostly an opaque page with text; glyph edges carry partial alpha;
// a transparent margin stands for the area beyond the page.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "engine/pixels.hh"

namespace {

constexpr int side = 4096;

double thread_ms()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double best_ms(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        double start = thread_ms();
        work();
        best = std::min(best, thread_ms() - start);
    }
    return best;
}

// Premultiplied BGRA: white page, dark glyph strokes with one partly covered pixel at each edge,
// a transparent band on the right.
std::vector<std::uint8_t> page_tile(double& partial_share)
{
    std::vector<std::uint8_t> tile(std::size_t(side) * side * 4);
    std::mt19937 random(42);
    std::size_t partial = 0;
    for (int y = 0; y < side; ++y) {
        bool text_row = (y / 24) % 2 == 0 && y % 24 < 14; // lines of text and the space between them
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &tile[(std::size_t(y) * side + x) * 4];
            if (x >= side - 400) { // beyond the page
                std::memset(p, 0, 4);
                continue;
            }
            p[0] = p[1] = p[2] = p[3] = 255;
            if (!text_row)
                continue;
            int in_glyph = x % 9;
            if (in_glyph == 2 || in_glyph == 3) {
                p[0] = p[1] = p[2] = 30;
            } else if ((in_glyph == 1 || in_glyph == 4) && random() % 3 == 0) {
                std::uint8_t a = std::uint8_t(40 + random() % 180);
                p[0] = p[1] = p[2] = std::uint8_t(a * 30 / 255);
                p[3] = a;
                ++partial;
            }
        }
    }
    partial_share = double(partial) / (double(side) * side);
    return tile;
}

} // namespace

int main()
{
    double partial_share = 0;
    const auto original = page_tile(partial_share);
    std::vector<std::uint8_t> work(original.size());
    std::vector<std::uint8_t> copy(original.size());
    std::memcpy(work.data(), original.data(), work.size()); // touch every page once
    std::memcpy(copy.data(), original.data(), copy.size());

    const int runs = 9;
    double memcpy_ms = best_ms(
        runs, [] {}, [&] { std::memcpy(copy.data(), work.data(), work.size()); });
    double convert_ms = best_ms(
        runs, [&] { std::memcpy(work.data(), original.data(), work.size()); },
        [&] { uvak::engine::to_straight_rgba(work.data(), work.size(), true); });
    std::printf("engine_to_straight_rgba_4096: %.2f ms, %.1f%% partly transparent pixels (memcpy %.2f ms) "
                "(ratio %.2f, goal ≤ 3)\n",
        convert_ms, partial_share * 100, memcpy_ms, convert_ms / memcpy_ms);
}
