/*
 * Fits a palette to images and maps an image onto it. buildPalette counts pixels into cells of 5
 * bits per channel and splits them by median cut until maxColours boxes exist or none can be
 * split. It takes each box's weighted mean and refines the entries with four k-means rounds.
 * mapToPalette then gives each pixel the index of the nearest entry after a small ordered-dither
 * offset, using the same weighted distance.
 */
#include "palette.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// One 15-bit histogram cell: how many pixels fell in it and the sum of their
// exact colours, so a cell stands for its true mean rather than its centre.
struct Cell {
    uint32_t key = 0;
    uint64_t count = 0;
    uint64_t r = 0, g = 0, b = 0;
    // Integer mean of one channel (0 red, 1 green, 2 blue); count is at least one for every cell
    // that buildPalette creates.
    int ch(int c) const { return c == 0 ? int(r / count) : c == 1 ? int(g / count) : int(b / count); }
};

struct Box {
    int first = 0, last = 0; // range in the cell array, last exclusive
    uint64_t weight = 0;
};

// Returns the channel whose cell means span the widest range and writes that range to spread. Ties
// go to the lower channel, so red wins over green and blue.
int longestAxis(const std::vector<Cell> &cells, const Box &box, int *spread)
{
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (int i = box.first; i < box.last; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], cells[i].ch(c));
            hi[c] = std::max(hi[c], cells[i].ch(c));
        }
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[axis] - lo[axis])
            axis = c;
    *spread = hi[axis] - lo[axis];
    return axis;
}

// The result is at most 9 * 255 * 255 = 585225, well inside int.
int distance2(QRgb a, int r, int g, int b)
{
    const int dr = qRed(a) - r, dg = qGreen(a) - g, db = qBlue(a) - b;
    // Weighted towards green, as the eye is.
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// A linear search; ties keep the lower index, and an empty palette yields 0.
int nearest(const QList<QRgb> &palette, int r, int g, int b)
{
    int best = 0, bestDist = INT32_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int d = distance2(palette[i], r, g, b);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

} // namespace

QList<QRgb> buildPalette(const QList<QImage> &images, int maxColours)
{
    std::unordered_map<uint32_t, Cell> histogram;
    for (const QImage &source : images) {
        const QImage image = source.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                // Keeps the top 5 bits of each channel: (200, 100, 50) goes to 25 << 10 | 12 << 5
                // | 6 = 25990.
                const uint32_t key = (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3);
                Cell &cell = histogram[key];
                cell.key = key;
                ++cell.count;
                cell.r += qRed(p);
                cell.g += qGreen(p);
                cell.b += qBlue(p);
            }
        }
    }
    std::vector<Cell> cells;
    cells.reserve(histogram.size());
    for (const auto &[key, cell] : histogram)
        cells.push_back(cell);
    // Sorting by key makes the starting order independent of the hash map's iteration order.
    std::sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.key < b.key; });

    // Median cut: split the heaviest splittable box at the weighted median of
    // its longest axis until there are enough boxes.
    std::vector<Box> boxes{{0, int(cells.size()), 0}};
    for (const Cell &c : cells)
        boxes[0].weight += c.count;
    while (int(boxes.size()) < maxColours) {
        int pick = -1;
        uint64_t pickScore = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            // A box with one cell cannot be split; when no box is left to split, the palette stays
            // short.
            if (boxes[i].last - boxes[i].first < 2)
                continue;
            int spread = 0;
            longestAxis(cells, boxes[i], &spread);
            // Heavy, widely spread boxes are split first.
            const uint64_t score = boxes[i].weight * uint64_t(spread);
            if (score > pickScore) {
                pickScore = score;
                pick = i;
            }
        }
        if (pick < 0)
            break;
        Box box = boxes[pick];
        int spread = 0;
        const int axis = longestAxis(cells, box, &spread);
        std::sort(cells.begin() + box.first, cells.begin() + box.last,
            [axis](const Cell &a, const Cell &b) { return a.ch(axis) < b.ch(axis); });
        uint64_t running = 0;
        // The split falls after the cell that brings the running count to half the weight, and
        // never past last - 1, so both halves keep a cell. With counts 1, 1, 10, the running sums
        // 1 and 2 stay below half of 12, so the heavy cell ends up alone in the upper box.
        int split = box.first + 1;
        for (int i = box.first; i < box.last - 1; ++i) {
            running += cells[i].count;
            split = i + 1;
            if (running * 2 >= box.weight)
                break;
        }
        Box upper{split, box.last, 0};
        box.last = split;
        box.weight = 0;
        for (int i = box.first; i < box.last; ++i)
            box.weight += cells[i].count;
        upper.weight = 0;
        for (int i = upper.first; i < upper.last; ++i)
            upper.weight += cells[i].count;
        boxes[pick] = box;
        boxes.push_back(upper);
    }

    QList<QRgb> palette;
    for (const Box &box : boxes) {
        uint64_t r = 0, g = 0, b = 0;
        for (int i = box.first; i < box.last; ++i) {
            r += cells[i].r;
            g += cells[i].g;
            b += cells[i].b;
        }
        // The weighted mean of the exact colours of every pixel in the box.
        palette.push_back(qRgb(int(r / box.weight), int(g / box.weight), int(b / box.weight)));
    }

    // A few k-means rounds move each entry to the mean of the cells nearest to it.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::array<uint64_t, 4>> sums(palette.size(), {0, 0, 0, 0});
        for (const Cell &c : cells) {
            // Each cell is matched by its mean colour but adds its full sums and count. Entries
            // that win no cell keep their colour.
            auto &s = sums[nearest(palette, c.ch(0), c.ch(1), c.ch(2))];
            s[0] += c.r;
            s[1] += c.g;
            s[2] += c.b;
            s[3] += c.count;
        }
        for (int i = 0; i < palette.size(); ++i)
            if (sums[i][3] > 0)
                palette[i]
                    = qRgb(int(sums[i][0] / sums[i][3]), int(sums[i][1] / sums[i][3]), int(sums[i][2] / sums[i][3]));
    }
    return palette;
}

std::vector<uint8_t> mapToPalette(const QImage &source, const QList<QRgb> &palette)
{
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> indices;
    indices.reserve(size_t(image.width()) * size_t(image.height()));
    std::unordered_map<uint32_t, uint8_t> cache;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Integer division truncates towards zero: matrix values 0 give -2, 1 to 4 give -1, 5
            // to 11 give 0, and 12 to 15 give +1. The same offset goes on all three channels.
            const int offset = (bayer[y & 3][x & 3] - 8) / 4; // -2..+1
            const int r = std::clamp(qRed(line[x]) + offset, 0, 255);
            const int g = std::clamp(qGreen(line[x]) + offset, 0, 255);
            const int b = std::clamp(qBlue(line[x]) + offset, 0, 255);
            // The cache is keyed on the offset colour, so repeated colours skip the palette
            // search.
            const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            auto it = cache.find(key);
            if (it == cache.end())
                it = cache.emplace(key, uint8_t(nearest(palette, r, g, b))).first;
            indices.push_back(it->second);
        }
    }
    return indices;
}
