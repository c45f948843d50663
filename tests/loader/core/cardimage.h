/*
 * Builds the bytes of a whole card in memory, so that a test can hand them to the simulated device
 * and compare what comes back. The constructor takes the geometry from a template and sizes the
 * image by it; files and bare entries are then written at the addresses this geometry gives.
 * Chains can be bent afterwards by overwriting single FAT entries, which has to follow the storing
 * of the file.
 */
#pragma once
// A FAT12 memory-card image laid out as the loader's templates describe it, for the simulated KZ 100.
#include "loader/core/card.h"

#include <cstring>
#include <string>
#include <vector>

namespace kezo::loader::test {

struct CardImage {
    CardGeometry g;
    std::vector<uint8_t> bytes;

    explicit CardImage(int templateNumber = 0)
        : g(cardGeometry(cardBootSectorTemplate(templateNumber))), bytes(size_t(g.totalSectors) * 512, 0)
    {
        const CardBootSector boot = cardBootSectorTemplate(templateNumber);
        std::memcpy(bytes.data(), boot.data(), boot.size());
        bytes[510] = 0x55;
        bytes[511] = 0xAA;
        setFat(0, 0xFF8);
        setFat(1, 0xFFF);
    }

    // Entries are 12 bits wide, so neighbours share a byte and its other half must be kept. Entry
    // 3 starts at byte 4: its low four bits go into the high half there, the other eight into byte
    // 5.
    void setFat(uint32_t c, uint16_t v)
    {
        uint8_t* f = bytes.data() + g.fatStart + c * 3 / 2;
        if (c & 1) {
            f[0] = uint8_t((f[0] & 0x0F) | (v << 4));
            f[1] = uint8_t(v >> 4);
        } else {
            f[0] = uint8_t(v);
            f[1] = uint8_t((f[1] & 0xF0) | ((v >> 8) & 0x0F));
        }
    }

    // A directory entry (name and extension blank-filled) at `index`.
    void entry(int index, const std::string& name, const std::string& ext, uint32_t size, uint16_t first,
               uint8_t attributes = 0x20, uint16_t date = 0, uint16_t time = 0)
    {
        uint8_t* e = bytes.data() + g.rootStart + 32 * index;
        std::memset(e, ' ', 11);
        std::memcpy(e, name.data(), std::min<size_t>(8, name.size()));
        std::memcpy(e + 8, ext.data(), std::min<size_t>(3, ext.size()));
        e[11] = attributes;
        e[22] = uint8_t(time);
        e[23] = uint8_t(time >> 8);
        e[24] = uint8_t(date);
        e[25] = uint8_t(date >> 8);
        e[26] = uint8_t(first);
        e[27] = uint8_t(first >> 8);
        for (int i = 0; i < 4; ++i)
            e[28 + i] = uint8_t(size >> (8 * i));
    }

    // A file stored over the given clusters, chained in that order and ended with 0xFFF.
    void file(int index, const std::string& name, const std::string& ext, const std::vector<uint8_t>& data,
              const std::vector<uint16_t>& clusters)
    {
        entry(index, name, ext, uint32_t(data.size()), clusters.empty() ? 0 : clusters.front());
        size_t done = 0;
        for (size_t k = 0; k < clusters.size(); ++k) {
            const size_t n = std::min<size_t>(g.clusterSize, data.size() - done);
            std::memcpy(bytes.data() + g.clusterAddress(clusters[k]), data.data() + done, n);
            done += n;
            setFat(clusters[k], k + 1 < clusters.size() ? clusters[k + 1] : 0xFFF);
        }
    }
};

// Without the i / 251 term the pattern would repeat after 256 bytes, and clusters copied in the
// wrong order would look alike. With it byte 1024 differs from byte 0 by 4.
inline std::vector<uint8_t> patternBytes(size_t n, int seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 7 + size_t(seed) * 13 + i / 251) & 0xFF);
    return v;
}

} // namespace kezo::loader::test
