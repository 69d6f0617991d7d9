/*
 * arm920t_cache.h - one of the ARM920T's two 16 KB caches: 8 segments (address bits [7:5]) of
 * 64 ways, 32-byte lines, pseudo-random replacement; the data cache keeps two dirty bits a
 * line, one for each half of four words. Which lines are present, never when: the timing is
 * the bus's (arm920t_bus.h).
 */
#ifndef ARM920T_CACHE_H
#define ARM920T_CACHE_H

#include <stdbool.h>
#include <stdint.h>

#define CACHE_SEGMENTS 8
#define CACHE_WAYS 64
#define LINE_SHIFT 5
#define HALF_LINE_SHIFT 4

struct cache {
    uint32_t tag[CACHE_SEGMENTS][CACHE_WAYS];   /* line number + 1; 0 is an empty way */
    uint8_t filled[CACHE_SEGMENTS];             /* ways in use: a segment fills its empty ways first */
    uint32_t random;                            /* the replacement generator's state */
    uint8_t *resident;                          /* one bit per line of the 4 GB address space */
    uint8_t *dirty;                             /* one bit per half line; none for instructions */
    uint64_t accesses, misses;
};

/* What a fill writes back: the dirty halves of the line it replaces, as one burst. */
struct castout {
    uint32_t addr;
    uint32_t words;     /* 0: nothing; 4: one half; 8: the whole line */
};

/* An empty cache whose replacement sequence starts from SEED (any value; the same seed gives
   the same run). WITH_DIRTY for the data cache. False if its maps cannot be allocated. */
bool cache_init(struct cache *c, uint32_t seed, bool with_dirty);

static inline bool cache_resident(const struct cache *c, uint32_t line)
{
    return c->resident[line >> 3] & (1u << (line & 7));
}

/* A store that hits: marks the half line of ADDR dirty. */
static inline void cache_mark_dirty(struct cache *c, uint32_t addr)
{
    const uint32_t half = addr >> HALF_LINE_SHIFT;
    c->dirty[half >> 3] |= (uint8_t)(1u << (half & 7));
}

/* Brings LINE in; returns what the replaced line leaves to write back. */
struct castout cache_fill(struct cache *c, uint32_t line);

#endif
