/*
 * arm920t_bus.c - the write buffer and the line fills on the one bus (see arm920t_bus.h).
 */
#include "arm920t_bus.h"

static void wb_retire(struct bus *b, uint64_t now)
{
    while (b->wb_count && b->wb[b->wb_head].finish <= now) {
        b->wb_words -= b->wb[b->wb_head].words;
        b->wb_head = (b->wb_head + 1) % WB_ENTRIES;
        b->wb_count--;
    }
}

uint64_t bus_write(struct bus *b, uint64_t now, uint32_t addr, uint32_t words, uint64_t exec)
{
    wb_retire(b, now);
    if (b->wb_count) {
        struct wb_entry *tail = &b->wb[(b->wb_head + b->wb_count - 1) % WB_ENTRIES];
        if (exec && tail->exec == exec && tail->next_addr == addr && tail->finish > now &&
            b->wb_words + words <= WB_WORDS) {
            tail->words += words;
            tail->finish += BUS_CYCLES_PER_WORD * words;
            tail->next_addr = addr + 4 * words;
            b->wb_words += words;
            b->free_at = tail->finish;
            return 0;
        }
    }
    uint64_t stall = 0;
    while (b->wb_count == WB_ENTRIES || b->wb_words + words > WB_WORDS) {
        const uint64_t done = b->wb[b->wb_head].finish;
        stall += done - now;
        now = done;
        wb_retire(b, now);
    }
    struct wb_entry *e = &b->wb[(b->wb_head + b->wb_count) % WB_ENTRIES];
    const uint64_t start = b->free_at > now ? b->free_at : now;
    e->finish = start + b->write + BUS_CYCLES_PER_WORD * (words - 1);
    e->words = words;
    e->next_addr = addr + 4 * words;
    e->exec = exec;
    b->wb_count++;
    b->wb_words += words;
    b->free_at = e->finish;
    b->wb_stall += stall;
    return stall;
}

uint64_t bus_line_fill(struct bus *b, uint64_t now)
{
    const uint64_t start = b->free_at > now ? b->free_at : now;
    b->free_at = start + b->fill;
    const uint64_t stall = b->free_at - now;
    b->fill_stall += stall;
    return stall;
}
