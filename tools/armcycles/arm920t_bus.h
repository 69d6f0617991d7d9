/*
 * arm920t_bus.h - time on the ARM920T's one memory bus, in core cycles: line fills, which stall
 * the core, and the write buffer (16 words in at most 4 entries), which the core fills and the
 * bus drains while the core runs on. One per memory timing (a fill cost and a write cost).
 */
#ifndef ARM920T_BUS_H
#define ARM920T_BUS_H

#include <stdint.h>

#define BUS_CYCLES_PER_WORD 2   /* the bus at half the core clock */
#define WB_ENTRIES 4
#define WB_WORDS 16

struct wb_entry {
    uint64_t finish;            /* cycle its last word is written */
    uint32_t words;
    uint32_t next_addr;         /* where a continuing STM word would go */
    uint64_t exec;              /* which execution of which store made it; 0: a castout */
};

struct bus {
    uint64_t fill;              /* a line fill (8 words): from its request to the core going on */
    uint64_t write;             /* a buffered write of one word; k words take 2(k - 1) more */
    uint64_t clock;             /* the core's cycles (the plugin keeps it) */
    uint64_t free_at;           /* cycle the bus finishes everything queued on it */
    struct wb_entry wb[WB_ENTRIES];
    unsigned wb_head, wb_count, wb_words;
    uint64_t fill_stall, wb_stall;
};

/* Queues a write of WORDS consecutive words at ADDR at cycle NOW; returns the cycles the core
   stalls because the buffer is full. Words of the same store execution EXEC (nonzero) that
   continue the newest entry join it while it is still being written. */
uint64_t bus_write(struct bus *b, uint64_t now, uint32_t addr, uint32_t words, uint64_t exec);

/* A line fill requested at cycle NOW: the write buffer drains first, then the fill takes
   b->fill. Returns the cycles the core stalls. */
uint64_t bus_line_fill(struct bus *b, uint64_t now);

#endif
