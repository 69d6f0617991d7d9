/*
 * arm920t_cache.c - the ARM920T caches' contents. Out of reset the core picks the way to
 * replace pseudo-randomly (round-robin is a control bit away); here the sequence comes from a
 * seeded xorshift generator, so that a run can be repeated exactly.
 * A segment's empty ways are used first, which only matters for the first 16 KB a program
 * touches; it keeps the hand-worked loops of loops.S from evicting their own harness.
 */
#include "arm920t_cache.h"

#include <stdlib.h>
#include <string.h>

static inline bool bit_get(const uint8_t *map, uint32_t i) { return map[i >> 3] & (1u << (i & 7)); }
static inline void bit_set(uint8_t *map, uint32_t i) { map[i >> 3] |= (uint8_t)(1u << (i & 7)); }
static inline void bit_clear(uint8_t *map, uint32_t i) { map[i >> 3] &= (uint8_t)~(1u << (i & 7)); }

bool cache_init(struct cache *c, uint32_t seed, bool with_dirty)
{
    memset(c, 0, sizeof *c);
    c->random = seed ? seed : 1;  /* xorshift's one fixed point is 0 */
    c->resident = calloc((size_t)1 << (32 - LINE_SHIFT - 3), 1);
    c->dirty = with_dirty ? calloc((size_t)1 << (32 - HALF_LINE_SHIFT - 3), 1) : NULL;
    return c->resident && (c->dirty || !with_dirty);
}

static uint32_t random_way(struct cache *c)
{
    uint32_t x = c->random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c->random = x;
    return x >> (32 - 6);  /* the top six bits: one of the 64 ways */
}

struct castout cache_fill(struct cache *c, uint32_t line)
{
    _Static_assert(CACHE_WAYS == 64, "random_way draws six bits");
    const uint32_t seg = line & (CACHE_SEGMENTS - 1);
    const uint32_t way = c->filled[seg] < CACHE_WAYS ? c->filled[seg]++ : random_way(c);
    struct castout out = {0, 0};
    const uint32_t old = c->tag[seg][way];
    if (old) {
        const uint32_t old_line = old - 1;
        bit_clear(c->resident, old_line);
        if (c->dirty) {
            const uint32_t first = old_line << 1;
            const bool low = bit_get(c->dirty, first), high = bit_get(c->dirty, first + 1);
            bit_clear(c->dirty, first);
            bit_clear(c->dirty, first + 1);
            out.addr = (old_line << LINE_SHIFT) + (low ? 0 : 16);
            out.words = (low ? 4 : 0) + (high ? 4 : 0);
        }
    }
    c->tag[seg][way] = line + 1;
    bit_set(c->resident, line);
    return out;
}
